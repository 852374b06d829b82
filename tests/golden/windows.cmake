# The golden fixture against the 32-bit DLL under Wine. Included by
# tests/windows/CMakeLists.txt, whose cross build, Wine prefix and
# environment (cross_dir, win_dir, PEQ_WINE, peq_add_wine_run) it uses:
#
#   golden_windows_build     the check program (tests/golden/windows), cross-built
#                            against the suite's DLL
#   golden_windows_x87_53/64 the fixture's designs through LoadLibrary/GetProcAddress;
#                            result codes and words must match bit for bit
set(golden_source ${CMAKE_CURRENT_LIST_DIR})
set(golden_dir ${win_dir}/golden)
set(golden_host_dir ${golden_dir}/host)
file(MAKE_DIRECTORY ${golden_dir})

add_test(NAME golden_windows_build
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${golden_host_dir}
          -DPEQ_DLL=${cross_dir}/library/src/peq_library.dll -DWERROR=${PEQ_WARNINGS_AS_ERRORS}
          -P ${golden_source}/windows_build.cmake)
set_tests_properties(golden_windows_build PROPERTIES
  FIXTURES_REQUIRED peq_windows_build FIXTURES_SETUP peq_golden_windows_build TIMEOUT 600)

foreach(precision 53 64)
  peq_add_wine_run(golden_windows_x87_${precision} ${golden_dir} ${golden_dir}/x87_${precision}.files
    ${PEQ_WINE} ${golden_host_dir}/peq_golden_windows.exe peq_library.dll ${precision}
    ${golden_source}/golden.txt x87_${precision}.files)
  set_tests_properties(golden_windows_x87_${precision} PROPERTIES
    FIXTURES_REQUIRED "peq_golden_windows_build;peq_wine" TIMEOUT 600)
endforeach()
