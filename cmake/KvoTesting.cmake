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
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if("${T_LIBS}" MATCHES "tkr05lib")
    kvo_use_pch(${name} kvo_pch_gtest_qt)
  elseif("${T_LIBS}" MATCHES "Qt6::|kazrtCheck")
    # Other Qt programs differ in defines from both hosts; one file each.
  else()
    kvo_use_pch(${name} kvo_pch_gtest)
  endif()
  set(props "")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if("gl" IN_LIST T_LABELS)
    list(APPEND props ENVIRONMENT LP_NUM_THREADS=2 PROCESSORS 2)
  endif()
  if(T_DEMO)
    add_dependencies(${name} kvo_make_demo)
    list(APPEND props FIXTURES_REQUIRED demo_installation)
  endif()
  set(serial RUN_SERIAL TRUE)
  set(heavy RESOURCE_LOCK heavy_gl)
  if(T_SERIAL)
    list(APPEND props ${serial})
  endif()
  if(T_HEAVY)
    list(APPEND props ${heavy})
  endif()
  # Each group of tests is listed with its filter and its own properties.
  set(groups "")
  if(T_SERIAL_TESTS)
    list(APPEND groups "${T_SERIAL_TESTS}|serial")
  endif()
  if(T_HEAVY_TESTS)
    if(T_SERIAL_TESTS)
      list(APPEND groups "${T_HEAVY_TESTS}-${T_SERIAL_TESTS}|heavy")
    else()
      list(APPEND groups "${T_HEAVY_TESTS}|heavy")
    endif()
  endif()
  if(groups)
    set(others "${T_SERIAL_TESTS}")
    if(T_HEAVY_TESTS)
      if(others)
        string(APPEND others ":")
      endif()
      string(APPEND others "${T_HEAVY_TESTS}")
    endif()
    list(APPEND groups "-${others}|")
  else()
    set(groups "|")
  endif()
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
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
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
