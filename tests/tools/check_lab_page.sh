#!/bin/sh
# Opens the lab's HTML page in a real headless browser: it must load with no console error, and
# the DOM its script leaves must hold a row for every cell and the summary the script writes.
# The page promises to fetch nothing: its text names no address but the SVG namespace and no
# source or link outside itself, and the browser, with the network off, records no request.
# Both checks are first shown a page that fetches a stylesheet, and must see it.
#   check_lab_page.sh LAB WORK_DIR
set -eu
lab=$1
work=$2
mkdir -p "$work"
"$lab" --quick --processes 2 --subjects VAL,VALL,Vorn,fast_float,NumToText \
  --html "$work/page.html" >/dev/null

browser=$(command -v chromium-headless-shell || command -v chromium || true)
if [ -z "$browser" ]; then
  echo "no chromium-headless-shell: run tools/bootstrap.sh test"
  exit 1
fi
sandbox=""
[ "$(id -u)" -eq 0 ] && sandbox="--no-sandbox" # root only: a user keeps the sandbox
# render PAGE NAME: the DOM into NAME.dom, the console into NAME.console, every request the
# browser would have made into NAME.netlog (names that resolve nowhere, an unreachable proxy).
render() {
  "$browser" --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync $sandbox \
    --user-data-dir="$work/profile-$2" --enable-logging=stderr --v=0 \
    --host-resolver-rules="MAP * ~NOTFOUND" --proxy-server="127.0.0.1:9" \
    --log-net-log="$work/$2.netlog" \
    --dump-dom "file://$1" >"$work/$2.dom" 2>"$work/$2.console"
}
# static_fetches PAGE: prints what in its text would make a browser fetch something.
static_fetches() {
  grep -o '[a-zA-Z][a-zA-Z0-9+.-]*://[^"'"'"' )<>]*' "$1" | grep -vx 'http://www.w3.org/2000/svg'
  grep -oiE '[[:space:]<](src|href|srcset|poster|action|data|formaction)=("[^"]*"|'"'"'[^'"'"']*'"'"'|[^[:space:]>]*)' "$1" |
    grep -viE '=["'"'"']?(#|data:)|=(""|'"'"''"'"'|$)'
  grep -oiE 'url\([^)]*\)|@import|fetch\(|XMLHttpRequest|import\(|new WebSocket|sendBeacon' "$1" |
    grep -viE 'url\(["'"'"']?(#|data:)'
}
# browser_fetches NAME: the requests the browser recorded.
browser_fetches() {
  grep -o '"url":"[^"]*"' "$work/$1.netlog" | grep -v '"url":"\(file\|data\):'
}

sed 's|<head>|<head><link rel="stylesheet" href="https://example.com/page.css">|' \
  "$work/page.html" >"$work/fetching.html"
render "$work/fetching.html" fetching
if [ -z "$(static_fetches "$work/fetching.html" || true)" ] ||
  [ -z "$(browser_fetches fetching || true)" ]; then
  echo "the checks do not see a page that fetches a stylesheet"
  exit 1
fi
render "$work/page.html" page

status=0
fetched=$(static_fetches "$work/page.html" || true)
if [ -n "$fetched" ]; then
  echo "the page's text would fetch: $fetched"
  status=1
fi
fetched=$(browser_fetches page || true)
if [ -n "$fetched" ]; then
  echo "the browser asked the network for: $fetched"
  status=1
fi
if grep -E "CONSOLE|Uncaught|SyntaxError" "$work/page.console"; then
  echo "the page wrote to the console"
  status=1
fi
for cell in VAL/27959 VALL/27959 Vorn/27959 fast_float/27959 NumToText/27959; do
  if ! grep -q "<tr data-cell=\"$cell\">" "$work/page.dom"; then
    echo "no row for $cell in the rendered page"
    status=1
  fi
done
if ! grep -q '<p id="summary">5 cells, [0-9]* rounds' "$work/page.dom"; then
  echo "the page's script did not run:"
  grep 'id="summary"' "$work/page.dom" || true
  status=1
fi
exit $status
