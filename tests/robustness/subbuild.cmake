# cmake -P script: configures and builds one robustness sub-build.
#   -DSOURCE_DIR=      tests/robustness/subbuild
#   -DBINARY_DIR=      where the sub-build lives
#   -DCONFIGURE_ARGS=  "|"-separated cache settings (compilers, options)
#   -DFLAGS=           compiler flags for C and C++ (sanitizers)
#   -DJOBS=            parallel build jobs
#   -DTARGET=          the targets to build, "|"-separated (default: all)
string(REPLACE "|" ";" args "${CONFIGURE_ARGS}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} ${args}
          "-DCMAKE_C_FLAGS=${FLAGS}" "-DCMAKE_CXX_FLAGS=${FLAGS}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring ${BINARY_DIR} failed (${rc})")
endif()
set(target_args)
if(TARGET)
  string(REPLACE "|" ";" targets "${TARGET}")
  set(target_args --target ${targets})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel ${JOBS} ${target_args}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building ${BINARY_DIR} failed (${rc})")
endif()
