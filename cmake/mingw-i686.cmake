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

# The win32 thread model needs no threading DLL; the posix one would drag in
# winpthread. Fall back to the plain names where the variants are missing.
find_program(CMAKE_C_COMPILER NAMES ${PEQ_MINGW_TRIPLET}-gcc-win32 ${PEQ_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${PEQ_MINGW_TRIPLET}-g++-win32 ${PEQ_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${PEQ_MINGW_TRIPLET}-windres)
find_program(PEQ_MINGW_OBJDUMP NAMES ${PEQ_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${PEQ_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine when a test needs to run one.
find_program(PEQ_WINE NAMES wine)
if(PEQ_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PEQ_WINE})
endif()
