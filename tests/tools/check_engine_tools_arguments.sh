#!/bin/sh
# The checking tools as their user starts them: a count that is no whole number in range is
# refused with the usage line and exit 2 (it once ran as 0: "wrong 0" for no text, exit 0), and
# a small count runs and says what it checked.
#   check_engine_tools_arguments.sh ENGINE_CHECK CALLER_LOOP [EMULATOR]
check=$1
loop=$2
run=${3:-}
status=0
for tool in "$check" "$loop"; do
  name=$(basename "$tool" .exe)
  for argument in --help 0 -5 12x "" 99999999999999999999999; do
    $run "$tool" "$argument" >out 2>err
    code=$?
    if [ "$code" != 2 ] || ! tr -d '\r' <err | grep -q "^usage: $name "; then
      echo "$name \"$argument\": exit $code, expected 2 with its usage line"; cat err; status=1
    fi
  done
done
$run "$check" 3000 7 >out 2>err || { echo "engine check of 3000 texts failed"; cat out err; status=1; }
tr -d '\r' <out | grep -q "^portable texts 3000, .* wrong 0, flags raised 0$" ||
  { echo "engine check of 3000 texts did not say so:"; cat out; status=1; }
$run "$loop" 1 >out 2>err || { echo "caller loop of one trial failed"; cat err; status=1; }
exit $status
