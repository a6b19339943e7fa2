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
quick="--quick --processes 1"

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
# (The CSV's warnings go to standard error beside it: left out here. The file is this run's own:
# the native and the Windows runs of this script go at once under ctest -j, and one shared file
# interleaved their warnings.)
case_ "CSV to a full disk" 74 "cannot write to standard output" \
  '$L $Q --csv >/dev/full 2>csv.err; code=$?; grep -v "^valbench-lab: warning: " csv.err >&2; exit $code'
case_ "list to a full disk" 74 "cannot write to standard output" '$L --list >/dev/full'
case_ "version to a full disk" 74 "cannot write to standard output" '$L --version >/dev/full'
# A result file in a folder that is not there: found before the run, a usage error.
case_ "JSON into a missing folder" 2 "cannot write missing/r.json: there is no folder missing" \
  '$L $Q --json missing/r.json'
if [ "$platform" = native ]; then # a Windows program sees no devices at these paths
  case_ "JSON to a full disk" 74 "cannot write /dev/full" '$L $Q --json /dev/full'
  case_ "SVG to a full disk" 74 "cannot write /dev/full" '$L $Q --svg /dev/full'
fi

# A name that is no UTF-8: every output well-formed, the byte shown escaped. A text with such a
# byte is of no kind, and refused with the byte escaped. (Wine hands a Windows program its
# arguments through the code page, so there the byte arrives as another.)
export VALID_JSON="$valid_json" VALID_XML="$valid_xml"
case_ "a text that is no UTF-8" 2 "--text \"" '$L $Q --text $(printf "\377")'
if [ "$platform" = native ]; then
  mkdir names && printf '1.5\n' >"names/$(printf "\377").txt"
  case_ "a corpus name that is no UTF-8" 0 "" \
    '$L $Q --subjects VAL --corpus names/$(printf "\377").txt --json u.json --svg u.svg --html u.html --csv >u.csv 2>u.err &&
     python3 -c "$VALID_JSON" u.json && python3 -c "$VALID_XML" u.svg'
  case_ "the byte shown escaped" 0 "" \
    'grep -qF "names/\xFF.txt" u.html && grep -qF "names/\\\\xFF.txt" u.json'
  case_ "the byte of a text shown escaped" 2 "--text \"\\\\xFF\" is of no kind" '$L $Q --text $(printf "\377")'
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

# What a run reads: every line a subject reads is timed, or the run is refused with the line's
# number before anything is measured. Blank lines and the last line's end are no texts; blanks
# around a text stay in it, and each subject's check judges what it made of them.
printf '1.5\n2.5\n\n' >trailing-empty.txt
printf ' 2.5\n-1.25\n' >leading-blank.txt
printf '2.5 \r\n-1.25\r\n' >trailing-blank.txt
printf '\n \n\t\n' >only-blanks.txt
printf '1.5\n\n1,5\n2.5\n' >comma.txt
head -c 1048577 /dev/zero | tr '\0' 7 | sed '1s/^/1\n/' >long-line.txt
seq 1 20000 >twenty-thousand.txt
some="--subjects VAL,from_chars<double>"
export S="$some"
case_ "a corpus ending in an empty line" 0 "" \
  '$L $Q $S --corpus trailing-empty.txt && grep -q "^VAL/file " out &&
   grep -q "^from_chars<double>/file " out'
case_ "blanks before a text" 1 "" \
  '$L $Q $S --corpus leading-blank.txt; code=$?; grep -q "^VAL/file " out &&
   grep -q "^WRONG from_chars<double>/file on \" 2.5\"" out && exit $code'
case_ "blanks after a text, CRLF lines" 0 "" \
  '$L $Q $S --corpus trailing-blank.txt && grep -q "^VAL/file " out'
case_ "a corpus of blank lines" 2 "corpus only-blanks.txt holds no text" \
  '$L $Q --corpus only-blanks.txt'
case_ "a line of no kind" 2 "corpus comma.txt line 3: \"1,5\" is of no kind the lab can check; a text must be an integer" \
  '$L $Q --corpus comma.txt'
case_ "a line too long" 2 "corpus long-line.txt line 2 is longer than 1048576 bytes" \
  '$L $Q --corpus long-line.txt'
case_ "a corpus larger than its sample" 0 "" \
  '$L $Q --subjects VALL --corpus twenty-thousand.txt &&
   grep -q "^inputs: twenty-thousand.txt (a sample of 16384 of its 20000 texts, drawn with the seed);" out &&
   grep -q "^VALL/file " out'
case_ "an unknown corpus" 2 "corpus decimal is no file, nor a built-in corpus (ints, decimals, radix, coordinates, money)" \
  '$L $Q --corpus decimal'
case_ "a text with blanks before it" 1 "" \
  '$L $Q $S --text " 2.5"; code=$?; grep -q "^VAL/ 2.5 " out && exit $code'
case_ "subjects that read none of it" 2 "no subject asked for reads \"&H1\"" \
  '$L $Q --text "&H1" --subjects VALL,Vorn'
case_ "a text of no kind" 2 "--text \"abc\" is of no kind the lab can check" '$L $Q --text abc'
case_ "an empty text" 2 "--text \"\" is of no kind the lab can check" '$L $Q --text ""'
case_ "a decimal comma" 2 "--text \"1,5\" is of no kind the lab can check" '$L $Q --text 1,5'
case_ "one path for two outputs" 2 "./a.json is given for two outputs" \
  '$L $Q --json a.json --svg ./a.json'
# Time as asked: a run that will go well beyond its --time says so before it starts.
case_ "a run beyond its time" 0 "warning: this run will take about " \
  '$L --time 0.05 --processes 1 --scaling --subjects VAL'
case_ "a subject named twice" 0 "VAL is named twice; timed once" \
  '$L $Q --subjects VAL,VAL,VALL >t && [ "$(grep -c "^VAL/" t)" = 1 ]'
# The simulated mode needs valgrind: where there is none, or cannot be (the Windows build), it
# says so before anything is planned.
if [ "$platform" = native ]; then
  case_ "--simulate without valgrind" 2 \
    "--simulate is not available: there is no valgrind on the PATH (Debian's package valgrind)" \
    'PATH=/nowhere $L --simulate'
else
  case_ "--simulate on Windows" 2 \
    "--simulate is not available: Valgrind runs on Linux only, and this is the Windows build" \
    '$L --simulate'
  case_ "ab --simulate on Windows" 2 \
    "--simulate is not available: Valgrind runs on Linux only, and this is the Windows build" \
    '$L ab "$E" "$E" --simulate'
fi
# compare on saved runs no measurement gives: one line and exit 2, at once (each case has a time
# limit: such files once hung the U test at full speed, and a FIFO blocked the open forever).
saved='import json, sys
ticks = float(sys.argv[2])
rounds = [{"run_name": "VAL/27959", "run_type": "iteration", "worker": w, "ticks": ticks}
          for w in range(3)]
open(sys.argv[1], "w").write(json.dumps({"context": {}, "benchmarks": rounds}))'
python3 -c "$saved" good.json 12.5
for ticks in 0 -12.5 1e308 nan inf; do python3 -c "$saved" "t$ticks.json" "$ticks"; done
no_reading="a round of VAL/27959 has"
case_ "compare with ticks 0" 2 "t0.json: $no_reading 0 ticks" 'timeout 60 $L compare good.json t0.json'
case_ "compare with ticks -12.5" 2 "t-12.5.json: $no_reading -12.5 ticks" \
  'timeout 60 $L compare good.json t-12.5.json'
case_ "compare with ticks 1e308" 2 "t1e308.json: $no_reading 1e+308 ticks" \
  'timeout 60 $L compare t1e308.json good.json'
case_ "compare with ticks NaN" 2 "tnan.json is not JSON" 'timeout 60 $L compare good.json tnan.json'
case_ "compare with ticks Infinity" 2 "tinf.json is not JSON" \
  'timeout 60 $L compare good.json tinf.json'
if [ "$platform" = native ]; then # a Windows program sees no FIFO
  mkfifo fifo.json
  case_ "compare with a FIFO" 2 "fifo.json is not a regular file" \
    'timeout 60 $L compare good.json fifo.json'
fi

# A command line a user mistyped, said in words: the option meant, the range a number must be in.
case_ "an unknown option" 2 "unknown option --tim (did you mean --time?)" '$L --tim 1'
case_ "the version's letter in lower case" 2 "unknown option -v (did you mean -V?)" '$L -v'
case_ "an option like none" 2 "unknown option --frobnicate (see --help)" '$L --frobnicate'
case_ "a time that is no number" 2 "--time: a number from 0.05 to 3600, not abc" '$L --time abc'
case_ "a time beyond the range" 2 "--time: a number from 0.05 to 3600, not 4000" '$L --time 4000'
case_ "processes that are no whole number" 2 "--processes: a whole number from 1 to 100, not 2.5" \
  '$L --processes 2.5'
case_ "-V, the version" 0 "" '[ "$($L -V)" = "$($L --version)" ] && $L -V | grep -q "^valbench-lab "'
# ab: the build against itself, briefly: a row per cell, both sides' runs written. Two builds that
# plan other cells, or a build that is not there, are refused before anything is measured.
case_ "ab of a build against itself" 0 "" \
  '$L ab "$E" "$E" --time 0.3 --processes 2 --subjects VAL,VALL --json-old old.json --json-new new.json &&
   grep -q "^VAL/27959 .*\(no change\|faster\|slower\)" out &&
   grep -q "^VALL/27959 .*\(no change\|faster\|slower\)" out &&
   python3 -c "$VALID_JSON" old.json new.json &&
   grep -q "\"run_type\": \"iteration\"" old.json'
case_ "ab of a build that is not there" 2 "cannot run nowhere" \
  '$L ab nowhere "$E" $Q'
# A worker takes the time the parent left the workers, not --time's share: left none (the parent
# took it reading a large file), it runs its fewest rounds, two.
case_ "a worker left no time" 0 "" \
  '$L --subjects VAL --time 20 --worker 0 --worker-time 0.001 | tr -d "\r" >w.out &&
   [ "$(grep -c "\"type\":\"round\"" w.out)" = 2 ]'
# ab's paced worker takes the steps of its protocol and nothing else: one answer a step, and a
# step out of place (a cell before its round or after its end, a cell the plan has not, round 0,
# another word) ends it with one line and exit 2.
paced="--subjects VAL,VALL --worker 0 --paced"
case_ "a paced worker's round" 0 "" \
  'printf "round 1\ncell 0\ncell 1\ncell 0\nend\n" | $L '"$paced"' >paced.out &&
   tr -d "\r" <paced.out >paced.txt &&
   [ "$(sed -n "2,6p" paced.txt | tr "\n" " ")" = "ready begun measured measured measured " ] &&
   sed -n 7p paced.txt | grep -q "\"type\":\"round\"" && [ "$(grep -c "" paced.txt)" = 7 ]'
for steps in "cell 0" "round 1\ncell 2" "round 0" "end" "round 1\nend\ncell 0" "measure"; do
  last=$(printf "$steps" | tail -n 1)
  case_ "a paced worker given: $steps" 2 "worker 0: no step of the protocol: $last" \
    'printf "'"$steps"'\n" | $L '"$paced"
done
# A plain run's worker that stalls: --paced, passed on to the workers as every option is, makes
# each wait for steps no one sends. The run stops it, names it and exits 3 rather than wait.
case_ "a run whose worker stalls" 3 "worker 0 failed (said nothing for 2 s: stopped)" \
  'timeout 120 $L --paced --subjects VAL $Q --silence 2'
if [ "$platform" = native ]; then # a script stands for another build, one with other cells
  printf '#!/bin/sh\n' >silent && printf '#!/bin/sh\necho "other 1.0"\n' >other-program
  chmod +x silent other-program
  case_ "ab of a program that is no lab" 2 \
    "./silent is not a valbench-lab executable (its --version says nothing)" \
    '$L ab ./silent ./silent $Q'
  case_ "ab of another program" 2 \
    "./other-program is not a valbench-lab executable (its --version says \"other 1.0\")" \
    '$L ab "$E" ./other-program $Q' 
  printf '#!/bin/sh\nexec "%s" --corpus ints "$@"\n' "${lab[${#lab[@]}-1]}" >other-build
  chmod +x other-build
  case_ "ab of builds that plan other cells" 2 "./other-build plans other cells: cell 1 is VAL/ints there and VAL/27959 here" \
    '$L ab "$E" ./other-build $Q --subjects VAL'
  # Stand-ins for a build whose worker stalls, or writes bytes that are no protocol line (a
  # terminal's escapes among them): ab stops it, names it, exits 3, and shows the bytes escaped.
  # Each says its version and plans as the real build does.
  plan_as_real='case " $* " in *" --print-plan "* | *" --version "*) exec "'"${lab[${#lab[@]}-1]}"'" "$@";; esac'
  printf '#!/bin/sh\n%s\nexec sleep 300\n' "$plan_as_real" >stalled-build
  printf '#!/bin/sh\n%s\nprintf "\\033]0;oops\\007\\n"\nexec sleep 300\n' "$plan_as_real" >garbage-build
  chmod +x stalled-build garbage-build
  # A build that hangs when asked its version: ab stops it rather than wait.
  printf '#!/bin/sh\nexec sleep 300\n' >mute-build && chmod +x mute-build
  case_ "ab of a build that says nothing" 3 \
    "cannot run ./mute-build (said nothing for 2 s: stopped)" \
    'timeout 120 $L ab "$E" ./mute-build $Q --silence 2'
  case_ "ab with a worker that stalls" 3 \
    "worker 0 of NEW (./stalled-build) failed: said nothing for 2 s: stopped" \
    'timeout 120 $L ab "$E" ./stalled-build --time 0.3 --processes 2 --subjects VAL --silence 2'
  case_ "ab with a worker that writes escapes" 3 \
    "worker 0 of NEW (./garbage-build) failed: not a worker line: .x1B]0;oops.x07$" \
    'timeout 120 $L ab "$E" ./garbage-build --time 0.3 --processes 2 --subjects VAL --silence 2'
fi
exit $status
