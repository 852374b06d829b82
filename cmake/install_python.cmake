# The Python package and the `peq` command, installed beside the library:
# <prefix>/lib/python3/dist-packages/peq and <prefix>/bin/peq. The package
# finds the library of the same prefix, so the command runs from there with
# nothing set. With PEQ_INSTALL_PYTHON off the rules stay in the build as
# the component "python", for `cmake --install <build> --component python`.
set(PEQ_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE STRING
    "Where the Python package goes, relative to the install prefix")
if(PEQ_INSTALL_PYTHON)
  set(peq_python_exclude "")
else()
  set(peq_python_exclude EXCLUDE_FROM_ALL)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/peq
        DESTINATION ${PEQ_PYTHON_INSTALL_DIR}
        COMPONENT python ${peq_python_exclude}
        PATTERN __pycache__ EXCLUDE)
# The command script finds the package by the path from bin/ to it.
file(RELATIVE_PATH PEQ_PYTHON_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${PEQ_PYTHON_INSTALL_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/peq_command.in ${PROJECT_BINARY_DIR}/peq_command @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/peq_command
        DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME peq
        COMPONENT python ${peq_python_exclude})
