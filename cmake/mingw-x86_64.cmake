# Cross build of the 64-bit Windows DLL with the MinGW-w64 compilers
# (Debian's g++-mingw-w64-x86-64), for 64-bit programs and 64-bit Python on
# Windows:
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
#
# The same sources and exports as the 32-bit DLL (cmake/mingw-i686.cmake).
# An x86-64 target does its double arithmetic in SSE2 already; the flag that
# matters, -ffp-contract=off, comes from cmake/numerics.cmake as everywhere.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PEQ_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# Programs built here run under Wine's 64-bit loader when a test needs to
# run one (Debian keeps it out of PATH, in /usr/lib/wine).
find_program(PEQ_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PEQ_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PEQ_WINE64})
endif()
