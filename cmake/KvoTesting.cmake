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
# build does not wait for every program to start once. Below a folder that
# called kvo_test_program, `name` is a group of that program instead, and
# the folder's CMakeLists names the program as ${KVO_TEST_PROGRAM}.
function(kvo_add_gtest name)
  cmake_parse_arguments(T "DEMO;SERIAL;HEAVY" "SERIAL_TESTS;HEAVY_TESTS" "SOURCES;LIBS;LABELS" ${ARGN})
  if(KVO_TEST_PROGRAM)
    _kvo_group_add(${name} "${T_SOURCES}" "${T_LIBS}")
    _kvo_gtest_props(${KVO_TEST_PROGRAM} props "${T_LABELS}" "${T_DEMO}" "${T_SERIAL}" "${T_HEAVY}")
    set(prefix KVO_GROUP_${name})
    set_property(TARGET ${KVO_TEST_PROGRAM} PROPERTY ${prefix}_PROPS "${props}")
    set_property(TARGET ${KVO_TEST_PROGRAM} PROPERTY ${prefix}_SERIAL "${T_SERIAL_TESTS}")
    set_property(TARGET ${KVO_TEST_PROGRAM} PROPERTY ${prefix}_HEAVY "${T_HEAVY_TESTS}")
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _kvo_group_discover_own [[${name}]])")
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  _kvo_gtest_program(${name} "${T_LIBS}")
  _kvo_gtest_props(${name} props "${T_LABELS}" "${T_DEMO}" "${T_SERIAL}" "${T_HEAVY}")
  set_target_properties(${name} PROPERTIES KVO_GTEST_PROPS "${props}" KVO_GTEST_WORKDIR ${CMAKE_CURRENT_BINARY_DIR}
                        KVO_GTEST_SERIAL "${T_SERIAL_TESTS}" KVO_GTEST_HEAVY "${T_HEAVY_TESTS}")
  # Its own tests are listed once the folder is read: by then it knows the
  # GL suites kvo_add_gl_tests built into it, which they leave out.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _kvo_gtest_discover_own [[${name}]])")
endfunction()

# What every test program has: GoogleTest, the warning a combined file
# needs, and the precompiled header that matches its flags.
function(_kvo_gtest_program name libs)
  # In the combined file every test file counts as an included header, so a
  # fixture in a file's anonymous namespace would warn for each of its tests.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gtest_main)
  if("${libs}" MATCHES "tkr05lib")
    kvo_use_pch(${name} kvo_pch_gtest_qt)
  elseif("${libs}" MATCHES "Qt6::|kazrtCheck")
    # Other Qt programs differ in defines from both hosts; one file each.
  else()
    kvo_use_pch(${name} kvo_pch_gtest)
  endif()
  # Its files compile as one: the test framework's and the scene graph's
  # templates are made once per program, not once per file.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
endfunction()

# kvo_test_program(name): the suites of this folder's subfolders go into one
# program, `name`. Every file of a test program pays the same floor of
# work for the test framework's and the scene graph's templates, so a
# library's suites share one program whose files compile in batches: a
# folder's files stay in one batch, and small folders share a batch until
# it would hold more than KVO_TEST_BATCH files. Each subfolder's kvo_add_gtest and
# kvo_add_gl_tests name a group of the program: its tests are listed by the
# suites its files define, with the group's properties and its folder as
# working directory, as a program of its own would have them.
set(KVO_TEST_BATCH 12)
function(kvo_test_program name)
  add_executable(${name})
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  kvo_use_pch(${name} kvo_pch_gtest)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  _kvo_shared_suites(${name} ${CMAKE_CURRENT_SOURCE_DIR})
  set(KVO_TEST_PROGRAM ${name} PARENT_SCOPE)
  # Batches once every test folder is read: the fixtures it links may stand
  # in folders read later.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}/tests]] CALL _kvo_test_program_batches [[${name}]])")
endfunction()

# The files named, as absolute paths from this folder: the program that
# compiles them may stand in another.
function(_kvo_absolute out)
  set(abs "")
  foreach(src ${ARGN})
    get_filename_component(src ${src} ABSOLUTE)
    list(APPEND abs ${src})
  endforeach()
  set(${out} "${abs}" PARENT_SCOPE)
endfunction()

# kvo_add_fixture(name sources ...): a fixture's files compile inside every
# program that links it, in that program's batches: a library of their own
# would pay the test framework's and the scene graph's templates once more
# for a file or two. Its usage requirements are INTERFACE ones.
function(kvo_add_fixture name)
  add_library(${name} INTERFACE)
  _kvo_absolute(abs ${ARGN})
  target_sources(${name} INTERFACE ${abs})
endfunction()

# The fixture files a target gets through the fixtures it links.
function(_kvo_fixture_sources target out)
  set(todo ${target})
  set(seen "")
  set(found "")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(srcs ${t} INTERFACE_SOURCES)
      if(srcs)
        list(APPEND found ${srcs})
      endif()
      get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    elseif(t STREQUAL target)
      get_target_property(libs ${t} LINK_LIBRARIES)
    else()
      continue()
    endif()
    if(libs)
      list(APPEND todo ${libs})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Adds a group's files and libraries to the folder's program.
function(_kvo_group_add group sources libs)
  set(prog ${KVO_TEST_PROGRAM})
  _kvo_absolute(abs ${sources})
  target_sources(${prog} PRIVATE ${abs})
  target_link_libraries(${prog} PRIVATE ${libs})
  set(prefix KVO_GROUP_${group})
  get_property(known TARGET ${prog} PROPERTY KVO_GROUPS)
  if(NOT group IN_LIST known)
    set_property(TARGET ${prog} APPEND PROPERTY KVO_GROUPS ${group})
    set_property(TARGET ${prog} APPEND PROPERTY KVO_BATCH_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(TARGET ${prog} PROPERTY ${prefix}_WORKDIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set_property(TARGET ${prog} APPEND PROPERTY ${prefix}_SOURCES ${abs})
  set_property(TARGET ${prog} APPEND PROPERTY KVO_BATCH_FILES_${CMAKE_CURRENT_SOURCE_DIR} ${abs})
endfunction()

# The tests a group's files define, as a GoogleTest filter: whole suites,
# and single tests of a suite that another group's files use too.
function(_kvo_group_filter prog group out)
  get_property(sources TARGET ${prog} PROPERTY KVO_GROUP_${group}_SOURCES)
  set(pattern "(^|[^A-Za-z0-9_])TEST(_F|_P)?[ \t\r\n]*\\([ \t\r\n]*[A-Za-z0-9_]+[ \t\r\n]*,[ \t\r\n]*[A-Za-z0-9_]+")
  set(mine "")
  foreach(src ${sources})
    file(READ ${src} text)
    string(REGEX MATCHALL "${pattern}" found "${text}")
    foreach(f ${found})
      string(REGEX REPLACE ".*\\([ \t\r\n]*([A-Za-z0-9_]+)[ \t\r\n]*,[ \t\r\n]*([A-Za-z0-9_]+)$" "\\1;\\2" pair "${f}")
      list(APPEND mine "${pair}")
    endforeach()
  endforeach()
  get_property(shared TARGET ${prog} PROPERTY KVO_SHARED_SUITES)
  set(filter "")
  set(i 0)
  list(LENGTH mine n)
  while(i LESS n)
    list(GET mine ${i} suite)
    math(EXPR j "${i} + 1")
    list(GET mine ${j} test)
    if(suite IN_LIST shared)
      list(APPEND filter "${suite}.${test}")
    else()
      # Value-parameterised suites are listed as <prefix>/<suite>.<test>/<n>.
      list(APPEND filter "${suite}.*" "*/${suite}.*")
    endif()
    math(EXPR i "${i} + 2")
  endwhile()
  list(REMOVE_DUPLICATES filter)
  list(JOIN filter ":" filter)
  set(${out} "${filter}" PARENT_SCOPE)
endfunction()

# The suites whose tests the files of more than one folder below `dir`
# define: their groups list them test by test.
function(_kvo_shared_suites prog dir)
  file(GLOB_RECURSE sources ${dir}/*.cpp)
  set(pattern "(^|[^A-Za-z0-9_])TEST(_F|_P)?[ \t\r\n]*\\([ \t\r\n]*[A-Za-z0-9_]+[ \t\r\n]*,")
  set(seen "")
  set(shared "")
  foreach(src ${sources})
    get_filename_component(folder ${src} DIRECTORY)
    file(READ ${src} text)
    string(REGEX MATCHALL "${pattern}" found "${text}")
    foreach(f ${found})
      string(REGEX REPLACE ".*\\([ \t\r\n]*([A-Za-z0-9_]+)[ \t\r\n]*,$" "\\1" suite "${f}")
      if(DEFINED where_${suite} AND NOT where_${suite} STREQUAL folder)
        list(APPEND shared ${suite})
      endif()
      set(where_${suite} ${folder})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES shared)
  set_property(TARGET ${prog} PROPERTY KVO_SHARED_SUITES ${shared})
endfunction()

function(_kvo_group_discover_own group)
  set(prog ${KVO_TEST_PROGRAM})
  set(prefix KVO_GROUP_${group})
  get_property(props TARGET ${prog} PROPERTY ${prefix}_PROPS)
  get_property(serial_tests TARGET ${prog} PROPERTY ${prefix}_SERIAL)
  get_property(heavy_tests TARGET ${prog} PROPERTY ${prefix}_HEAVY)
  get_property(others TARGET ${prog} PROPERTY ${prefix}_OTHERS)
  get_property(workdir TARGET ${prog} PROPERTY ${prefix}_WORKDIR)
  list(JOIN others ":" others)
  _kvo_group_filter(${prog} ${group} tests)
  _kvo_gtest_discover_in(${prog} "${workdir}" "${props}" "${tests}" "${others}" "${serial_tests}" "${heavy_tests}")
endfunction()

# Puts the program's files in batches once every subfolder has added its
# own: a folder's files together, small folders' files together.
function(_kvo_test_program_batches prog)
  # Fixture files join their folder's files.
  _kvo_fixture_sources(${prog} fixtures)
  foreach(f ${fixtures})
    get_filename_component(dir ${f} DIRECTORY)
    set_property(TARGET ${prog} APPEND PROPERTY KVO_BATCH_DIRS ${dir})
    set_property(TARGET ${prog} APPEND PROPERTY KVO_BATCH_FILES_${dir} ${f})
  endforeach()
  get_property(dirs TARGET ${prog} PROPERTY KVO_BATCH_DIRS)
  list(REMOVE_DUPLICATES dirs)
  # Each folder's files, largest folders first ...
  set(items "")
  set(placed "")
  foreach(dir ${dirs})
    get_property(files TARGET ${prog} PROPERTY KVO_BATCH_FILES_${dir})
    list(REMOVE_DUPLICATES files)
    if(placed)
      list(REMOVE_ITEM files ${placed})
    endif()
    set(mine "")
    foreach(f ${files})
      get_source_file_property(skip ${f} TARGET_DIRECTORY ${prog} SKIP_UNITY_BUILD_INCLUSION)
      if(NOT skip)
        list(APPEND mine ${f})
      endif()
    endforeach()
    list(APPEND placed ${files})
    list(LENGTH mine n)
    if(n GREATER 0)
      string(LENGTH "${n}" digits)
      string(SUBSTRING "000${n}" ${digits} 3 key)
      set(files_${dir} ${mine})
      list(APPEND items "${key}|${dir}")
    endif()
  endforeach()
  list(SORT items ORDER DESCENDING)
  # ... each into the first batch it still fits in.
  set(fill "")
  foreach(item ${items})
    string(REPLACE "|" ";" parts "${item}")
    list(GET parts 0 n)
    list(GET parts 1 dir)
    math(EXPR n "${n}")
    set(batch 0)
    set(chosen -1)
    foreach(used ${fill})
      math(EXPR total "${used} + ${n}")
      if(NOT total GREATER KVO_TEST_BATCH)
        set(chosen ${batch})
        break()
      endif()
      math(EXPR batch "${batch} + 1")
    endforeach()
    if(chosen EQUAL -1 AND fill AND n LESS_EQUAL 2)
      # A file or two would pay the floor alone: the emptiest batch takes them.
      set(least "")
      set(batch 0)
      foreach(used ${fill})
        if(least STREQUAL "" OR used LESS least)
          set(least ${used})
          set(chosen ${batch})
        endif()
        math(EXPR batch "${batch} + 1")
      endforeach()
    endif()
    if(chosen EQUAL -1)
      list(LENGTH fill chosen)
      list(APPEND fill ${n})
    else()
      list(GET fill ${chosen} used)
      math(EXPR used "${used} + ${n}")
      list(REMOVE_AT fill ${chosen})
      list(INSERT fill ${chosen} ${used})
    endif()
    set_source_files_properties(${files_${dir}} TARGET_DIRECTORY ${prog} PROPERTIES UNITY_GROUP ${prog}_${chosen})
  endforeach()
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
  if(KVO_TEST_PROGRAM)
    _kvo_group_add(${name} "${G_SOURCES}" "${G_LIBS}")
    set_property(TARGET ${KVO_TEST_PROGRAM} APPEND PROPERTY KVO_GROUP_${name}_OTHERS "${G_TESTS}")
    _kvo_gtest_props(${KVO_TEST_PROGRAM} props gl "${G_DEMO}" "${G_SERIAL}" "${G_HEAVY}")
    _kvo_gtest_discover_in(${KVO_TEST_PROGRAM} ${CMAKE_CURRENT_BINARY_DIR} "${props}" "${G_TESTS}" ""
                           "${G_SERIAL_TESTS}" "${G_HEAVY_TESTS}")
    return()
  endif()
  target_sources(${name} PRIVATE ${G_SOURCES})
  target_link_libraries(${name} PRIVATE ${G_LIBS})
  set_property(TARGET ${name} APPEND PROPERTY KVO_GTEST_OTHERS "${G_TESTS}")
  _kvo_gtest_props(${name} props gl "${G_DEMO}" "${G_SERIAL}" "${G_HEAVY}")
  _kvo_gtest_discover(${name} "${props}" "${G_TESTS}" "" "${G_SERIAL_TESTS}" "${G_HEAVY_TESTS}")
endfunction()

# The ctest properties of a group of tests (and the demo's dependency).
function(_kvo_gtest_props name out labels demo serial heavy)
  # Every test is a scripted run: the questions of the programs it runs take
  # the answers it writes into $KVO_ANSWERS, or their safe answers, and no
  # box waits on screen for a user. A test that shows a box sets its own.
  set(props ENVIRONMENT_MODIFICATION "KVO_ANSWERS=set:${PROJECT_BINARY_DIR}/tests/no-answers.txt")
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
  get_target_property(workdir ${name} KVO_GTEST_WORKDIR)
  _kvo_gtest_discover_in(${name} "${workdir}" "${props}" "${tests}" "${others}" "${serial_tests}" "${heavy_tests}")
endfunction()

function(_kvo_gtest_discover_in name workdir props tests others serial_tests heavy_tests)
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
    add_test(NAME ${name}_replay
             COMMAND ${CMAKE_COMMAND} -DTARGET=$<TARGET_FILE:${name}> -DCORPUS=${F_CORPUS}
                     -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/${name}.scratch -P ${PROJECT_SOURCE_DIR}/fuzz/replay.cmake)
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
