#!/bin/bash
# valbench-lab --simulate for real, on a few cells: two runs count alike, compare and ab of a
# build against itself call nothing, and what the mode refuses. Needs valgrind; not for a
# sanitized build (valgrind cannot run one).
#   check_lab_simulated.sh WORK_DIR LAB
set -u
work=$1
lab=$(realpath "$2")
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
status=0
fail() { echo "$1"; status=1; }
cells="--subjects VAL,VALL,NumToText,strtod"

# Two runs of one build: every count the same.
for run in a b; do
  "$lab" --simulate $cells --json $run.json >$run.txt 2>$run.err || fail "run $run: exit $?"
  [ -s $run.err ] && { echo "run $run wrote to standard error:"; cat $run.err; status=1; }
done
grep -q "^inputs: \"27959\"; simulated: each cell's block counted once under callgrind-" a.txt ||
  fail "the table does not say the run is simulated"
grep -q "^cell  *sim cycles  *sim instr  *sim L1 miss  *sim LL miss  *sim mispred  *sim ratio  *order$" a.txt ||
  fail "the table's heading is not the simulated one"
python3 - a.json b.json <<'PY' || status=1
import json, sys
def counts(path):
    run = json.load(open(path))
    assert run["context"]["simulated"] is True, path
    return {b["name"]: {k: v for k, v in b.items() if k.startswith("simulated_block_")}
            for b in run["benchmarks"] if b["run_type"] == "iteration"}
a, b = counts(sys.argv[1]), counts(sys.argv[2])
cells = ["VAL/27959", "VALL/27959", "NumToText/27959", "strtod/27959"]
if sorted(a) != sorted(cells):
    sys.exit(f"counted {sorted(a)}, not {sorted(cells)}")
if any(a[c]["simulated_block_instructions"] == 0 for c in cells):
    sys.exit("a cell without instructions")
if a != b:
    sys.exit(f"two runs counted differently: {a} / {b}")
PY
"$lab" compare a.json b.json >compare.txt 2>&1 || fail "compare: exit $?"
[ "$(grep -c '  *0\.000 %  *0\.000 %  no change$' compare.txt)" = 4 ] ||
  { echo "compare of two runs of one build:"; cat compare.txt; status=1; }
# ab of a build against itself: nothing changed, nothing called.
"$lab" ab "$lab" "$lab" --simulate $cells --json-new new.json >ab.txt 2>&1 || fail "ab: exit $?"
[ "$(grep -c '  *0\.000 %  *0\.000 %  no change$' ab.txt)" = 4 ] ||
  { echo "ab --simulate of a build against itself:"; cat ab.txt; status=1; }
python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))["context"]["simulated"]' new.json ||
  fail "ab --simulate did not write the new side's simulated run"

# What the mode refuses: the timed run's options, and a worker outside the simulator.
"$lab" --simulate --time 1 >out 2>err
[ $? = 2 ] && grep -qx "valbench-lab: --time is for timed runs; --simulate counts each cell once, in one worker" err ||
  { echo "--simulate --time:"; cat err; status=1; }
"$lab" --simulate --worker 0 >out 2>err
[ $? = 2 ] && grep -qx "valbench-lab: a simulated worker runs under callgrind only" err ||
  { echo "a simulated worker run natively:"; cat err; status=1; }
exit $status
