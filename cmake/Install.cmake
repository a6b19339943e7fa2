# Install rules and packages.
#   cmake --install BUILD [--prefix P]   the libraries, the public header, the CMake package and
#                                        valbench.pc, the programs and tools, the man pages, the
#                                        README and the license
#   cpack (in the build folder)          valbench_1.0.0_amd64.deb and python3-valbench natively,
#                                        valbench-1.0.0-win32.zip and -win32-dev.zip from the
#                                        Windows build
# What Debian alone wants (the copyright file and its changelog) is in
# components that only the .deb asks for (EXCLUDE_FROM_ALL): a plain install leaves them out.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The packages' maintainer, the one place it is said: the .deb's Maintainer field and its
# changelog's signature. A packager who builds their own sets theirs.
set(VALBENCH_MAINTAINER "valbench developers <maintainers@valbench.org>" CACHE STRING
  "the Maintainer of the Debian packages: Name <address>")

# Debian strips what it ships as dh_strip does: plain strip, which the install rules run, keeps
# the compilers' .comment and the .note section, which lintian calls unneeded
# (binary-has-unneeded-section, static-library-has-unneeded-sections). Each FILE is relative to
# the install prefix; an archive keeps its symbols, loses its debug information, and gets
# deterministic member headers.
function(valbench_strip_for_debian component)
  if(WIN32)
    return()
  endif()
  foreach(file IN LISTS ARGN)
    set(how --strip-unneeded)
    if(file MATCHES "[.]a$")
      set(how --strip-debug --enable-deterministic-archives)
    endif()
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" ${how} --remove-section=.comment
          --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()" COMPONENT ${component})
  endforeach()
endfunction()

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
valbench_strip_for_debian(library ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:valbench>)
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
# The prefix as seen from the .pc file's folder, so that an unpacked or moved tree works too.
file(RELATIVE_PATH VALBENCH_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/valbench.pc.in ${PROJECT_BINARY_DIR}/valbench.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/valbench.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT library)

if(TARGET valbench100)
  install(TARGETS valbench100 valbench1000 RUNTIME DESTINATION ${program_dir} COMPONENT programs)
  valbench_strip_for_debian(programs ${program_dir}/valbench100 ${program_dir}/valbench1000)
endif()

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
if(TARGET valbench100)
  valbench_man_page(valbench100.1 1 programs)
  valbench_man_page(valbench1000.1 1 programs)
endif()
valbench_man_page(valbench.3 3 man) # with the other pages: a library-only install needs no build step
if(TARGET valconv)
  install(TARGETS valconv RUNTIME DESTINATION ${program_dir} COMPONENT valconv)
  install(TARGETS valbench-lab RUNTIME DESTINATION ${program_dir} COMPONENT lab)
  # The batch goal's C loop: a helper the lab starts, which no user runs.
  install(TARGETS valbench-batch-peer RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/valbench
    COMPONENT lab)
  valbench_strip_for_debian(valconv ${program_dir}/valconv)
  valbench_strip_for_debian(lab ${program_dir}/valbench-lab
    ${CMAKE_INSTALL_LIBEXECDIR}/valbench/valbench-batch-peer)
  valbench_man_page(valconv.1 1 man)
  # The lab's page lists the built-in corpora from the table the lab itself reads.
  set(corpora_table ${PROJECT_SOURCE_DIR}/tools/lab/registry/corpora.def)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${corpora_table})
  file(STRINGS ${corpora_table} corpus_rows REGEX "^VALBENCH_LAB_CORPUS\\(")
  set(LAB_CORPORA "")
  foreach(row IN LISTS corpus_rows)
    string(REGEX REPLACE "^VALBENCH_LAB_CORPUS\\(([a-z]+),.*" "\\1" name "${row}")
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" holds "${row}")
    string(APPEND LAB_CORPORA ".TP\n.B ${name}\n${holds}.\n")
  endforeach()
  valbench_man_page(valbench-lab.1 1 man)
endif()
if(WIN32)
  # Each ZIP says in its own README.txt what it holds and how a Windows user runs or links it,
  # and carries the license.
  foreach(readme windows-readme windows-dev-readme)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/${readme}.txt ${PROJECT_BINARY_DIR}/${readme}.txt
      @ONLY)
  endforeach()
  install(FILES ${PROJECT_BINARY_DIR}/windows-readme.txt DESTINATION . RENAME README.txt
    COMPONENT docs)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT license)
  install(FILES ${PROJECT_BINARY_DIR}/windows-dev-readme.txt DESTINATION . RENAME README.txt
    COMPONENT library)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT library)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${doc_dir} COMPONENT docs)
  # The .deb says the license in its copyright file instead (a second copy is one lintian calls
  # extra).
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${doc_dir} COMPONENT license)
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
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)
  if(VALBENCH_PYTHON)
    # The Python module's own package says the same in its own folder.
    install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/python3-valbench COMPONENT python_debian
      EXCLUDE_FROM_ALL)
  endif()
endif()

# ---- packages ----
set(CPACK_PACKAGE_NAME valbench)
set(CPACK_PACKAGE_VENDOR "the valbench developers")
set(CPACK_PACKAGE_CONTACT "${VALBENCH_MAINTAINER}")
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
  set(CPACK_COMPONENTS_ALL programs valconv docs license library)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  set(CPACK_COMPONENT_PROGRAMS_GROUP programs)
  set(CPACK_COMPONENT_VALCONV_GROUP programs)
  set(CPACK_COMPONENT_DOCS_GROUP programs)
  set(CPACK_COMPONENT_LICENSE_GROUP programs)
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
  # The license is in the copyright file of each package (component debian).
  set(CPACK_COMPONENTS_ALL programs valconv lab library man docs debian)
  foreach(component programs valconv lab library man docs debian)
    string(TOUPPER ${component} upper)
    set(CPACK_COMPONENT_${upper}_GROUP main)
  endforeach()
  set(CPACK_DEBIAN_MAIN_PACKAGE_NAME valbench)
  set(CPACK_DEBIAN_MAIN_FILE_NAME valbench_${PROJECT_VERSION}_amd64.deb)
  # Each package's description begins with its own synopsis: CPack puts a common summary before
  # every one unless none is set.
  set(CPACK_DEBIAN_MAIN_DESCRIPTION "${valbench_summary}\n${CPACK_PACKAGE_DESCRIPTION}")
  # valbench-lab --simulate runs its worker under valgrind's callgrind; nothing else needs it.
  set(CPACK_DEBIAN_MAIN_PACKAGE_SUGGESTS valgrind)
  if(VALBENCH_PYTHON)
    # The module is built for this one interpreter version (its file name says so).
    math(EXPR next_minor "${Python3_VERSION_MINOR} + 1")
    list(APPEND CPACK_COMPONENTS_ALL python python_debian)
    set(CPACK_COMPONENT_PYTHON_GROUP python)
    set(CPACK_COMPONENT_PYTHON_DEBIAN_GROUP python)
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
