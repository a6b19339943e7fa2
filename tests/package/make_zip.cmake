# Makes the Windows ZIP and unpacks it into a scratch folder; checks what it holds.
#   cmake -DBUILD=... -DWORK=... -DVERSION=... -P make_zip.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND cpack --config CPackConfig.cmake WORKING_DIRECTORY "${BUILD}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "cpack failed:\n${out}\n${err}")
endif()
set(zip "${BUILD}/dist/valbench-${VERSION}-win32.zip")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${zip}" WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE rc)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "cannot unpack ${zip}")
endif()
foreach(file valbench100.exe valbench1000.exe valconv.exe README.md LICENSE)
  if(NOT EXISTS "${WORK}/valbench-${VERSION}-win32/${file}")
    message(FATAL_ERROR "the ZIP has no ${file}")
  endif()
endforeach()
