# Defaults of the WebAssembly build (emcmake cmake -S . -B build/web), read
# before the options; web/ links the library's objects into one module. The
# numeric flags are those of numerics.cmake, -fmath-errno included.
#
# No shared libraries on this platform, and no test suite, demo or benchmark
# (they run natively; the wasm suite drives the module from node), unless
# asked for.
foreach(setting BUILD_SHARED_LIBS PEQ_BUILD_TESTS PEQ_BUILD_EXAMPLES PEQ_BUILD_BENCH PEQ_INSTALL)
  if(NOT DEFINED ${setting})
    set(${setting} OFF)
  endif()
endforeach()
