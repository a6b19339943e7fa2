#!/bin/sh
# ab as its workers see it. Each build is the lab itself behind a script that first writes every
# step it is given to one log, so the log holds both builds' steps in the order ab gave them.
# In every visit of a round each cell is measured once on each side, the second right after the
# first, and the side that goes first alternates from cell to cell: neither build measures all
# of a visit's cells first, with the warmer cache or the quieter moment for every one of them.
#   check_ab_turns.sh WORK_DIR LAB
set -eu
work=$1
lab=$(realpath "$2")
rm -rf "$work"
mkdir -p "$work"
cd "$work"
for side in OLD NEW; do
  cat >"$side" <<EOF
#!/bin/sh
case " \$* " in
  *" --paced "*) ;;
  *) exec "$lab" "\$@" ;;
esac
while IFS= read -r line; do
  echo "$side \$line" >>"$work/steps.log"
  echo "\$line"
done | "$lab" "\$@"
EOF
  chmod +x "$side"
done
options="--time 0.3 --processes 2 --subjects VAL,VALL,Vorn,strtold"
cells=$("$lab" $options --print-plan | grep -c '')
if ! "$lab" ab ./OLD ./NEW $options >ab.out 2>&1; then
  echo "ab failed:"
  cat ab.out
  exit 1
fi
awk -v cells="$cells" '
  function fail(why) { print "step " NR " (" $0 "): " why; failed = 1; exit 1 }
  $2 == "round" { if (pending != "" || n != 0) fail("a round began inside a visit") }
  $2 == "end" {
    if (pending != "" || n != 0) fail("a round ended inside a visit")
    if ($1 == "OLD") rounds++
  }
  $2 == "cell" {
    if (pending == "") { pending = $1; cell = $3; next }
    if ($1 == pending) fail("the same side twice in a row")
    if ($3 != cell) fail("the other side measured another cell")
    if (n > 0 && first[n - 1] == pending) fail("the same side went first for two cells in a row")
    if (seen[cell]++) fail("a cell twice in one visit")
    first[n++] = pending
    pending = ""
    if (n == cells) { visits++; n = 0; split("", seen) }
  }
  END {
    if (failed) exit 1
    if (visits == 0 || rounds == 0) { print "no visit in the log"; exit 1 }
    print visits " visits of " cells " cells in " rounds " rounds, the first side alternating"
  }
' steps.log
