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

# The unit-circle tables from IEEE operations alone, corrected to the native
# runtime's bits at every grid point (src/response/portable_unit_circle.h):
# the module's own complex functions and libm round some entries otherwise,
# and a design with a pole next to z = 1 turns that into another word.
add_compile_definitions(PEQ_PORTABLE_UNIT_CIRCLE)
