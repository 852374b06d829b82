# Cross-builds the golden check of the DLL (tests/golden/windows).
#   cmake -DSOURCE_DIR=<repo> -DBINARY_DIR=<dir> -DPEQ_DLL=<dll> [-DWERROR=ON] -P windows_build.cmake
foreach(var SOURCE_DIR BINARY_DIR PEQ_DLL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
if(NOT DEFINED WERROR)
  set(WERROR OFF)
endif()
cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
foreach(step configure build)
  if(step STREQUAL "configure")
    set(command ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/golden/windows -B ${BINARY_DIR}
        -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-i686.cmake
        -DPEQ_WARNINGS_AS_ERRORS=${WERROR} -DPEQ_DLL=${PEQ_DLL})
  else()
    set(command ${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel ${jobs})
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the golden check's cross build failed at ${step} (${rc})")
  endif()
endforeach()
