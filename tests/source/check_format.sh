#!/bin/sh
# Every tracked C++ file as clang-format 14 writes it with the project's .clang-format. Tables
# that read better by hand are fenced with "// clang-format off" and "// clang-format on".
# `make format` rewrites the files in place.
#   check_format.sh SOURCE_DIR
set -u
cd "$1" || exit 1
files=$(git ls-files '*.cpp' '*.h') || { echo "not a git checkout: cannot list the tracked files"; exit 1; }
# shellcheck disable=SC2086
clang-format-14 --dry-run --Werror $files
