#!/bin/sh
# Every C++ file of the source tree as clang-format 14 writes it with the project's
# .clang-format. Tables that read better by hand are fenced with "// clang-format off" and
# "// clang-format on". `make format` rewrites the files in place. In a git checkout the files
# are the tracked ones; in an unpacked source tarball, every one under the tree but build/.
#   check_format.sh SOURCE_DIR
set -u
cd "$1" || exit 1
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files '*.cpp' '*.h')
else
  files=$(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print)
fi
# shellcheck disable=SC2086
clang-format-14 --dry-run --Werror $files
