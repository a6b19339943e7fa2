# Counts, under valgrind's callgrind, how often a valbench program really calls each conversion,
# and checks RepCount + RepCount * RepCount calls of each: no pass was merged or dropped by the
# optimizer.
#   cmake -DVALGRIND=... -DPROGRAM=... -DREP_COUNT=100 -DWORK_DIR=... -P count_calls.cmake
set(out_file "${WORK_DIR}/callgrind.out")
file(REMOVE "${out_file}")
execute_process(
  COMMAND "${VALGRIND}" --tool=callgrind --compress-strings=no --compress-pos=no
          "--callgrind-out-file=${out_file}" "${PROGRAM}"
  OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "callgrind run failed (${rc}):\n${err}")
endif()

file(STRINGS "${out_file}" lines REGEX "^(cfn=|calls=)")
math(EXPR expected "${REP_COUNT} + ${REP_COUNT} * ${REP_COUNT}")
foreach(name "valbench::VAL(valbench::TempStack&)" "valbench::VALL(valbench::DynString const&)"
    "valbench::Vorn(char const*)")
  set(total 0)
  set(take FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^cfn=(.*)$")
      set(take FALSE)
      if(CMAKE_MATCH_1 STREQUAL name)
        set(take TRUE)
      endif()
    elseif(take AND line MATCHES "^calls=([0-9]+)")
      math(EXPR total "${total} + ${CMAKE_MATCH_1}")
      set(take FALSE)
    endif()
  endforeach()
  if(NOT total EQUAL expected)
    message(FATAL_ERROR "${name}: ${total} calls, expected ${expected}")
  endif()
  message(STATUS "${name}: ${total} calls")
endforeach()
