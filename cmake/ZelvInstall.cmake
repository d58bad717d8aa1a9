# What a build for use installs, below the prefix:
#   lib/libZelvDll.so.1 (with libZelvDll.so)  the command-interface library
#   include/ZelvDll.h                          its header, plain C
#   lib/pkgconfig/ZelvDll.pc                   for pkg-config
#   lib/cmake/ZelvDll/                         for find_package(ZelvDll): Zelv::ZelvDll
#   lib/zelv/                                  the libraries the library and the
#                                              program run on (zelvplatform, zelvsim,
#                                              zelvui): private, unversioned, out
#                                              of the public library folder
#   bin/Zelvane                                the desktop program
# Every binary finds what it needs through a RUNPATH relative to its own
# folder ($ORIGIN), so the installed tree can be moved as a whole. The platform
# loads the default device world (zelvsim) from its own folder.
include(CMakePackageConfigHelpers)

set(ZELV_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/zelv)
file(RELATIVE_PATH zelv_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH zelv_bin_to_private /${CMAKE_INSTALL_BINDIR} /${ZELV_PRIVATE_LIBDIR})
file(RELATIVE_PATH zelv_lib_to_private /${CMAKE_INSTALL_LIBDIR} /${ZELV_PRIVATE_LIBDIR})
set_target_properties(ZelvDll PROPERTIES INSTALL_RPATH "$ORIGIN/${zelv_lib_to_private}")
set_target_properties(zelvplatform zelvsim zelvui PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(Zelvane PROPERTIES INSTALL_RPATH "$ORIGIN/${zelv_bin_to_lib};$ORIGIN/${zelv_bin_to_private}")

install(TARGETS ZelvDll LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS zelvplatform zelvsim zelvui LIBRARY DESTINATION ${ZELV_PRIVATE_LIBDIR} NAMELINK_SKIP)
install(FILES library/ZelvDll.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS Zelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# pkg-config and the CMake package find the prefix from their own place, so a
# tree installed with --prefix (or moved) describes itself.
file(RELATIVE_PATH ZELV_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
file(RELATIVE_PATH ZELV_CMAKE_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/cmake/ZelvDll /)
configure_file(cmake/ZelvDll.pc.in ${CMAKE_BINARY_DIR}/install/ZelvDll.pc @ONLY)
configure_file(cmake/ZelvDllConfig.cmake.in ${CMAKE_BINARY_DIR}/install/ZelvDllConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/ZelvDllConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/ZelvDll.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${CMAKE_BINARY_DIR}/install/ZelvDllConfig.cmake ${CMAKE_BINARY_DIR}/install/ZelvDllConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZelvDll)
