# The thread check, defined both in the main build and in the
# ThreadSanitizer sub-build (tests/api/tsan).
find_package(Threads REQUIRED)
add_executable(peq_thread_check
  ${CMAKE_CURRENT_LIST_DIR}/thread_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host_door.cpp)
target_link_libraries(peq_thread_check PRIVATE peq_core Threads::Threads)
target_include_directories(peq_thread_check PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
