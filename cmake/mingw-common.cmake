# What both MinGW-w64 toolchain files share, for the triplet in
# PEQ_MINGW_TRIPLET: the compilers and the search roots.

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
