# Uses the library as a program outside the project does, and runs the
# README's example (examples/peq_api_example.c) built that way:
#
#   MODE=installed     installs BUILD_DIR (a shared build) into a scratch
#                      prefix; builds the example with find_package, with
#                      pkg-config and with the README's plain compiler line;
#                      checks the installed files and the SONAME
#   MODE=static        builds the project with BUILD_SHARED_LIBS=OFF, installs
#                      it, builds the example with find_package and with
#                      pkg-config --static; the programs need no libpeq_library
#   MODE=subdirectory  a parent project with add_subdirectory of this one
#
#   cmake -DMODE=<mode> -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> [-DBUILD_DIR=<build>]
#         -DC_COMPILER=<cc> -DCXX_COMPILER=<c++> -DGENERATOR=<generator>
#         [-DPKG_CONFIG=<pkg-config>] [-DOBJDUMP=<objdump>] -P check_package.cmake
foreach(var MODE SOURCE_DIR WORK_DIR C_COMPILER CXX_COMPILER GENERATOR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
set(here ${CMAKE_CURRENT_LIST_DIR})
set(example ${SOURCE_DIR}/examples/peq_api_example.c)
# The example's first word is the stage count: three bands, three stages,
# 10 x 3 + 3 words.
set(example_output "peq_library 10200, 33 words: 0003( [0-9a-f][0-9a-f][0-9a-f][0-9a-f])+\n")
set(compilers -G ${GENERATOR} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${shown}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# Runs a built example and checks what it prints.
function(run_example program)
  run(${program} ${ARGN})
  if(NOT run_output MATCHES "${example_output}")
    message(FATAL_ERROR "${program} printed:\n${run_output}")
  endif()
  message(STATUS "${program}: ok")
endfunction()

function(dynamic_needs program out)
  run(${OBJDUMP} -p ${program})
  string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${run_output}")
  set(${out} "${needed}" PARENT_SCOPE)
endfunction()

# The installed tree: both headers, the package files, the library.
function(check_installed_files prefix)
  foreach(f include/peq_library.h include/peq/peq.h
            lib/cmake/peq_library/peq_libraryConfig.cmake
            lib/cmake/peq_library/peq_libraryConfigVersion.cmake
            lib/cmake/peq_library/peq_libraryTargets.cmake
            lib/pkgconfig/peq_library.pc)
    if(NOT EXISTS ${prefix}/${f})
      message(FATAL_ERROR "the install has no ${f}")
    endif()
  endforeach()
endfunction()

# pkg-config on the scratch prefix only, never the system's own .pc files.
function(pkg_config prefix)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${prefix}/lib/pkgconfig
            --unset=PKG_CONFIG_PATH ${PKG_CONFIG} ${ARGN} peq_library
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config ${ARGN} peq_library failed: ${err}")
  endif()
  string(STRIP "${out}" out)
  separate_arguments(out UNIX_COMMAND "${out}")
  set(pc_output "${out}" PARENT_SCOPE)
endfunction()

function(build_with_find_package prefix dir)
  run(${CMAKE_COMMAND} -S ${here}/consumer -B ${dir} ${compilers}
      -DCMAKE_PREFIX_PATH=${prefix} -DEXAMPLE=${example} ${ARGN})
  run(${CMAKE_COMMAND} --build ${dir})
endfunction()

if(MODE STREQUAL "installed")
  set(prefix ${WORK_DIR}/prefix)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
  check_installed_files(${prefix})
  run(${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DLIBRARY=${prefix}/lib/libpeq_library.so.1.2.0
      -P ${SOURCE_DIR}/tests/exports/check_soname.cmake)

  build_with_find_package(${prefix} ${WORK_DIR}/find_package)
  # CMake gives the program the library's directory as its run path.
  run_example(${WORK_DIR}/find_package/peq_api_example)

  pkg_config(${prefix} --modversion)
  if(NOT pc_output STREQUAL "1.2.0")
    message(FATAL_ERROR "pkg-config gives version '${pc_output}'")
  endif()
  pkg_config(${prefix} --cflags)
  set(cflags ${pc_output})
  pkg_config(${prefix} --libs)
  set(libs ${pc_output})
  pkg_config(${prefix} --variable=libdir)
  set(libdir ${pc_output})
  run(${C_COMPILER} ${cflags} ${example} ${libs} -o ${WORK_DIR}/pkg_config_example)
  run_example(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${WORK_DIR}/pkg_config_example)

  # The README's plain compiler line.
  run(${C_COMPILER} -I${prefix}/include ${example} -L${prefix}/lib -lpeq_library
      -Wl,-rpath,${prefix}/lib -o ${WORK_DIR}/plain_example)
  run_example(${WORK_DIR}/plain_example)
  run(${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DLIBRARY=${prefix}/lib/libpeq_library.so.1.2.0
      -DPROGRAM=${WORK_DIR}/plain_example -P ${SOURCE_DIR}/tests/exports/check_soname.cmake)

elseif(MODE STREQUAL "static")
  set(prefix ${WORK_DIR}/prefix)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/library ${compilers}
      -DBUILD_SHARED_LIBS=OFF -DPEQ_BUILD_TESTS=OFF -DPEQ_BUILD_EXAMPLES=OFF -DPEQ_BUILD_BENCH=OFF
      -DCMAKE_INSTALL_PREFIX=${prefix})
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/library --parallel ${jobs})
  run(${CMAKE_COMMAND} --install ${WORK_DIR}/library)
  check_installed_files(${prefix})
  if(NOT EXISTS ${prefix}/lib/libpeq_library.a)
    message(FATAL_ERROR "the static install has no lib/libpeq_library.a")
  endif()
  file(GLOB shared ${prefix}/lib/libpeq_library.so*)
  if(shared)
    message(FATAL_ERROR "the static install has shared libraries: ${shared}")
  endif()

  build_with_find_package(${prefix} ${WORK_DIR}/find_package -DEXPECT_STATIC=ON)
  run_example(${WORK_DIR}/find_package/peq_api_example)

  pkg_config(${prefix} --cflags)
  set(cflags ${pc_output})
  pkg_config(${prefix} --static --libs)
  set(libs ${pc_output})
  run(${C_COMPILER} ${cflags} ${example} ${libs} -o ${WORK_DIR}/pkg_config_example)
  run_example(${WORK_DIR}/pkg_config_example)
  foreach(program ${WORK_DIR}/find_package/peq_api_example ${WORK_DIR}/pkg_config_example)
    dynamic_needs(${program} needed)
    if(needed MATCHES "peq_library")
      message(FATAL_ERROR "${program} of the static build needs a shared library: ${needed}")
    endif()
  endforeach()

elseif(MODE STREQUAL "subdirectory")
  run(${CMAKE_COMMAND} -S ${here}/subproject -B ${WORK_DIR}/parent ${compilers}
      -DPEQ_SOURCE_DIR=${SOURCE_DIR} -DEXAMPLE=${example})
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/parent --parallel ${jobs})
  run_example(${WORK_DIR}/parent/parent_example)

else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
