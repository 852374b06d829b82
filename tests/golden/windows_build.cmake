# Cross-builds the golden check of the DLL (tests/golden/windows).
#   cmake -DSOURCE_DIR=<repo> -DBINARY_DIR=<dir> -DPEQ_DLL=<dll> [-DWERROR=ON] -P windows_build.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../windows/cross_script.cmake)
peq_require_defined(SOURCE_DIR BINARY_DIR PEQ_DLL)
peq_run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/golden/windows -B ${BINARY_DIR}
        -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/mingw-i686.cmake
        -DPEQ_WARNINGS_AS_ERRORS=${WERROR} -DPEQ_DLL=${PEQ_DLL})
peq_run(${CMAKE_COMMAND} --build ${BINARY_DIR} --parallel ${jobs})
