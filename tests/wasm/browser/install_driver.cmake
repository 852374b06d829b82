# Installs the browser tests' driver (puppeteer-core, exactly as
# package-lock.json pins it) into the build tree: no install scripts run, so
# no browser is downloaded; the tests use the system's chromium.
#   cmake -DSOURCE_DIR=<tests/wasm/browser> -DBINARY_DIR=<dir> -DNPM=<npm> -P install_driver.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../windows/cross_script.cmake)
peq_require_defined(SOURCE_DIR BINARY_DIR NPM)
file(MAKE_DIRECTORY ${BINARY_DIR})
file(COPY ${SOURCE_DIR}/package.json ${SOURCE_DIR}/package-lock.json DESTINATION ${BINARY_DIR})
execute_process(COMMAND ${NPM} ci --ignore-scripts --no-audit --no-fund
                WORKING_DIRECTORY ${BINARY_DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "npm ci of the browser driver failed (${rc})")
endif()
