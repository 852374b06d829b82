# Runs one dump program with a fresh work directory for its diagnostic files.
#   cmake -DWORK_DIR=<dir> "-DRUN=<program>|<arg>|..." -P run_fresh.cmake
# The program creates WORK_DIR itself and refuses one that exists.
string(REPLACE "|" ";" run "${RUN}")
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${run} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "'${RUN}' failed: ${rc}")
endif()
