# Install rules and packages.
#   cmake --install BUILD [--prefix P]   the libraries, the public header, the CMake package and
#                                        valbench.pc, the programs and tools, the man pages
#   cpack (in the build folder)          valbench_1.0.0_amd64.deb natively,
#                                        valbench-1.0.0-win32.zip from the Windows build
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/valbench)
# On Windows the programs, valconv.exe and the two documents sit side by side in one folder.
set(program_dir ${CMAKE_INSTALL_BINDIR})
set(doc_dir ${CMAKE_INSTALL_DOCDIR})
if(WIN32)
  set(program_dir .)
  set(doc_dir .)
endif()
# libvalbench holds the objects of the internal libraries, so it is the one library installed.
install(TARGETS valbench
  EXPORT valbench-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT library
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library)
install(FILES ${PROJECT_SOURCE_DIR}/include/valbench/valbench.h
  ${PROJECT_BINARY_DIR}/include/valbench/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/valbench COMPONENT library)
install(EXPORT valbench-targets NAMESPACE valbench:: DESTINATION ${config_dir}
  COMPONENT library)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/valbench-config.cmake.in
  ${PROJECT_BINARY_DIR}/valbench-config.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/valbench-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/valbench-config.cmake
  ${PROJECT_BINARY_DIR}/valbench-config-version.cmake
  DESTINATION ${config_dir} COMPONENT library)

# The platform layer calls oleaut32 (text storage), ole32 (COM) and user32 (the box) on Windows.
set(VALBENCH_PC_SYSTEM_LIBS "")
set(VALBENCH_PC_CFLAGS "")
if(BUILD_SHARED_LIBS)
  set(VALBENCH_PC_CFLAGS "-DVALBENCH_SHARED")
endif()
if(WIN32)
  set(VALBENCH_PC_SYSTEM_LIBS "-loleaut32 -lole32 -luser32")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/valbench.pc.in ${PROJECT_BINARY_DIR}/valbench.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/valbench.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT library)

install(TARGETS valbench100 valbench1000 RUNTIME DESTINATION ${program_dir} COMPONENT programs)
if(TARGET valconv)
  install(TARGETS valconv RUNTIME DESTINATION ${program_dir} COMPONENT valconv)
  install(TARGETS valbench-lab RUNTIME DESTINATION ${program_dir} COMPONENT lab)
  install(FILES ${PROJECT_SOURCE_DIR}/man/valconv.1 ${PROJECT_SOURCE_DIR}/man/valbench-lab.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT man)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${doc_dir} COMPONENT docs)

# ---- packages ----
set(CPACK_PACKAGE_NAME valbench)
set(CPACK_PACKAGE_VENDOR "the valbench developers")
set(CPACK_PACKAGE_CONTACT "valbench developers <valbench@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "cycle-count micro-benchmark of text-to-number conversion, and its exact run-time")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/dist)
if(WIN32)
  # The two programs, valconv.exe, the README and the license, in one folder.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME valbench-${PROJECT_VERSION}-win32)
  set(CPACK_COMPONENTS_ALL programs valconv docs)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_ARCHIVE_FILE_NAME valbench-${PROJECT_VERSION}-win32)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME valbench_${PROJECT_VERSION}_amd64.deb)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # The shared libraries the tools need, found by dpkg-shlibdeps from the built files.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
