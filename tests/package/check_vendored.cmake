# valbench vendored by a CMake user (vendor/CMakeLists.txt, both ways): configured with no build
# type and every package valbench's tools, tests and module would look for made unfindable,
# built whole, run; valbench's own objects compiled optimised all the same (its own target's
# flags), nothing of valbench's in the user's build or install but the library.
#   cmake -DPROJECT=<valbench's sources> -DWORK=... [-DTOOLCHAIN=... -DEMULATOR=wine]
#         -P check_vendored.cmake
file(REMOVE_RECURSE "${WORK}")
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

set(unfindable "")
foreach(package CLI11 FastFloat nlohmann_json fmt Boost double-conversion absl GTest pybind11
    Python3)
  list(APPEND unfindable -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON)
endforeach()
set(toolchain "")
if(TOOLCHAIN)
  set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
foreach(vendor subdirectory fetch)
  set(dir "${WORK}/${vendor}")
  run(${CMAKE_COMMAND} -S "${PROJECT}/tests/package/vendor" -B "${dir}" -DVENDOR=${vendor}
      -DVALBENCH_SOURCE=${PROJECT} -DCONSUMER_SOURCE=${PROJECT}/tests/package/consumer
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${unfindable} ${toolchain})
  run(${CMAKE_COMMAND} --build "${dir}")
  file(GLOB program "${dir}/consumer" "${dir}/consumer.exe")
  run(${EMULATOR} ${program})
  string(FIND "${last_output}" "1E33 is 406C C5371912364CE306" at)
  if(at LESS 0)
    message(FATAL_ERROR "the ${vendor} consumer printed: ${last_output}")
  endif()

  # The run-time's own files compiled optimised, though the user set no build type.
  file(READ "${dir}/compile_commands.json" commands)
  string(REGEX MATCH "\"command\": \"[^\"]* -O3 [^\"]*runtime/val\\.cpp\"" optimised "${commands}")
  if(NOT optimised)
    message(FATAL_ERROR "${vendor}: runtime/val.cpp is not compiled with -O3")
  endif()

  # Nothing but the library and its parts built, nothing installed.
  file(GLOB_RECURSE built "${dir}/valbench/*" "${dir}/_deps/*")
  foreach(file IN LISTS built)
    if(file MATCHES "/(valbench100|valbench1000|valconv|valbench-lab)(\\.exe)?$|\\.(gz|so)$")
      message(FATAL_ERROR "${vendor}: vendoring built ${file}")
    endif()
  endforeach()
  run(${CMAKE_COMMAND} --install "${dir}" --prefix "${dir}/prefix")
  if(EXISTS "${dir}/prefix")
    file(GLOB_RECURSE installed "${dir}/prefix/*")
    message(FATAL_ERROR "${vendor}: installing the user's project installed ${installed}")
  endif()
  message(STATUS "${vendor}: the library alone, optimised, nothing installed")
endforeach()
