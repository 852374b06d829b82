# Install rules: the two headers, the library, the exported target
# peq::peq_library with its config and version files, and peq_library.pc.
include(CMakePackageConfigHelpers)

set(PEQ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/peq_library)

install(FILES ${PROJECT_SOURCE_DIR}/include/peq_library.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/peq/peq.h ${PROJECT_SOURCE_DIR}/include/peq/peq_format.h
              ${PROJECT_SOURCE_DIR}/include/peq/peq_fit.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/peq)
install(TARGETS peq_library EXPORT peq_library_targets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT peq_library_targets
        NAMESPACE peq::
        FILE peq_libraryTargets.cmake
        DESTINATION ${PEQ_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/peq_libraryConfig.cmake.in
  ${PROJECT_BINARY_DIR}/peq_libraryConfig.cmake
  INSTALL_DESTINATION ${PEQ_CMAKE_DIR})
# Same major version: the ABI of both interfaces stays within a major version.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/peq_libraryConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/peq_libraryConfig.cmake
              ${PROJECT_BINARY_DIR}/peq_libraryConfigVersion.cmake
        DESTINATION ${PEQ_CMAKE_DIR})

# pkg-config: the archive needs the C++ runtime and libm of its objects.
# On Windows its users must not declare the functions dllimport.
set(PEQ_PC_LIBS_PRIVATE "")
set(PEQ_PC_CFLAGS "")
if(NOT PEQ_SHARED)
  set(PEQ_PC_LIBS_PRIVATE "-lstdc++ -lm")
  if(WIN32)
    set(PEQ_PC_CFLAGS " -DPEQ_LIBRARY_STATIC")
  endif()
endif()
# The file finds its prefix from where it lies (${pcfiledir}), so that an
# install with `cmake --install --prefix <dir>` or DESTDIR is found as it is.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(PEQ_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(PEQ_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  # One ".." for each directory of <libdir>/pkgconfig.
  set(PEQ_PC_PREFIX "\${pcfiledir}")
  string(REPLACE "/" ";" peq_pc_parts "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  foreach(part IN LISTS peq_pc_parts)
    if(NOT part STREQUAL "" AND NOT part STREQUAL ".")
      string(APPEND PEQ_PC_PREFIX "/..")
    endif()
  endforeach()
  set(PEQ_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(PEQ_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(PEQ_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/peq_library.pc.in
  ${PROJECT_BINARY_DIR}/peq_library.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/peq_library.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
