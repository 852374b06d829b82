# The 64-bit Windows DLL, from the same sources with cmake/mingw-x86_64.cmake,
# driven by the same host program built for 64-bit Windows under Wine's
# 64-bit loader, and compared with this build like the 32-bit DLL:
#
#   windows64_cross_build    the project and the hosts, 64-bit
#   windows64_dll_tables     64-bit files; the same export and import tables
#   windows64_host_sse2      the scenarios through LoadLibrary/GetProcAddress
#   windows64_host_linked    the same through the import library
#   windows64_table_pairs    the shared unit-circle entries, 64-bit runtime
#   windows64_compare_sse2   the dump against the Linux one
#   windows64_compare_linked loading and linking, byte for byte
#
# Included by CMakeLists.txt after the 32-bit suite; it reuses that suite's
# Wine prefix (a 64-bit prefix, which runs both kinds of program) and the
# Linux dump with its ceilings.

find_program(PEQ_MINGW64_GCC NAMES x86_64-w64-mingw32-gcc-win32 x86_64-w64-mingw32-gcc)
find_program(PEQ_MINGW64_OBJDUMP NAMES x86_64-w64-mingw32-objdump)
# Debian keeps the 64-bit loader out of PATH.
find_program(PEQ_WINE64 NAMES wine64 PATHS /usr/lib/wine)

if(NOT PEQ_MINGW64_GCC OR NOT PEQ_MINGW64_OBJDUMP OR NOT PEQ_WINE64)
  peq_add_tools_missing_test(windows64_tools_missing
    "the 64-bit Windows suite needs g++-mingw-w64-x86-64 and wine64: run scripts/install-deps.sh test")
  return()
endif()

set(cross64_dir ${win_dir}/cross64)
set(host64_dir ${cross64_dir}/host)

add_test(NAME windows64_cross_build
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${cross64_dir}
          -DTOOLCHAIN=mingw-x86_64.cmake -DWERROR=${PEQ_WARNINGS_AS_ERRORS}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cross_build.cmake)
set_tests_properties(windows64_cross_build PROPERTIES
  FIXTURES_SETUP peq_windows64_build TIMEOUT 600)

add_test(NAME windows64_dll_tables
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/check_dll_tables.py --format pei-x86-64
          ${PEQ_MINGW64_OBJDUMP} ${cross64_dir}/library/src/peq_library.dll
          ${host64_dir}/peq_windows_host_loaded.exe ${host64_dir}/peq_windows_host_linked.exe
          ${cross64_dir}/library/src/CMakeFiles/peq_core.dir)
set_tests_properties(windows64_dll_tables PROPERTIES FIXTURES_REQUIRED peq_windows64_build)

# Paths relative to run/, as for the 32-bit runs; the dumps are named win64_*.
foreach(run sse2 linked)
  if(run STREQUAL "linked")
    set(host peq_windows_host_linked.exe)
  else()
    set(host peq_windows_host_loaded.exe)
  endif()
  peq_add_wine_run(windows64_host_${run} ${run_dir} ${run_dir}/win64_${run}.files
    ${PEQ_WINE64} ${host64_dir}/${host} peq_library.dll sse2 win64_${run}.dump ceilings.txt
    win64_${run}.files)
  set_tests_properties(windows64_host_${run} PROPERTIES
    FIXTURES_REQUIRED "peq_windows64_build;peq_wine;peq_linux_dump"
    FIXTURES_SETUP peq_windows64_dump_${run} TIMEOUT 300)
endforeach()

peq_add_wine_run(windows64_table_pairs ${run_dir} ${run_dir}/win64_pairs.files
  ${PEQ_WINE64} ${host64_dir}/peq_table_pairs.exe)
set_tests_properties(windows64_table_pairs PROPERTIES
  FIXTURES_REQUIRED "peq_windows64_build;peq_wine" TIMEOUT 300)

add_test(NAME windows64_compare_sse2
  COMMAND Python3::Interpreter ${compare} ${run_dir}/linux.dump ${run_dir}/win64_sse2.dump)
set_tests_properties(windows64_compare_sse2 PROPERTIES
  FIXTURES_REQUIRED "peq_linux_dump;peq_windows64_dump_sse2")
add_test(NAME windows64_compare_linked
  COMMAND Python3::Interpreter ${compare} --bitwise ${run_dir}/win64_sse2.dump ${run_dir}/win64_linked.dump)
set_tests_properties(windows64_compare_linked PROPERTIES
  FIXTURES_REQUIRED "peq_windows64_dump_sse2;peq_windows64_dump_linked")
