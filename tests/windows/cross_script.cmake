# What the cross-build scripts (cmake -P) share: the check of the variables
# they are given, WERROR off unless given, the number of build jobs, and a
# step that stops the script when its command fails.
#   include(<this file>)
#   peq_require_defined(SOURCE_DIR BINARY_DIR ...)
#   peq_run(${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel ${jobs})
function(peq_require_defined)
  foreach(var ${ARGN})
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${var} is not set")
    endif()
  endforeach()
endfunction()

if(NOT DEFINED WERROR)
  set(WERROR OFF)
endif()
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)

function(peq_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${shown}")
  endif()
endfunction()
