#!/bin/bash
# valconv as a user runs it, where reading or writing fails: a full disk, a closed descriptor,
# a directory as input, a line too long to hold. Each case: its exit code and the one line it
# must say on standard error (or none).
#   check_valconv_failures.sh WORK_DIR VALCONV...   (VALCONV may be "wine valconv.exe")
set -u
work=$1
shift
valconv=("$@")
mkdir -p "$work"
status=0

# case NAME EXPECTED_CODE EXPECTED_ERROR_START SHELL_SNIPPET ($V is valconv, $W the work folder)
case_() {
  local name=$1 code=$2 error=$3 snippet=$4
  V="${valconv[*]}" W="$work" bash -c "$snippet" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" != "$code" ]; then
    echo "$name: exit code $got, expected $code"; cat "$work/err"; status=1
  fi
  if [ -z "$error" ]; then
    if [ -s "$work/err" ]; then echo "$name: unexpected standard error:"; cat "$work/err"; status=1; fi
  elif [ "$(grep -c '' "$work/err")" != 1 ] || ! grep -q "^valconv: $error" "$work/err"; then
    echo "$name: standard error should be one line starting \"valconv: $error\":"
    cat "$work/err"; status=1
  fi
}

case_ "val to a full disk" 74 "cannot write the output" '$V val 1 >/dev/full'
case_ "help to a full disk" 74 "cannot write the output" '$V --help >/dev/full'
case_ "str to a full disk" 74 "cannot write the output" \
  '$V str 400D DA6E000000000000 >/dev/full'
case_ "batch to a full disk" 74 "cannot write the answers" \
  'yes "val 31" | head -100000 | $V --batch >/dev/full'
case_ "val to a closed descriptor" 74 "cannot write the output" '$V val 1 >&-'
# Two failures at once: the usage error (no TEXT, said first) and the output that cannot be
# written. The exit code is the output's. (Natively only: with nothing to write, a Windows
# program under Wine closes the missing handle without an error, so there is one failure.)
if [[ " ${valconv[*]} " != *" wine "* ]]; then
  ${valconv[*]} val >&- 2>"$work/err"
  got=$?
  if [ "$got" != 74 ] || ! grep -q "^valconv: cannot write the output" "$work/err"; then
    echo "usage error to a closed descriptor: exit code $got, expected 74 and the write failure said"
    cat "$work/err"; status=1
  fi
fi
case_ "batch from a directory" 74 "cannot read the input" '$V --batch </'
case_ "batch from a closed descriptor" 74 "cannot read the input" '$V --batch <&-'
# The answers before a read error stand: a pipe that ends well reads to its end.
case_ "batch of 100000 lines" 0 "" \
  'yes "val 31" | head -100000 | $V --batch | grep -c "^3FFF 8000000000000000$" | grep -qx 100000'
case_ "a line over 64 MiB, then one more" 1 "" \
  '{ printf "val "; head -c 67108864 /dev/zero | tr "\0" "3"; printf "\nvall 35\n"; } |
   $V --batch >"$W/long"; code=$?
   tr -d "\r" <"$W/long" | diff - <(printf "error: line too long\n5\n") || exit 9; exit $code'
exit $status
