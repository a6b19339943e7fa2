#!/bin/sh
# The module as a user gets it from cmake --install: into a fresh prefix, imported from there by
# the interpreter it was built for, with no help from the build folder.
#   check_installed.sh BUILD_DIR WORK_DIR PYTHON MODULE_DIR (relative to the prefix)
set -eu
build=$1
work=$2
python=$3
module_dir=$4
rm -rf "$work"
cmake --install "$build" --prefix "$work/prefix" --component python >"$work.log" 2>&1 || {
  cat "$work.log"
  exit 1
}
cd "$work"
out=$(PYTHONPATH="$work/prefix/$module_dir" "$python" -c \
  "import importlib.metadata, valbench; print(valbench.__file__); print(valbench.num_to_text(valbench.val(b'1E33'))); print(importlib.metadata.version('valbench') == valbench.__version__); print(valbench.to_bits.__annotations__['return'])")
expected="$work/prefix/$module_dir/valbench/__init__.py
 1E+33
True
tuple[int, int]"
[ "$out" = "$expected" ] || { echo "the installed module printed: $out"; exit 1; }
# The types come with it, where type checkers look.
for file in __init__.pyi py.typed; do
  [ -f "$work/prefix/$module_dir/valbench/$file" ] || { echo "no valbench/$file installed"; exit 1; }
done
