# The robustness suite's own targets, defined both in the main build and in
# the sub-builds that tests/robustness/subbuild/ configures.
#   PEQ_ROBUSTNESS_FUZZ  ON: only the libFuzzer targets (a clang build with
#                        the fuzzer and sanitizer runtimes)
#   PEQ_ROBUSTNESS_SANITIZED  ON: the build runs under ASan/UBSan, so the
#                        record churn runs bare under LeakSanitizer instead of
#                        under valgrind
set(peq_robustness_dir ${CMAKE_CURRENT_LIST_DIR})

if(PEQ_ROBUSTNESS_FUZZ)
  add_executable(peq_exports_fuzz ${peq_robustness_dir}/fuzz/exports_fuzz.cpp)
  target_link_libraries(peq_exports_fuzz PRIVATE peq_core)
  target_compile_options(peq_exports_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(peq_exports_fuzz PRIVATE -fsanitize=fuzzer)
  add_executable(peq_formats_fuzz ${peq_robustness_dir}/fuzz/formats_fuzz.cpp)
  target_link_libraries(peq_formats_fuzz PRIVATE peq_core)
  target_compile_options(peq_formats_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(peq_formats_fuzz PRIVATE -fsanitize=fuzzer)
  return()
endif()

find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(peq_robustness_tests
  ${peq_robustness_dir}/bad_input_test.cpp
  ${peq_robustness_dir}/refused_allocation.cpp
  ${peq_robustness_dir}/../support/test_support.cpp)
target_link_libraries(peq_robustness_tests PRIVATE peq_core GTest::gtest GTest::gtest_main)
target_include_directories(peq_robustness_tests PRIVATE ${peq_robustness_dir}/..)
gtest_discover_tests(peq_robustness_tests TEST_PREFIX "robustness." DISCOVERY_TIMEOUT 60)

# Slots filled, refilled over live records and released, many times over.
add_executable(peq_record_churn ${peq_robustness_dir}/record_churn.cpp)
target_link_libraries(peq_record_churn PRIVATE peq_core)

if(PEQ_ROBUSTNESS_SANITIZED)
  # LeakSanitizer reports records that nothing points to any more at exit.
  foreach(mode held released)
    add_test(NAME robustness.record_churn_lsan_${mode} COMMAND peq_record_churn ${mode})
    set_tests_properties(robustness.record_churn_lsan_${mode} PROPERTIES
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0")
  endforeach()
else()
  find_program(PEQ_VALGRIND valgrind REQUIRED)
  # Exiting with records held: they are still reachable through the slot
  # table, and nothing may be lost.
  add_test(NAME robustness.record_churn_memcheck_held
    COMMAND ${PEQ_VALGRIND} --quiet --leak-check=full --error-exitcode=1
            --errors-for-leak-kinds=definite,indirect,possible
            $<TARGET_FILE:peq_record_churn> held)
  # Exiting after destroy of every slot: nothing at all may remain.
  add_test(NAME robustness.record_churn_memcheck_released
    COMMAND ${PEQ_VALGRIND} --quiet --leak-check=full --error-exitcode=1
            --show-leak-kinds=all --errors-for-leak-kinds=all
            $<TARGET_FILE:peq_record_churn> released)
endif()
