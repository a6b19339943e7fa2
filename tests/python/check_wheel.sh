#!/bin/sh
# The package as pip users get it: the source package and the wheel from python3 -m build
# --no-isolation (the wheel built from the source package, so that a file the source package
# lacks fails here), the wheel installed into a scratch virtual environment that sees Debian's
# numpy, and `pip install .` from the source tree into it again. Each time imported from outside
# the tree, with its metadata and types. No network: pip is given --no-index.
#   check_wheel.sh SOURCE_DIR WORK_DIR PYTHON
set -eu
source=$1
work=$2
python=$3
rm -rf "$work"
mkdir -p "$work/src"
# A copy of the tree without its build folders: building writes beside the sources.
tar -C "$source" --exclude=./build --exclude=./.git --exclude='*.egg-info' -cf - . |
  tar -C "$work/src" -xf -
export CMAKE_BUILD_PARALLEL_LEVEL=4
log="$work/log"
run() {
  "$@" >>"$log" 2>&1 || { cat "$log"; echo "failed: $*"; exit 1; }
}
run "$python" -m build --no-isolation --outdir "$work/dist" "$work/src"
version=$(sed -n 's/^project(valbench VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ -f "$work/dist/valbench-$version.tar.gz" ] || { echo "no source package"; exit 1; }
run "$python" -m venv --system-site-packages "$work/venv"
check() {
  out=$(cd "$work" && "$work/venv/bin/python" -c '
import importlib.metadata, pathlib, valbench
where = pathlib.Path(valbench.__file__).parent
print(where.relative_to(pathlib.Path.cwd() / "venv").parts[-2:])
print(valbench.__version__, importlib.metadata.version("valbench"))
print(sorted(p.name for p in where.iterdir() if p.name != "__pycache__"))
print(valbench.num_to_text(valbench.val(b"1E33")))
print(valbench.to_bits.__annotations__["return"])')
  expected="('site-packages', 'valbench')
$version $version
['__init__.py', '__init__.pyi', '_signatures.py', '_valbench.cpython-"
  case "$out" in
    "$expected"*"py.typed']
 1E+33
tuple[int, int]") ;;
    *) echo "$1: the installed package printed:"; echo "$out"; exit 1 ;;
  esac
}
run "$work/venv/bin/python" -m pip install --no-index "$work/dist/valbench-$version"-*.whl
check "the wheel"
run "$work/venv/bin/python" -m pip uninstall -y valbench
run "$work/venv/bin/python" -m pip install --no-index "$work/src"
check "pip install ."
