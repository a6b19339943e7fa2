# Makes the Windows ZIP and unpacks it into a scratch folder; checks what it holds.
#   cmake -DBUILD=... -DWORK=... -DVERSION=... -P make_zip.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND cpack --config CPackConfig.cmake WORKING_DIRECTORY "${BUILD}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "cpack failed:\n${out}\n${err}")
endif()
foreach(name valbench-${VERSION}-win32 valbench-${VERSION}-win32-dev)
  set(zip "${BUILD}/dist/${name}.zip")
  file(MAKE_DIRECTORY "${WORK}/${name}-unpacked")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${zip}"
    WORKING_DIRECTORY "${WORK}/${name}-unpacked" RESULT_VARIABLE rc)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "cannot unpack ${zip}")
  endif()
endforeach()
# Both hold one folder of that name: the programs' ZIP where the tests run them from, the
# developer's where the consumer is built against it.
file(RENAME "${WORK}/valbench-${VERSION}-win32-unpacked/valbench-${VERSION}-win32"
  "${WORK}/valbench-${VERSION}-win32")
foreach(file include/valbench/valbench.h include/valbench/version.h lib/libvalbench.a
    lib/cmake/valbench/valbench-config.cmake lib/pkgconfig/valbench.pc LICENSE README.txt)
  if(NOT EXISTS "${WORK}/valbench-${VERSION}-win32-dev-unpacked/valbench-${VERSION}-win32/${file}")
    message(FATAL_ERROR "the developer ZIP has no ${file}")
  endif()
endforeach()
foreach(file valbench100.exe valbench1000.exe valconv.exe README.txt LICENSE)
  if(NOT EXISTS "${WORK}/valbench-${VERSION}-win32/${file}")
    message(FATAL_ERROR "the ZIP has no ${file}")
  endif()
endforeach()
# Each README is the Windows one of its ZIP: no Linux command, no build folder.
foreach(readme valbench-${VERSION}-win32/README.txt
    valbench-${VERSION}-win32-dev-unpacked/valbench-${VERSION}-win32/README.txt)
  file(READ "${WORK}/${readme}" text)
  foreach(wrong "make run" "apt-get" "sudo" "build/" "@")
    string(FIND "${text}" "${wrong}" at)
    if(NOT at LESS 0)
      message(FATAL_ERROR "${readme} says ${wrong}")
    endif()
  endforeach()
endforeach()
file(READ "${WORK}/valbench-${VERSION}-win32-dev-unpacked/valbench-${VERSION}-win32/README.txt"
  text)
foreach(due "libgcc_s_dw2-1.dll" "libstdc++-6.dll" "-static-libgcc -static-libstdc++")
  string(FIND "${text}" "${due}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the developer ZIP's README.txt does not say ${due}")
  endif()
endforeach()
