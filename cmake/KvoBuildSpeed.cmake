# What keeps a clean build short on two cores: a fast linker, ccache that
# accepts precompiled headers, and precompiled headers of the heavy
# third-party sets, each made once and reused by every target of its kind.

# Linker: mold where Debian has it, else lld, else the default.
include(CheckCXXSourceCompiles)
foreach(linker mold lld)
  find_program(KVO_LD_${linker} ld.${linker})
  if(KVO_LD_${linker})
    set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=${linker})
    check_cxx_source_compiles("int main() { return 0; }" KVO_HAVE_LD_${linker})
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(KVO_HAVE_LD_${linker})
      add_link_options(-fuse-ld=${linker})
      message(STATUS "Linker: ${linker}")
      break()
    endif()
  endif()
endforeach()

# ccache caches compilations that use a precompiled header only when told
# that the header's defines and time macros may be ignored.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

# A header set's precompiled header is built once in a host target and
# reused (REUSE_FROM) by every target compiled with the same flags: the
# host is made in the consumers' folder scope and of the same kind
# (shared-library code or executables), so its flags match theirs.
set(KVO_PCH_OSG
  <osg/Array> <osg/BlendFunc> <osg/Camera> <osg/Geode> <osg/Geometry> <osg/Group>
  <osg/Image> <osg/LOD> <osg/MatrixTransform> <osg/Matrixd> <osg/Node> <osg/NodeVisitor>
  <osg/PolygonOffset> <osg/StateSet> <osg/Texture2D> <osg/Vec2f> <osg/Vec3f> <osg/ref_ptr>
  <osgDB/ReadFile>
  <cstdint> <cstdio> <cstring> <map> <memory> <string> <vector>)
set(KVO_PCH_QT
  <QApplication> <QCheckBox> <QDialog> <QGroupBox> <QHBoxLayout> <QLabel> <QLineEdit>
  <QPushButton> <QRadioButton> <QString> <QTimer> <QVBoxLayout>
  <cstdint> <cstdio> <string> <vector>)

# kvo_pch_host(name KIND shared|program SETS osg|qt|gtest ... LIBS ...)
function(kvo_pch_host name)
  cmake_parse_arguments(H "" "KIND" "SETS;LIBS" ${ARGN})
  set(src ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "int kvo_pch_host_${name}() { return 0; }\n")
  endif()
  if(H_KIND STREQUAL "shared")
    add_library(${name} SHARED ${src})
    # No export define of its own: the consumers would not match it.
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
  else()
    file(WRITE ${src} "int main() { return 0; }\n")
    add_executable(${name} ${src})
  endif()
  set(headers "")
  foreach(set ${H_SETS})
    if(set STREQUAL "gtest")
      list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
    else()
      string(TOUPPER ${set} upper)
      list(APPEND headers ${KVO_PCH_${upper}})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  target_precompile_headers(${name} PRIVATE ${headers})
  target_link_libraries(${name} PRIVATE ${H_LIBS})
  set_property(GLOBAL APPEND PROPERTY KVO_PCH_HOSTS ${name})
endfunction()

# kvo_use_pch(target host): reuse host's precompiled header in target.
function(kvo_use_pch target host)
  if(TARGET ${host} AND TARGET ${target})
    target_precompile_headers(${target} REUSE_FROM ${host})
    add_dependencies(${target} ${host})
  endif()
endfunction()
