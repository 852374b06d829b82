# The kinds fixture (kinds.txt) against both Windows DLLs under Wine. Included
# by tests/windows/CMakeLists.txt, whose cross builds, Wine prefix and
# peq_add_wine_run it uses; the check program is built with the hosts
# (tests/windows/host):
#
#   windows_kinds_x87_53/64  the 32-bit DLL, x87 at 53 and 64 bits
#   windows64_kinds_sse2     the 64-bit DLL
#
# Every result code and word must match the fixture bit for bit.
set(kinds_fixture ${CMAKE_CURRENT_LIST_DIR}/kinds.txt)
set(kinds_dir ${win_dir}/kinds)
file(MAKE_DIRECTORY ${kinds_dir})

foreach(precision 53 64)
  peq_add_wine_run(windows_kinds_x87_${precision} ${kinds_dir} ${kinds_dir}/x87_${precision}.files
    ${PEQ_WINE} ${host_dir}/peq_kinds_words.exe check ${kinds_fixture} ${precision})
  set_tests_properties(windows_kinds_x87_${precision} PROPERTIES
    FIXTURES_REQUIRED "peq_windows_build;peq_wine" TIMEOUT 300)
endforeach()

if(DEFINED host64_dir)
  peq_add_wine_run(windows64_kinds_sse2 ${kinds_dir} ${kinds_dir}/win64.files
    ${PEQ_WINE64} ${host64_dir}/peq_kinds_words.exe check ${kinds_fixture})
  set_tests_properties(windows64_kinds_sse2 PROPERTIES
    FIXTURES_REQUIRED "peq_windows64_build;peq_wine" TIMEOUT 300)
endif()

# The faithful rounding's words of the hard cases against those the Linux
# build wrote (golden.faithful_linux): every line bit for bit.
set(faithful_linux ${PROJECT_BINARY_DIR}/tests/golden/faithful_linux.txt)
foreach(precision 53 64)
  peq_add_wine_run(windows_faithful_x87_${precision} ${kinds_dir} ${kinds_dir}/faithful_${precision}.files
    ${PEQ_WINE} ${host_dir}/peq_faithful_words.exe check ${faithful_linux} ${precision})
  set_tests_properties(windows_faithful_x87_${precision} PROPERTIES
    FIXTURES_REQUIRED "peq_windows_build;peq_wine;peq_faithful_linux" TIMEOUT 300)
endforeach()
if(DEFINED host64_dir)
  peq_add_wine_run(windows64_faithful_sse2 ${kinds_dir} ${kinds_dir}/faithful_win64.files
    ${PEQ_WINE64} ${host64_dir}/peq_faithful_words.exe check ${faithful_linux})
  set_tests_properties(windows64_faithful_sse2 PROPERTIES
    FIXTURES_REQUIRED "peq_windows64_build;peq_wine;peq_faithful_linux" TIMEOUT 300)
endif()
