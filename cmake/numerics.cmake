# Compiler settings that every target of the project shares.
#
# The numerics are part of the library's contract: IEEE double everywhere, in
# the operand order the code writes. No operation may be fused (FMA) or
# carried out in wider registers (x87), or last bits change and a quantised
# coefficient word can flip.
add_compile_options(-ffp-contract=off -fno-fast-math)

# Clang treats the math functions as free of side effects unless told that
# they set errno, and emscripten's default is -fno-math-errno: pow(x, 0.5)
# then becomes a square root, which differs from pow at -0 and -inf and may
# round differently, so a design's peak can move in its last bit. The flag
# must come after -fno-fast-math, which puts the toolchain's default back.
# (The wasm suite checks the objects for square roots the sources do not
# write.)
if(EMSCRIPTEN)
  add_compile_options(-fmath-errno)
endif()

# (Emscripten's toolchain names its processor x86 too: WebAssembly has IEEE
# double arithmetic of its own.)
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|X86|AMD64|x86_64)$"
   AND NOT EMSCRIPTEN)
  add_compile_options(-msse2 -mfpmath=sse)
endif()

add_compile_options(-Wall -Wextra -Wpedantic)
if(PEQ_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
