# Compiler settings that every target of the project shares.
#
# The numerics are part of the library's contract: IEEE double everywhere, in
# the operand order the code writes. No operation may be fused (FMA) or
# carried out in wider registers (x87), or last bits change and a quantised
# coefficient word can flip.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|X86|AMD64|x86_64)$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

add_compile_options(-Wall -Wextra -Wpedantic)
if(PEQ_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
