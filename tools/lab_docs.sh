#!/bin/sh
# The lab's figures in docs/, from runs of the code as it is now: the table of one default run
# (between the lab table markers of docs/lab.md), its bar chart docs/lab-native.svg,
# and the cost against length docs/lab-scaling.svg. Says which commit they came from.
#   tools/lab_docs.sh [BUILD_DIR]    (default build/native, with valbench-lab built in it)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/native}
lab=$build/tools/valbench-lab
[ -x "$lab" ] || { echo "no $lab: build it first (cmake --build --preset native --target valbench-lab)"; exit 1; }
commit=$(git -C "$root" rev-parse --short HEAD)
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no -- ':!docs')" ]; then
  commit="$commit with uncommitted changes"
fi
table=$(mktemp)
trap 'rm -f "$table"' EXIT
"$lab" --svg "$root/docs/lab-native.svg" >"$table"
"$lab" --scaling --time 30 --subjects VAL,VALL,Vorn,fast_float,from_chars\<double\>,strtod,empty-reader \
  --scaling-svg "$root/docs/lab-scaling.svg" >/dev/null
python3 - "$root/docs/lab.md" "$table" "$commit" "$(date -u +%Y-%m-%d)" <<'PY'
import sys
page, table, commit, day = sys.argv[1:]
text = open(page).read()
begin = "<!-- lab table: tools/lab_docs.sh writes what follows, up to the end marker -->\n"
end = "<!-- end of lab table -->\n"
head, rest = text.split(begin)
_, tail = rest.split(end)
block = ("```\n" + open(table).read() + "```\n\n(One default run of commit " + commit + ", " + day +
         ", on this project's build machine, a shared VM with no hardware counters; the charts"
         " below come from the same commit. `tools/lab_docs.sh` makes all three again.)\n")
open(page, "w").write(head + begin + block + end + tail)
PY
echo "docs/lab.md, docs/lab-native.svg and docs/lab-scaling.svg now show commit $commit"
