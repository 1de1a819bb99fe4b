# kvo_add_subfolders([SKIP name ...]): adds every subfolder of the current
# source folder that has a CMakeLists.txt, in name order, so a new layer or
# suite joins the build without editing its parent.
function(kvo_add_subfolders)
  cmake_parse_arguments(F "" "" "SKIP" ${ARGN})
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS *)
  list(SORT entries)
  foreach(entry ${entries})
    if(NOT entry IN_LIST F_SKIP AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()
