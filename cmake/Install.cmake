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
# libvalbench holds the objects of the internal libraries (the platform layer without the tests'
# hooks), so it is the one library installed, and valbench::valbench the one target exported.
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

# The man pages carry the one version, from project(); Debian's are compressed.
function(valbench_man_page page section component)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  if(WIN32)
    return() # the ZIP has no man pages
  endif()
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/man/${page} > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}.in VERBATIM)
  add_custom_target(man_${page} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
    COMPONENT ${component})
endfunction()
valbench_man_page(valbench100.1 1 programs)
valbench_man_page(valbench1000.1 1 programs)
valbench_man_page(valbench.3 3 man) # with the other pages: a library-only install needs no build step
if(TARGET valconv)
  install(TARGETS valconv RUNTIME DESTINATION ${program_dir} COMPONENT valconv)
  install(TARGETS valbench-lab RUNTIME DESTINATION ${program_dir} COMPONENT lab)
  # The batch goal's C loop: a helper the lab starts, which no user runs.
  install(TARGETS valbench-batch-peer RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/valbench
    COMPONENT lab)
  valbench_man_page(valconv.1 1 man)
  valbench_man_page(valbench-lab.1 1 man)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${doc_dir} COMPONENT docs)
if(WIN32)
  # The developer ZIP carries the license with the library.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT library)
endif()
if(NOT WIN32)
  # What a Debian package must say in its doc folder: the license in the machine-readable
  # copyright format (the LICENSE text, each line indented, blank lines as " ."), and a
  # changelog, compressed.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(REGEX REPLACE "\n+$" "" license "${license}")
  string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
  string(REPLACE "\n" "\n " license "${license}")
  file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: valbench\n\nFiles: *\nCopyright: 2026 the valbench developers\n"
    "License: MIT\n ${license}\n")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog
    @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/changelog.in VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${doc_dir} COMPONENT docs)
  # The tags lintian reports that are so by design, each with its reason in the file.
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME valbench COMPONENT docs)
  if(VALBENCH_PYTHON)
    # The Python module's own package says the same in its own folders.
    install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/python3-valbench COMPONENT python)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/python3-valbench.lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME python3-valbench
      COMPONENT python)
  endif()
endif()

# ---- packages ----
set(CPACK_PACKAGE_NAME valbench)
set(CPACK_PACKAGE_VENDOR "the valbench developers")
set(CPACK_PACKAGE_CONTACT "valbench developers <valbench@localhost>")
set(valbench_summary
  "cycle-count micro-benchmark of text-to-number conversion, and its exact run-time")
# Lines of at most 80 characters, as Debian's control file wants them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "valbench times three conversions of the text 27959 (the run-time's general"
  "conversion VAL and two hand-written integer converters) with the time-stamp"
  "counter, in a quick and a careful phase. The package holds the two programs,"
  "valconv (the run-time's conversions on the command line and in batches),"
  "valbench-lab (the conversions timed against their peers, with intervals a"
  "second run reproduces), and the library libvalbench with its C++17 header,"
  "CMake package and pkg-config file.")
# Installed programs are stripped; their symbols are of no use to a user.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/dist)
if(WIN32)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${valbench_summary}")
  # Two ZIPs: the two programs, valconv.exe, the README and the license in one folder; and for
  # a developer, the header, the archive, the CMake package and valbench.pc (-dev).
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME valbench-${PROJECT_VERSION}-win32)
  set(CPACK_COMPONENTS_ALL programs valconv docs library)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  set(CPACK_COMPONENT_PROGRAMS_GROUP programs)
  set(CPACK_COMPONENT_VALCONV_GROUP programs)
  set(CPACK_COMPONENT_DOCS_GROUP programs)
  set(CPACK_COMPONENT_LIBRARY_GROUP dev)
  set(CPACK_ARCHIVE_PROGRAMS_FILE_NAME valbench-${PROJECT_VERSION}-win32)
  set(CPACK_ARCHIVE_DEV_FILE_NAME valbench-${PROJECT_VERSION}-win32-dev)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  # Two packages: valbench (the programs, the tools, the library), and python3-valbench, the
  # Python module, which alone needs python3 and numpy.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  foreach(component programs valconv lab library man docs)
    string(TOUPPER ${component} upper)
    set(CPACK_COMPONENT_${upper}_GROUP main)
  endforeach()
  set(CPACK_DEBIAN_MAIN_PACKAGE_NAME valbench)
  set(CPACK_DEBIAN_MAIN_FILE_NAME valbench_${PROJECT_VERSION}_amd64.deb)
  # Each package's description begins with its own synopsis: CPack puts a common summary before
  # every one unless none is set.
  set(CPACK_DEBIAN_MAIN_DESCRIPTION "${valbench_summary}\n${CPACK_PACKAGE_DESCRIPTION}")
  if(VALBENCH_PYTHON)
    # The module is built for this one interpreter version (its file name says so).
    math(EXPR next_minor "${Python3_VERSION_MINOR} + 1")
    set(CPACK_COMPONENT_PYTHON_GROUP python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-valbench)
    set(CPACK_DEBIAN_PYTHON_FILE_NAME python3-valbench_${PROJECT_VERSION}_amd64.deb)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${next_minor}), ${VALBENCH_NUMPY_DEPENDS}")
    string(JOIN "\n" CPACK_DEBIAN_PYTHON_DESCRIPTION
      "valbench's exact text-to-number conversions for Python"
      "The run-time's conversions VAL, VALL, VALF, VAL64, Vorn and NumToText as the"
      "Python module valbench, bit for bit as the valbench library gives them: one"
      "text at a time or a whole column (a numpy array) with the GIL released."
      "80-bit results are numpy.longdouble.")
  endif()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # The shared libraries the tools need, found by dpkg-shlibdeps from the built files.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
