# The Debian packages the tools and the tests build on, found as CMake packages.
#
# libvalbench and the two programs need none of them: `make run` configures with
# VALBENCH_TOOLS=OFF and needs the compiler and CMake only.

# A header-only package's include folder is /usr/include. The Windows build must not search it
# before mingw-w64's own headers (it would find glibc's <stdlib.h>), so there it is searched
# after every system folder instead: the package's headers are found, and nothing of glibc's that
# mingw-w64 has too.
function(valbench_headers_after_system target)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "")
  foreach(dir IN LISTS dirs)
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_COMPILE_OPTIONS "-idirafter${dir}")
  endforeach()
endfunction()

if(VALBENCH_TOOLS OR VALBENCH_FUZZ)
  if(WIN32)
    # fast_float's and {fmt}'s package files refuse a 32-bit build (they were written by a
    # 64-bit one); their headers serve it all the same, found by the modules in cmake/win32.
    # Debian keeps {fmt}'s and Boost's package files under the host's multiarch folder.
    list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/win32)
    list(APPEND CMAKE_PREFIX_PATH /usr/lib/x86_64-linux-gnu/cmake)
  endif()
  find_package(CLI11 CONFIG REQUIRED)
  find_package(FastFloat REQUIRED)
  find_package(nlohmann_json CONFIG REQUIRED)
  find_package(fmt REQUIRED)
  find_package(Boost CONFIG REQUIRED)
  foreach(target CLI11::CLI11 FastFloat::fast_float nlohmann_json::nlohmann_json
      fmt::fmt-header-only Boost::headers)
    valbench_headers_after_system(${target})
  endforeach()
  # The peers that come as compiled libraries exist in Debian for Linux only.
  if(NOT WIN32)
    find_package(double-conversion CONFIG REQUIRED)
    find_package(absl CONFIG REQUIRED)
  endif()
endif()
