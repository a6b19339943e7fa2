#!/bin/bash
# valbench-lab as a user runs it, where writing fails, with a text that is no UTF-8, with two
# runs writing one file, and with options a careful tool refuses. Each case: its exit code, and
# what standard error must say (or nothing).
#   check_lab_failures.sh WORK_DIR native|wine LAB...   (LAB may be "wine valbench-lab.exe")
set -u
work=$1
platform=$2
shift 2
lab=("$@")
lab[${#lab[@]}-1]=$(realpath "${lab[${#lab[@]}-1]}")
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
status=0
quick="--time 0.2 --processes 1"

# case NAME EXPECTED_CODE EXPECTED_ERROR SHELL_SNIPPET ($L is the lab, $E its executable, $Q a
# short run)
case_() {
  local name=$1 code=$2 error=$3 snippet=$4
  L="${lab[*]}" E="${lab[${#lab[@]}-1]}" Q="$quick" bash -c "$snippet" >out 2>err
  local got=$?
  if [ "$got" != "$code" ]; then
    echo "$name: exit code $got, expected $code"; cat err; status=1
  fi
  if [ -z "$error" ]; then
    if [ -s err ]; then echo "$name: unexpected standard error:"; cat err; status=1; fi
  elif [ "$(grep -c '' err)" != 1 ] || ! grep -q "^valbench-lab: $error" err; then
    echo "$name: standard error should be one line starting \"valbench-lab: $error\":"
    cat err; status=1
  fi
}

valid_json='import json, sys; [json.load(open(p, encoding="utf-8")) for p in sys.argv[1:]]'
valid_xml='import sys, xml.etree.ElementTree as E; [E.parse(p) for p in sys.argv[1:]]'

# Output that cannot be written is a failure.
case_ "table to a full disk" 74 "cannot write to standard output" '$L $Q >/dev/full'
# (The CSV's warnings go to standard error beside it: left out here.)
case_ "CSV to a full disk" 74 "cannot write to standard output" \
  '$L $Q --csv >/dev/full 2>"$W/csv.err"; code=$?; grep -v "^valbench-lab: warning: " "$W/csv.err" >&2; exit $code'
case_ "list to a full disk" 74 "cannot write to standard output" '$L --list >/dev/full'
case_ "version to a full disk" 74 "cannot write to standard output" '$L --version >/dev/full'
# A result file in a folder that is not there: found before the run, a usage error.
case_ "JSON into a missing folder" 2 "cannot write missing/r.json: there is no folder missing" \
  '$L $Q --json missing/r.json'
if [ "$platform" = native ]; then # a Windows program sees no devices at these paths
  case_ "JSON to a full disk" 74 "cannot write /dev/full" '$L $Q --json /dev/full'
  case_ "SVG to a full disk" 74 "cannot write /dev/full" '$L $Q --svg /dev/full'
fi

# A text that is no UTF-8: every output well-formed, the byte shown escaped. (Wine hands a
# Windows program its arguments through the code page, so there the byte arrives as another.)
export VALID_JSON="$valid_json" VALID_XML="$valid_xml"
case_ "a byte that is no UTF-8" 0 "" \
  '$L $Q --text $(printf "\377") --json u.json --svg u.svg --html u.html --csv >u.csv 2>u.err &&
   python3 -c "$VALID_JSON" u.json && python3 -c "$VALID_XML" u.svg'
if [ "$platform" = native ]; then
  case_ "the byte shown escaped" 0 "" \
    'grep -qF "\xFF" u.csv && grep -qF "\xFF" u.html && grep -qF "\\\\xFF" u.json'
fi

# Two runs writing one file at once leave one whole file, every time.
case_ "two runs, one JSON file" 0 "" \
  'for i in 1 2 3; do
     $L $Q --json race.json >/dev/null & $L $Q --json race.json >/dev/null; wait $! || exit 5
     python3 -c "$VALID_JSON" race.json || exit 6
   done
   ls | grep -v "^race.json$" | grep -q "race.json" && exit 7; exit 0'

# Options a careful tool refuses, or mends and says so.
: >empty.txt
case_ "a folder as corpus" 2 "corpus . is a folder" '$L $Q --corpus .'
case_ "an empty corpus file" 2 "corpus empty.txt holds no text" '$L $Q --corpus empty.txt'
case_ "an unknown baseline" 2 "unknown baseline nope" '$L $Q --baseline nope'
case_ "one path for two outputs" 2 "./a.json is given for two outputs" \
  '$L $Q --json a.json --svg ./a.json'
case_ "a subject named twice" 0 "VAL is named twice; timed once" \
  '$L $Q --subjects VAL,VAL,VALL >t && [ "$(grep -c "^VAL/" t)" = 1 ]'
# ab: the build against itself, briefly: a row per cell, both sides' runs written. Two builds that
# plan other cells, or a build that is not there, are refused before anything is measured.
case_ "ab of a build against itself" 0 "" \
  '$L ab "$E" "$E" --time 0.3 --processes 2 --subjects VAL,VALL --json-old old.json --json-new new.json &&
   grep -q "^VAL/27959 .*\(no change\|faster\|slower\)" out &&
   grep -q "^VALL/27959 .*\(no change\|faster\|slower\)" out &&
   python3 -c "$VALID_JSON" old.json new.json &&
   grep -q "\"run_type\": \"iteration\"" old.json'
case_ "ab of a build that is not there" 2 "cannot read the plan of nowhere" \
  '$L ab nowhere "$E" $Q'
if [ "$platform" = native ]; then # a script stands for another build, one with other cells
  printf '#!/bin/sh\nexec "%s" --corpus ints "$@"\n' "${lab[${#lab[@]}-1]}" >other-build
  chmod +x other-build
  case_ "ab of builds that plan other cells" 2 "./other-build plans other cells: cell 1 is VAL/ints there and VAL/27959 here" \
    '$L ab "$E" ./other-build $Q --subjects VAL'
fi
exit $status
