# Installs this build into a fresh prefix and builds a small program outside the tree against
# it: through find_package, and (natively) through pkg-config under -std=c++17 with every
# warning an error, then a shared library of the user's with valbench linked in. The programs
# must print VAL's bits for "1E33" and exit 0. Natively it also checks what the archive defines
# (nothing outside namespace valbench) and, from a second build of the project with
# BUILD_SHARED_LIBS=ON, that libvalbench.so has a SONAME and exports the public API alone.
# It also builds the README's own example, its CMake lines and its program exactly as the README
# prints them, and checks that the program prints what the README's comment says.
# Against an unpacked Windows developer package (PACKAGE, with the plain tool chain of a user),
# each program is linked the ordinary way and runs with the compiler's DLLs DLLS beside it, as
# the package's README.txt says; and the consumer linked -static-libgcc -static-libstdc++ runs
# with none.
#   cmake -DBUILD=... -DSOURCE=... -DWORK=... -DREADME=... -DVERSION=... [-DTOOLCHAIN=...
#         -DEMULATOR=wine] [-DPACKAGE=<an unpacked developer package> "-DDLLS=a.dll b.dll"]
#         [-DCXX=g++ -DPROJECT=<source tree> -DLIBDIR=<the library's folder in the prefix>]
#         -P check_consumer.cmake
file(REMOVE_RECURSE "${WORK}")
separate_arguments(DLLS UNIX_COMMAND "${DLLS}")
set(prefix "${WORK}/prefix")
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
function(expect text what)
  string(FIND "${last_output}" "${text}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${what} printed: ${last_output}")
  endif()
  message(STATUS "${what}: ${last_output}")
endfunction()

# Configures and builds the project in `source` into `dir` against the library in `lib_prefix`,
# with the cross tool chain when there is one.
# Further arguments go to the configure.
function(build_against lib_prefix source dir)
  set(toolchain "")
  if(TOOLCHAIN)
    set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
  endif()
  run(${CMAKE_COMMAND} -S "${source}" -B "${dir}" -DCMAKE_PREFIX_PATH=${lib_prefix}
      -DCMAKE_BUILD_TYPE=Release ${toolchain} ${ARGN})
  run(${CMAKE_COMMAND} --build "${dir}")
  # The compiler's DLLs beside the programs, copied from where that compiler keeps them.
  foreach(dll IN LISTS DLLS)
    file(GLOB compiler_file "${dir}/CMakeFiles/*/CMakeCXXCompiler.cmake")
    file(READ "${compiler_file}" compiler)
    string(REGEX MATCH "set\\(CMAKE_CXX_COMPILER \"([^\"]*)\"" _ "${compiler}")
    run("${CMAKE_MATCH_1}" -print-file-name=${dll})
    string(STRIP "${last_output}" path)
    file(COPY "${path}" DESTINATION "${dir}")
  endforeach()
endfunction()

# Builds the consumer against the library installed in `lib_prefix` and runs its programs.
function(build_consumer lib_prefix dir)
  build_against("${lib_prefix}" "${SOURCE}" "${dir}")
  file(GLOB program "${dir}/consumer" "${dir}/consumer.exe")
  run(${EMULATOR} ${program})
  expect("valbench ${VERSION}: 1E33 is 406C C5371912364CE306" "find_package consumer")
  expect("1.5 reads as 1.5, the user's names give 7" "find_package consumer")
  if(NOT TOOLCHAIN)
    run("${dir}/consumer_of_shared")
    expect("through the user's shared library: 27959" "user's shared library")
  endif()
  set(last_output "${last_output}" PARENT_SCOPE)
endfunction()

# The library from an unpacked package (PACKAGE: its folder), or installed from the build.
if(PACKAGE)
  set(prefix "${PACKAGE}")
else()
  run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" --component library)
endif()
build_consumer("${prefix}" "${WORK}/cmake")
if(DLLS)
  set(dlls "${DLLS}")
  set(DLLS "")
  build_against("${prefix}" "${SOURCE}" "${WORK}/static"
    "-DCMAKE_EXE_LINKER_FLAGS=-static-libgcc -static-libstdc++")
  run(${EMULATOR} "${WORK}/static/consumer.exe")
  expect("valbench ${VERSION}: 1E33 is 406C C5371912364CE306" "the consumer linked static")
  set(DLLS "${dlls}")
endif()

# The README's example as it stands: the first ```cmake and ```cpp blocks of "Use it as a
# library", around nothing but the lines any project has.
file(READ "${README}" readme)
string(FIND "${readme}" "## Use it as a library" at)
string(SUBSTRING "${readme}" ${at} -1 readme)
foreach(language cmake cpp)
  string(REGEX MATCH "```${language}\n([^`]*)```" block "${readme}")
  if(NOT block)
    message(FATAL_ERROR "the README's library section has no ${language} block")
  endif()
  set(${language}_block "${CMAKE_MATCH_1}")
endforeach()
set(example "${WORK}/readme-example")
file(WRITE "${example}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)\n"
  "project(readme_example LANGUAGES CXX)\nadd_executable(your_program main.cpp)\n${cmake_block}")
file(WRITE "${example}/main.cpp" "${cpp_block}")
string(REGEX MATCH "// ([0-9A-F]+ [0-9A-F]+)" comment "${cpp_block}")
build_against("${prefix}" "${example}" "${example}/build")
file(GLOB program "${example}/build/your_program" "${example}/build/your_program.exe")
run(${EMULATOR} ${program})
expect("${CMAKE_MATCH_1}" "the README's example")

# The example of valbench(3), as the page prints it (roff's "\e" is a backslash): it builds
# against the package and prints what its comments say.
file(READ "${BUILD}/man/valbench.3" page)
string(REGEX MATCH "\\.SH EXAMPLE\n\\.nf\n(.*)\n\\.fi" block "${page}")
if(NOT block)
  message(FATAL_ERROR "valbench(3) has no example")
endif()
string(REPLACE "\\e" "\\" program_text "${CMAKE_MATCH_1}")
file(WRITE "${example}/main.cpp" "${program_text}\n")
run(${CMAKE_COMMAND} --build "${example}/build")
run(${EMULATOR} ${program})
expect("406C C5371912364CE306" "valbench(3)'s example")
expect(" 27959" "valbench(3)'s example")

if(CXX)
  set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
  run(pkg-config --cflags --libs valbench)
  separate_arguments(flags UNIX_COMMAND "${last_output}")
  run(${CXX} -std=c++17 -Wall -Wextra -Wpedantic -Werror "${SOURCE}/main.cpp"
      "${SOURCE}/names.cpp" -o "${WORK}/pkg-consumer" ${flags})
  run("${WORK}/pkg-consumer")
  expect("406C C5371912364CE306" "pkg-config consumer")

  # Every name the archive defines for the linker is the library's own or the standard library's.
  run(nm -C -g --defined-only "${prefix}/${LIBDIR}/libvalbench.a")
  string(REPLACE "\n" ";" lines "${last_output}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ [A-Za-z] (.*)$")
      set(name "${CMAKE_MATCH_1}")
      if(NOT name MATCHES "^(valbench::|std::|DW\\.ref\\.__gxx_personality_v0$)")
        message(FATAL_ERROR "libvalbench.a defines ${name}, outside namespace valbench")
      endif()
      # The tests' fault hooks stay in the build tree: no user's program can arm a failure.
      if(name MATCHES "(Arm[A-Za-z]*Failure|TextStorageCounters|WatchTextStorage|Take[A-Za-z]*Failure)")
        message(FATAL_ERROR "libvalbench.a carries the test hook ${name}")
      endif()
    endif()
  endforeach()
endif()

if(PROJECT)
  # The shared build: the library alone, installed, with its SONAME and its exports checked.
  set(shared "${WORK}/shared")
  run(${CMAKE_COMMAND} -S "${PROJECT}" -B "${shared}/build" -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_CXX_COMPILER=${CXX} -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF
      -DVALBENCH_TOOLS=OFF)
  run(${CMAKE_COMMAND} --build "${shared}/build" --target valbench)
  run(${CMAKE_COMMAND} --install "${shared}/build" --prefix "${shared}/prefix"
      --component library)
  file(GLOB so "${shared}/prefix/${LIBDIR}/libvalbench.so.${VERSION}")
  if(NOT so)
    message(FATAL_ERROR "no libvalbench.so.${VERSION} in ${shared}/prefix/${LIBDIR}")
  endif()
  run(objdump -p "${so}")
  expect("SONAME               libvalbench.so.1" "objdump -p")
  run(nm -C -D --defined-only "${so}")
  string(REPLACE "\n" ";" lines "${last_output}")
  set(exported "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+ [A-Za-z] ([^(]*)")
      list(APPEND exported "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(SORT exported)
  set(api "valbench::from_bits;valbench::num_to_text[abi:cxx11];valbench::to_bits;valbench::val;valbench::val64;valbench::val_many;valbench::val_records;valbench::valf;valbench::vall;valbench::version;valbench::vorn")
  if(NOT exported STREQUAL api)
    message(FATAL_ERROR "libvalbench.so exports ${exported}, not the API alone (${api})")
  endif()
  set(ENV{LD_LIBRARY_PATH} "${shared}/prefix/${LIBDIR}")
  build_consumer("${shared}/prefix" "${shared}/consumer")
endif()
