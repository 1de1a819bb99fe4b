# Replays a fuzz target over its corpus as a test: the corpus must hold an
# empty and a one-byte input, the target must take every input without a
# fault, and it must leave nothing behind in its working and temporary
# folder (a fresh one, given as both).
# cmake -DTARGET=<program> -DCORPUS=<folder> -DSCRATCH=<folder> -P replay.cmake
file(GLOB seeds LIST_DIRECTORIES false "${CORPUS}/*")
set(empty FALSE)
set(oneByte FALSE)
foreach(seed ${seeds})
  file(SIZE "${seed}" size)
  if(size EQUAL 0)
    set(empty TRUE)
  elseif(size EQUAL 1)
    set(oneByte TRUE)
  endif()
endforeach()
if(NOT empty OR NOT oneByte)
  message(FATAL_ERROR "${CORPUS} lacks an empty or a one-byte input")
endif()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(ENV{TMPDIR} "${SCRATCH}")
execute_process(COMMAND "${TARGET}" "${CORPUS}" WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} ${CORPUS}: ${rc}")
endif()
file(GLOB left "${SCRATCH}/*" "${SCRATCH}/.*")
if(left)
  message(FATAL_ERROR "${TARGET} left behind: ${left}")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
