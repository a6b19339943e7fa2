# Runs the real valconv --batch on a case file and compares its output byte for byte.
#   cmake "-DCOMMAND=valconv --batch" -DINPUT=... -DEXPECTED=... -DOUTPUT=... -DEXIT_CODE=1 -P
separate_arguments(command_list NATIVE_COMMAND "${COMMAND}")
execute_process(COMMAND ${command_list}
  INPUT_FILE "${INPUT}" OUTPUT_FILE "${OUTPUT}" ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc STREQUAL "${EXIT_CODE}")
  message(FATAL_ERROR "exit code ${rc}, expected ${EXIT_CODE}\n${err}")
endif()
# Compare as hex: CMake's text reading would hide CR bytes.
file(READ "${OUTPUT}" got HEX)
file(READ "${EXPECTED}" want HEX)
if(NOT got STREQUAL want)
  file(READ "${OUTPUT}" text)
  message(FATAL_ERROR "output differs from ${EXPECTED}:\n${text}")
endif()
