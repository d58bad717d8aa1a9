# SPDX-License-Identifier: MIT
# What a build for use installs, below the prefix:
#   lib/libZelvDll.so.1.5.0 (with the links   the command-interface library
#     libZelvDll.so.1, libZelvDll.so)
#   include/ZelvDll.h                          its header, plain C
#   lib/pkgconfig/ZelvDll.pc                   for pkg-config
#   lib/cmake/ZelvDll/                         for find_package(ZelvDll): Zelv::ZelvDll
#   lib/zelv1/                                 the libraries the library and the
#                                              program run on (libzelvplatform.so.1,
#                                              libzelvsim.so.1, libzelvui.so.1):
#                                              private, out of the public library
#                                              folder, in a folder named after the
#                                              library's SONAME version, which their
#                                              SONAMEs carry too (so libZelvDll.so.2's
#                                              own sit beside, and bind to it alone)
#   bin/Zelvane                                the desktop program
#   share/applications/Zelvane.desktop         its menu entry
#   share/icons/hicolor/32x32/apps/Zelvane.png its icon
#   share/man/man1/Zelvane.1                   its manual page
#   share/doc/zelv/README.md, LICENSE          what the manual page points to
# Every binary finds what it needs through a RUNPATH relative to its own
# folder ($ORIGIN), so the installed tree can be moved as a whole. The platform
# loads the default device world (zelvsim) from its own folder.
include(CMakePackageConfigHelpers)

set(ZELV_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${ZELV_PRIVATE_FOLDER})
file(RELATIVE_PATH zelv_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH zelv_bin_to_private /${CMAKE_INSTALL_BINDIR} /${ZELV_PRIVATE_LIBDIR})
file(RELATIVE_PATH zelv_lib_to_private /${CMAKE_INSTALL_LIBDIR} /${ZELV_PRIVATE_LIBDIR})
set(zelv_private_libraries zelvplatform zelvsim zelvui)
# The private libraries are named after the library's SONAME version
# (libzelvplatform.so.1 beside libZelvDll.so.1) and so are their symbols'
# version (ZELV_PRIVATE_1), so that a process holding two major versions (a
# program on one, a plugin on the other) loads the private libraries of each and
# binds each library's calls to its own: the loader tells two libraries apart by
# their SONAMEs, two definitions of one symbol by their versions. They have no
# link name (.so): nothing outside links them.
set(zelv_private_map ${CMAKE_BINARY_DIR}/install/zelvprivate.map)
# The type_info objects of function types, which -fsanitize=function emits in
# every library that takes a function's address, stay each library's own (the
# sanitizer compares them by name).
file(CONFIGURE OUTPUT ${zelv_private_map}
  CONTENT "ZELV_PRIVATE_${ZELV_SOVERSION} {\n  global:\n    *;\n  local:\n    _ZTIF*;\n    _ZTSF*;\n};\n")
set_target_properties(${zelv_private_libraries} PROPERTIES SOVERSION ${ZELV_SOVERSION} LINK_DEPENDS ${zelv_private_map})
foreach(lib ${zelv_private_libraries})
  target_link_options(${lib} PRIVATE -Wl,--version-script=${zelv_private_map})
endforeach()
set_target_properties(ZelvDll PROPERTIES INSTALL_RPATH "$ORIGIN/${zelv_lib_to_private}")
set_target_properties(${zelv_private_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(Zelvane PROPERTIES INSTALL_RPATH "$ORIGIN/${zelv_bin_to_lib};$ORIGIN/${zelv_bin_to_private}")
# The installed binaries are linked with these RUNPATHs in the build tree too,
# and installed as linked. (Otherwise CMake links a build-tree RUNPATH padded
# with empty entries to the length of the installed one and rewrites it at
# install: the loader reads an empty entry as the working folder, and the
# installed files kept the length of the checkout's path.) The build tree holds
# the installed tree's folders as links into bin/, so the same RUNPATHs find
# the same files there: bin/zelv1/ (the private libraries, by their SONAMEs)
# and the library folder as seen from bin/ (bin/../lib, a link to bin/).
set_target_properties(ZelvDll Zelvane ${zelv_private_libraries} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
set(zelv_build_bin ${CMAKE_BINARY_DIR}/bin)
foreach(lib ${zelv_private_libraries})
  file(MAKE_DIRECTORY ${zelv_build_bin}/${zelv_lib_to_private})
  set(name ${CMAKE_SHARED_LIBRARY_PREFIX}${lib}${CMAKE_SHARED_LIBRARY_SUFFIX}.${ZELV_SOVERSION})
  file(RELATIVE_PATH target ${zelv_build_bin}/${zelv_lib_to_private} ${zelv_build_bin}/${name})
  file(CREATE_LINK ${target} ${zelv_build_bin}/${zelv_lib_to_private}/${name} SYMBOLIC)
endforeach()
get_filename_component(zelv_build_libdir ${zelv_build_bin}/${zelv_bin_to_lib} ABSOLUTE)
if(NOT zelv_build_libdir STREQUAL zelv_build_bin)
  if(EXISTS ${zelv_build_libdir} AND NOT IS_SYMLINK ${zelv_build_libdir})
    message(FATAL_ERROR "${zelv_build_libdir} should be a link to ${zelv_build_bin} (the library folder as the "
      "program sees it), but is a folder: remove it")
  endif()
  get_filename_component(parent ${zelv_build_libdir} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(RELATIVE_PATH target ${parent} ${zelv_build_bin})
  file(CREATE_LINK ${target} ${zelv_build_libdir} SYMBOLIC)
endif()

install(TARGETS ZelvDll LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS ${zelv_private_libraries} LIBRARY DESTINATION ${ZELV_PRIVATE_LIBDIR} NAMELINK_SKIP)
install(FILES library/ZelvDll.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS Zelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES desktop/Zelvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZELVANE_ICON_PNG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
install(FILES ${CMAKE_BINARY_DIR}/share/man/man1/Zelvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The manual page's SEE ALSO points to the README, with the licence beside it.
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/zelv)

# pkg-config's file names the prefix the tree is installed under, written at
# install time (the --prefix of cmake --install, without DESTDIR), so its flags
# name the folders as they are (-I/usr/local/include, no '..') and pkg-config
# leaves out the system's own. A tree moved elsewhere is read with
# pkg-config --define-prefix. The CMake package finds the prefix from its own
# place.
set(ZELV_PC_PREFIX "@ZELV_INSTALLED_PREFIX@")
configure_file(cmake/ZelvDll.pc.in ${CMAKE_BINARY_DIR}/install/ZelvDll.pc.in @ONLY)
install(CODE "
  get_filename_component(ZELV_INSTALLED_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
  set(pc \"\${ZELV_INSTALLED_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/ZelvDll.pc\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${pc}\")
  configure_file(\"${CMAKE_BINARY_DIR}/install/ZelvDll.pc.in\" \"\$ENV{DESTDIR}\${pc}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${pc}\")")
file(RELATIVE_PATH ZELV_CMAKE_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/cmake/ZelvDll /)
configure_file(cmake/ZelvDllConfig.cmake.in ${CMAKE_BINARY_DIR}/install/ZelvDllConfig.cmake @ONLY)
# CMake's version file, with the licence line every installed file carries.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/ZelvDllConfigVersion.cmake.made
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
file(READ ${CMAKE_BINARY_DIR}/install/ZelvDllConfigVersion.cmake.made zelv_version_file)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/install/ZelvDllConfigVersion.cmake
  CONTENT "# SPDX-License-Identifier: MIT\n${zelv_version_file}" @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/ZelvDllConfig.cmake ${CMAKE_BINARY_DIR}/install/ZelvDllConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZelvDll)
