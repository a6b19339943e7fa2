#!/bin/sh
# Opens the lab's HTML page in a real headless browser: it must load with no console error, and
# the DOM its script leaves must hold a row for every cell and the summary the script writes.
#   check_lab_page.sh LAB WORK_DIR
set -eu
lab=$1
work=$2
mkdir -p "$work"
"$lab" --time 0.3 --processes 2 --subjects VAL,VALL,Vorn,fast_float,NumToText \
  --html "$work/page.html" >/dev/null

browser=$(command -v chromium-headless-shell || command -v chromium || true)
if [ -z "$browser" ]; then
  echo "no chromium-headless-shell: run tools/bootstrap.sh test"
  exit 1
fi
sandbox=""
[ "$(id -u)" -eq 0 ] && sandbox="--no-sandbox" # root only: a user keeps the sandbox
"$browser" --headless --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync $sandbox \
  --user-data-dir="$work/profile" --enable-logging=stderr --v=0 \
  --dump-dom "file://$work/page.html" >"$work/dom.html" 2>"$work/console.log"

status=0
if grep -E "CONSOLE|Uncaught|SyntaxError" "$work/console.log"; then
  echo "the page wrote to the console"
  status=1
fi
for cell in VAL/27959 VALL/27959 Vorn/27959 fast_float/27959 NumToText/27959; do
  if ! grep -q "<tr data-cell=\"$cell\">" "$work/dom.html"; then
    echo "no row for $cell in the rendered page"
    status=1
  fi
done
if ! grep -q '<p id="summary">5 cells, [0-9]* rounds' "$work/dom.html"; then
  echo "the page's script did not run:"
  grep 'id="summary"' "$work/dom.html" || true
  status=1
fi
exit $status
