# Checks the versioned names of the shared library on an ELF system:
# LIBRARY is the real file libpeq_library.so.1.2.0, its SONAME (objdump -p)
# is libpeq_library.so.1, and beside it libpeq_library.so.1 links to the real
# file and libpeq_library.so (the name a linker looks for) to the .so.1.
# PROGRAM, if given, is a program linked against the library: it must record
# the SONAME as what it needs, so that a 1.x update is picked up in place.
#
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<file> [-DPROGRAM=<exe>] -P check_soname.cmake

if(NOT OBJDUMP OR NOT LIBRARY)
  message(FATAL_ERROR "usage: cmake -DOBJDUMP=<objdump> -DLIBRARY=<file> [-DPROGRAM=<exe>] -P check_soname.cmake")
endif()

set(problems "")
get_filename_component(dir ${LIBRARY} DIRECTORY)
get_filename_component(file_name ${LIBRARY} NAME)
if(NOT file_name STREQUAL "libpeq_library.so.1.2.0")
  string(APPEND problems "  the library file is ${file_name}, not libpeq_library.so.1.2.0\n")
endif()

function(dynamic_entry path tag out)
  execute_process(COMMAND ${OBJDUMP} -p ${path} RESULT_VARIABLE rc OUTPUT_VARIABLE text)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${path} failed (${rc})")
  endif()
  string(REGEX MATCHALL "\n *${tag} +[^\n]+" lines "${text}")
  set(values "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "\n *${tag} +" "" value "${line}")
    string(STRIP "${value}" value)
    list(APPEND values ${value})
  endforeach()
  set(${out} "${values}" PARENT_SCOPE)
endfunction()

dynamic_entry(${LIBRARY} SONAME soname)
if(NOT soname STREQUAL "libpeq_library.so.1")
  string(APPEND problems "  SONAME is '${soname}', not libpeq_library.so.1\n")
endif()

foreach(link_and_target "libpeq_library.so.1|libpeq_library.so.1.2.0" "libpeq_library.so|libpeq_library.so.1")
  string(REPLACE "|" ";" pair "${link_and_target}")
  list(GET pair 0 link)
  list(GET pair 1 target)
  if(NOT IS_SYMLINK ${dir}/${link})
    string(APPEND problems "  ${dir}/${link} is not a symbolic link\n")
    continue()
  endif()
  file(READ_SYMLINK ${dir}/${link} points_to)
  if(NOT points_to STREQUAL target)
    string(APPEND problems "  ${link} points to ${points_to}, not ${target}\n")
  endif()
endforeach()

if(PROGRAM)
  dynamic_entry(${PROGRAM} NEEDED needed)
  list(FIND needed "libpeq_library.so.1" at)
  if(at EQUAL -1)
    string(APPEND problems "  ${PROGRAM} needs '${needed}', not libpeq_library.so.1\n")
  endif()
endif()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "versioned names of ${LIBRARY} are wrong:\n${problems}")
endif()
message(STATUS "${file_name}: SONAME ${soname}, links in place")
