# Test helpers shared by every test folder.
#
# Natively each GoogleTest case becomes its own ctest entry. In the Windows build a whole test
# binary is one entry, run under Wine: starting Wine once per case would cost seconds each.

set(VALBENCH_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix")
set(VALBENCH_TEST_ENV
    "WINEPREFIX=${VALBENCH_WINE_PREFIX}"
    "WINEDEBUG=-all"
    "WINEDLLOVERRIDES=mscoree,mshtml="
    "GTEST_COLOR=no")

set(VALBENCH_GUI_TEST_ENV
    "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-gui"
    "WINEDEBUG=-all"
    "WINEDLLOVERRIDES=mscoree,mshtml=")

# Applies the Wine environment and the prefix fixture to tests of the Windows build.
function(valbench_wine_test_properties)
  if(WIN32)
    set_tests_properties(${ARGN} PROPERTIES
      ENVIRONMENT "${VALBENCH_TEST_ENV}"
      FIXTURES_REQUIRED wine_prefix)
  endif()
endfunction()

# valbench_add_gtest(name SOURCES ... LIBS ...)
function(valbench_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} valbench_test_support)
  valbench_warnings(${name})
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name})
    valbench_wine_test_properties(${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

