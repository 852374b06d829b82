# Cross-builds the project for Windows with a MinGW-w64 toolchain file, as a
# user builds the DLL (the library, the demo and the benchmark, without the
# test suite), then the Windows host programs against that DLL.
#   cmake -DSOURCE_DIR=<repo> -DBINARY_DIR=<dir> [-DTOOLCHAIN=mingw-i686.cmake]
#         [-DWERROR=ON] -P cross_build.cmake
# TOOLCHAIN names a file of cmake/: mingw-i686.cmake (the default, the 32-bit
# DLL) or mingw-x86_64.cmake (the 64-bit one).
include(${CMAKE_CURRENT_LIST_DIR}/cross_script.cmake)
peq_require_defined(SOURCE_DIR BINARY_DIR)
if(NOT DEFINED TOOLCHAIN)
  set(TOOLCHAIN mingw-i686.cmake)
endif()
set(toolchain ${SOURCE_DIR}/cmake/${TOOLCHAIN})
if(NOT EXISTS ${toolchain})
  message(FATAL_ERROR "no toolchain file ${toolchain}")
endif()
peq_run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}/library
        -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DPEQ_BUILD_TESTS=OFF -DPEQ_WARNINGS_AS_ERRORS=${WERROR})
# The library's objects must be compiled with the numeric flags of their
# target: nothing fused anywhere, and on 32-bit x86 SSE2 arithmetic in double
# precision (x86-64 has it by its calling convention, and must not be moved
# to the x87 unit).
file(READ ${BINARY_DIR}/library/src/CMakeFiles/peq_core.dir/flags.make core_flags)
if(TOOLCHAIN MATCHES "x86_64")
  set(required_flags -ffp-contract=off)
  if(core_flags MATCHES "-mfpmath=387")
    message(FATAL_ERROR "the cross build compiles the library with x87 arithmetic")
  endif()
else()
  set(required_flags -msse2 -mfpmath=sse -ffp-contract=off)
endif()
foreach(flag ${required_flags})
  string(FIND "${core_flags}" " ${flag}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the cross build compiles the library without ${flag}")
  endif()
endforeach()
if(core_flags MATCHES "-ffast-math")
  message(FATAL_ERROR "the cross build compiles the library with -ffast-math")
endif()
peq_run(${CMAKE_COMMAND} --build ${BINARY_DIR}/library --parallel ${jobs})
peq_run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/windows/host -B ${BINARY_DIR}/host
        -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DPEQ_WARNINGS_AS_ERRORS=${WERROR}
        -DPEQ_DLL=${BINARY_DIR}/library/src/peq_library.dll
        -DPEQ_IMPORT_LIBRARY=${BINARY_DIR}/library/src/libpeq_library.dll.a)
peq_run(${CMAKE_COMMAND} --build ${BINARY_DIR}/host --parallel ${jobs})
