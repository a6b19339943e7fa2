#!/bin/sh
# A report that cannot be written must not pass for a run that worked: to a full disk and to a
# closed pipe, the program says so once on standard error and exits with 74.
#   lost_report.sh PROGRAM WORK_DIR
set -u
program=$1
work=$2
mkdir -p "$work"
status=0

check() { # name, exit code, standard error file
  if [ "$2" != 74 ]; then
    echo "$1: exit code $2, expected 74"
    status=1
  fi
  lines=$(grep -c "cannot write the report to standard output" "$3")
  if [ "$lines" != 1 ]; then
    echo "$1: $lines lines about the lost report on standard error, expected 1:"
    cat "$3"
    status=1
  fi
}

"$program" >/dev/full 2>"$work/full.err"
check "full disk" $? "$work/full.err"

# The reader is gone long before the report is written, 3 seconds into the run.
{ "$program" 2>"$work/pipe.err"; echo $? >"$work/pipe.rc"; } | true
check "closed pipe" "$(cat "$work/pipe.rc")" "$work/pipe.err"

exit $status
