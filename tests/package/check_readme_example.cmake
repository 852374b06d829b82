# Fails unless README.md shows EXAMPLE (examples/peq_api_example.c) whole and
# unchanged in a ```c block, so that the example the tests build is the one
# a reader copies.
#   cmake -DREADME=<README.md> -DEXAMPLE=<peq_api_example.c> -P check_readme_example.cmake
file(READ ${README} readme)
file(READ ${EXAMPLE} example)
string(FIND "${readme}" "```c\n${example}```\n" at)
if(at LESS 0)
  message(FATAL_ERROR "${README} does not show ${EXAMPLE} as it stands")
endif()
message(STATUS "README shows ${EXAMPLE} unchanged")
