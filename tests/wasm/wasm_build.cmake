# Builds the project for WebAssembly with emscripten, as a user builds the
# page (the module and the page's files, no test suite), and checks the
# numeric flags of the library's objects.
#   cmake -DSOURCE_DIR=<repo> -DBINARY_DIR=<dir> -DEMCMAKE=<emcmake> [-DWERROR=ON]
#         -P wasm_build.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../windows/cross_script.cmake)
peq_require_defined(SOURCE_DIR BINARY_DIR EMCMAKE)
peq_run(${EMCMAKE} ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}
        -DCMAKE_BUILD_TYPE=Release -DPEQ_WARNINGS_AS_ERRORS=${WERROR})
# Nothing fused, no fast math, and errno-setting math functions, so that
# clang keeps pow(x, 0.5) a call of pow: -fno-fast-math puts emscripten's
# -fno-math-errno back, so -fmath-errno must come after it.
file(READ ${BINARY_DIR}/src/CMakeFiles/peq_core.dir/flags.make core_flags)
foreach(flag -ffp-contract=off -fno-fast-math -fmath-errno)
  string(FIND "${core_flags}" " ${flag}" at_${flag})
  if(at_${flag} LESS 0)
    message(FATAL_ERROR "the wasm build compiles the library without ${flag}")
  endif()
endforeach()
if(at_-fmath-errno LESS at_-fno-fast-math)
  message(FATAL_ERROR "the wasm build gives -fmath-errno before -fno-fast-math, which undoes it")
endif()
if(core_flags MATCHES "-ffast-math|-fno-math-errno|-funsafe-math")
  message(FATAL_ERROR "the wasm build compiles the library with fast math")
endif()
peq_run(${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel ${jobs})
