# Helpers shared by the test, benchmark and fuzz folders.
include(GoogleTest)

# kvo_add_gtest(name SOURCES ... LIBS ... [LABELS ...] [DEMO] [SERIAL] [HEAVY]
#               [SERIAL_TESTS filter] [HEAVY_TESTS filter])
# DEMO: its tests copy the demo installation (kvotest::copyDemoInstallation),
# which the ctest fixture makes once per run.
# SERIAL: its tests run alone, for those that check what a real-time device
# thread produced and so cannot share the processors, and for those that
# load the processors on purpose.
# HEAVY: its tests take the ctest resource lock "heavy_gl": they run the
# simulator programs or draw the demo town, and two of them beside each
# other on two cores starve each other's frames.
# SERIAL_TESTS, HEAVY_TESTS: the same for the tests a GoogleTest filter
# names ("Suite.*:Other.Test"); the program's other tests run as usual.
# Label gl: the tests draw with Mesa's software rasteriser, bounded to two
# threads (which the programs they start inherit), and ctest counts two
# processors for each.
# A test folder's program. It reuses the tests' precompiled header (the Qt
# one when it links Qt), and its tests are listed when ctest runs, so a
# build does not wait for every program to start once.
function(kvo_add_gtest name)
  cmake_parse_arguments(T "DEMO;SERIAL;HEAVY" "SERIAL_TESTS;HEAVY_TESTS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Its files compile as one: the test framework's and the scene graph's
  # templates are made once per program, not once per file.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  # In the combined file every test file counts as an included header, so a
  # fixture in a file's anonymous namespace would warn for each of its tests.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if("${T_LIBS}" MATCHES "tkr05lib")
    kvo_use_pch(${name} kvo_pch_gtest_qt)
  elseif("${T_LIBS}" MATCHES "Qt6::|kazrtCheck")
    # Other Qt programs differ in defines from both hosts; one file each.
  else()
    kvo_use_pch(${name} kvo_pch_gtest)
  endif()
  _kvo_gtest_props(${name} props "${T_LABELS}" "${T_DEMO}" "${T_SERIAL}" "${T_HEAVY}")
  set_target_properties(${name} PROPERTIES KVO_GTEST_PROPS "${props}" KVO_GTEST_WORKDIR ${CMAKE_CURRENT_BINARY_DIR}
                        KVO_GTEST_SERIAL "${T_SERIAL_TESTS}" KVO_GTEST_HEAVY "${T_HEAVY_TESTS}")
  # Its own tests are listed once the folder is read: by then it knows the
  # GL suites kvo_add_gl_tests built into it, which they leave out.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _kvo_gtest_discover_own [[${name}]])")
endfunction()

# kvo_add_gl_tests(program TESTS filter SOURCES ... LIBS ... [DEMO] [SERIAL] [HEAVY]
#                  [SERIAL_TESTS filter] [HEAVY_TESTS filter])
# A folder's GL suites, built into the folder's program (a program of their
# own would make the test framework's and the scene graph's templates once
# more) and listed with label gl and the properties given here. TESTS names
# them by a GoogleTest filter that matches none of the program's other tests.
function(kvo_add_gl_tests name)
  cmake_parse_arguments(G "DEMO;SERIAL;HEAVY" "TESTS;SERIAL_TESTS;HEAVY_TESTS" "SOURCES;LIBS" ${ARGN})
  if(NOT G_TESTS)
    message(FATAL_ERROR "kvo_add_gl_tests(${name}): no TESTS filter")
  endif()
  target_sources(${name} PRIVATE ${G_SOURCES})
  target_link_libraries(${name} PRIVATE ${G_LIBS})
  set_property(TARGET ${name} APPEND PROPERTY KVO_GTEST_OTHERS "${G_TESTS}")
  _kvo_gtest_props(${name} props gl "${G_DEMO}" "${G_SERIAL}" "${G_HEAVY}")
  _kvo_gtest_discover(${name} "${props}" "${G_TESTS}" "" "${G_SERIAL_TESTS}" "${G_HEAVY_TESTS}")
endfunction()

# The ctest properties of a group of tests (and the demo's dependency).
function(_kvo_gtest_props name out labels demo serial heavy)
  set(props "")
  if(labels)
    list(APPEND props LABELS "${labels}")
  endif()
  if("gl" IN_LIST labels)
    list(APPEND props ENVIRONMENT LP_NUM_THREADS=2 PROCESSORS 2)
  endif()
  if(demo)
    add_dependencies(${name} kvo_make_demo)
    list(APPEND props FIXTURES_REQUIRED demo_installation)
  endif()
  if(serial)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(heavy)
    list(APPEND props RESOURCE_LOCK heavy_gl)
  endif()
  set(${out} "${props}" PARENT_SCOPE)
endfunction()

function(_kvo_gtest_discover_own name)
  get_target_property(props ${name} KVO_GTEST_PROPS)
  get_target_property(serial_tests ${name} KVO_GTEST_SERIAL)
  get_target_property(heavy_tests ${name} KVO_GTEST_HEAVY)
  get_property(others TARGET ${name} PROPERTY KVO_GTEST_OTHERS)
  list(JOIN others ":" others)
  _kvo_gtest_discover(${name} "${props}" "" "${others}" "${serial_tests}" "${heavy_tests}")
endfunction()

# Lists the tests the filter `tests` names (all when empty) but for those
# `others` names, each group with its filter and its own properties: the
# tests serial_tests names run alone, those heavy_tests names take the heavy
# lock, the rest run as usual.
function(_kvo_gtest_discover name props tests others serial_tests heavy_tests)
  set(groups "")
  set(taken "${others}")
  foreach(kind serial heavy)
    set(filter "${${kind}_tests}")
    if(filter)
      if(taken)
        list(APPEND groups "${filter}-${taken}|${kind}")
        string(APPEND taken ":${filter}")
      else()
        list(APPEND groups "${filter}|${kind}")
        set(taken "${filter}")
      endif()
    endif()
  endforeach()
  if(taken)
    list(APPEND groups "${tests}-${taken}|")
  else()
    list(APPEND groups "${tests}|")
  endif()
  set(serial RUN_SERIAL TRUE)
  set(heavy RESOURCE_LOCK heavy_gl)
  get_target_property(workdir ${name} KVO_GTEST_WORKDIR)
  foreach(group IN LISTS groups)
    string(REPLACE "|" ";" parts "${group}")
    list(GET parts 0 filter)
    list(GET parts 1 kind)
    set(group_props ${props})
    if(kind)
      list(APPEND group_props ${${kind}})
    endif()
    set(filter_args "")
    if(filter)
      set(filter_args TEST_FILTER "${filter}")
    endif()
    if(group_props)
      set(group_props PROPERTIES ${group_props})
    endif()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${workdir}
                         DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         ${filter_args} ${group_props})
  endforeach()
endfunction()

# kvo_add_fuzz(name SOURCE file LIBS ... CORPUS dir)
# With KVO_FUZZ on (clang) it builds a libFuzzer target; otherwise a plain
# program that replays the corpus, registered as a test.
function(kvo_add_fuzz name)
  cmake_parse_arguments(F "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  if(KVO_FUZZ)
    add_executable(${name} ${F_SOURCE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    # The replay driver is built once for every target.
    if(NOT TARGET kvofuzzreplay)
      add_library(kvofuzzreplay STATIC ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    endif()
    add_executable(${name} ${F_SOURCE})
    target_link_libraries(${name} PRIVATE kvofuzzreplay)
    add_test(NAME ${name}_replay COMMAND ${name} ${F_CORPUS})
    set_tests_properties(${name}_replay PROPERTIES LABELS fuzz)
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

# kvo_add_bench(name SOURCES ... LIBS ...)
function(kvo_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(TARGET benchmark::benchmark)
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  endif()
endfunction()
