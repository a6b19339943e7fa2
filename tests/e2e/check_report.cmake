# Runs a valbench program (or the box reader around it) and checks what its box showed:
# the caption "Brantic" on its own line, then exactly six report lines, each followed by
# CR LF CR LF, with the value 27959 on every line, and exit code 0. With STDERR set, standard
# error must be exactly that text (a regular expression).
#   cmake -DNAME=test-name -DCOMMAND="prog args" [-DSTDERR=regex] -P check_report.cmake
separate_arguments(command_list NATIVE_COMMAND "${COMMAND}")
set(out_file "${CMAKE_CURRENT_BINARY_DIR}/${NAME}-report.txt")
# To a file: an output variable would fold the report's CR LF pairs into LF.
execute_process(COMMAND ${command_list}
  OUTPUT_FILE "${out_file}"
  ERROR_VARIABLE err
  RESULT_VARIABLE rc
  TIMEOUT 600)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "exit code ${rc}, expected 0\n${err}")
endif()

# CMake's text reading drops CR bytes, so read the bytes as hex and spell CR and LF out.
file(READ "${out_file}" hex HEX)
string(LENGTH "${hex}" hex_length)
set(out "")
set(i 0)
while(i LESS hex_length)
  string(SUBSTRING "${hex}" ${i} 2 byte)
  if(byte STREQUAL "0d")
    string(APPEND out "<CR>")
  elseif(byte STREQUAL "0a")
    string(APPEND out "<LF>")
  else()
    math(EXPR code "0x${byte}")
    string(ASCII ${code} char)
    string(APPEND out "${char}")
  endif()
  math(EXPR i "${i} + 2")
endwhile()

set(n "( |-)[0-9]+")
set(end "<CR><LF><CR><LF>")
set(shape "^Brantic<LF>"
  "VAL = 27959,   Clks=${n}${end}"
  "VALL = 27959,  Clks=${n}${end}"
  "Vorn = 27959,  Clks=${n}${end}"
  "VAL = 27959,  CounterCycles=${n}${end}"
  "VALL = 27959,  CounterCycles=${n}${end}"
  "VORN = 27959,  CounterCycles=${n}${end}$")
string(CONCAT shape ${shape})
if(NOT out MATCHES "${shape}")
  message(FATAL_ERROR "the report does not have the expected shape:\n${out}")
endif()
if(DEFINED STDERR AND NOT err MATCHES "^${STDERR}$")
  message(FATAL_ERROR "standard error is not as expected:\n${err}")
endif()
message(STATUS "report:\n${out}")
