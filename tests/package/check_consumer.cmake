# Installs this build into a fresh prefix and builds a small program outside the tree against
# it: through find_package, and (natively) through pkg-config. The program must print VAL's
# bits for "1E33" and exit 0.
#   cmake -DBUILD=... -DSOURCE=... -DWORK=... [-DTOOLCHAIN=... -DEMULATOR=wine] [-DCXX=g++]
#         -P check_consumer.cmake
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "${ARGN}\nexit ${rc}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" --component library)

set(toolchain "")
if(TOOLCHAIN)
  set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
run(${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}/cmake" -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_BUILD_TYPE=Release ${toolchain})
run(${CMAKE_COMMAND} --build "${WORK}/cmake")
file(GLOB program "${WORK}/cmake/consumer" "${WORK}/cmake/consumer.exe")
run(${EMULATOR} ${program})
string(FIND "${last_output}" "valbench 1.0.0: 1E33 is 406C C5371912364CE306" at)
if(at LESS 0)
  message(FATAL_ERROR "find_package consumer printed: ${last_output}")
endif()
message(STATUS "find_package: ${last_output}")

if(CXX)
  set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
  run(pkg-config --cflags --libs valbench)
  separate_arguments(flags UNIX_COMMAND "${last_output}")
  run(${CXX} -std=c++20 "${SOURCE}/main.cpp" -o "${WORK}/pkg-consumer" ${flags})
  run("${WORK}/pkg-consumer")
  string(FIND "${last_output}" "406C C5371912364CE306" at)
  if(at LESS 0)
    message(FATAL_ERROR "pkg-config consumer printed: ${last_output}")
  endif()
  message(STATUS "pkg-config: ${last_output}")
endif()
