# Cross build of the 32-bit Windows DLL with the MinGW-w64 compilers
# (Debian's g++-mingw-w64-i686):
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
#
# The numeric flags (-msse2 -mfpmath=sse -ffp-contract=off) come from
# cmake/numerics.cmake, which sees a 32-bit x86 target here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(PEQ_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Programs built here run under Wine when a test needs to run one.
find_program(PEQ_WINE NAMES wine)
if(PEQ_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PEQ_WINE})
endif()
