#!/bin/sh
# Every man page as man renders it: no warning from groff (with every warning on, at a width of
# 80), and no alternating-font macro (.BR, .IR, ...) that glues a sentence to what follows a
# punctuation argument ('.BR "valconv --batch < FILE" . A line ...' renders "FILE.Aline").
#   check_man_pages.sh MAN_BUILD_DIR MAN_SOURCE_DIR WORK_DIR
set -eu
built=$(cd "$1" && pwd)
sources=$(cd "$2" && pwd)
work=$3
rm -rf "$work"
status=0
# man resolves ".so man1/valbench100.1" from the root of a man tree.
for page in "$built"/*.[0-9]; do
  name=$(basename "$page")
  mkdir -p "$work/man${name##*.}"
  cp "$page" "$work/man${name##*.}/$name"
done
cd "$work"
for page in man*/*; do
  said=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l -E UTF-8 "$page" 2>&1 >/dev/null) || {
    echo "man cannot render $page: $said"
    status=1
    continue
  }
  [ -z "$said" ] || { echo "man --warnings on $page:"; echo "$said"; status=1; }
done
glued=$(grep -n -E '^\.(BR|RB|IR|RI|BI|IB) .* [.,;:] +[^ ]' "$sources"/*.in || true)
if [ -n "$glued" ]; then
  echo "an alternating-font macro glues the words after a punctuation argument:"
  echo "$glued"
  status=1
fi
exit $status
