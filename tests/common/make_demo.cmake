# Makes the test run's demo installation afresh: aside, then renamed, so a
# failed run leaves none behind.
file(REMOVE_RECURSE "${DIR}" "${DIR}.part")
execute_process(COMMAND "${MAKE_DEMO}" "${DIR}.part" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE "${DIR}.part")
  message(FATAL_ERROR "kvo_make_demo ${DIR}.part failed: ${rc}")
endif()
file(RENAME "${DIR}.part" "${DIR}")
