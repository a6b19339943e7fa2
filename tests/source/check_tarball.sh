#!/bin/sh
# The source tarball `make dist` makes, as a user who downloads it builds it: no .git, unpacked
# in a folder of its own, configured, built and tested with the native preset.
#   check_tarball.sh SOURCE_DIR WORK_DIR VERSION
set -eu
source=$1
work=$2
version=$3
rm -rf "$work"
mkdir -p "$work"
tarball="$work/valbench-$version.tar.gz"
"$source/tools/make_tarball.sh" "$source" "$tarball"
tar -xzf "$tarball" -C "$work"
tree="$work/valbench-$version"
[ ! -e "$tree/.git" ] || { echo "the tarball holds .git"; exit 1; }
cd "$tree"
cmake --preset native >"$work/configure.log" 2>&1 || { tail -20 "$work/configure.log"; exit 1; }
cmake --build --preset native -j "$(nproc)" >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; exit 1; }
# Everything but this test itself, which would unpack a tarball in the tarball.
cd build/native
ctest -j "$(nproc)" -E '^source_tarball$' --output-on-failure >"$work/test.log" 2>&1 || {
  grep -E "Failed|FAILED|Error" "$work/test.log" | head -40
  exit 1
}
tail -3 "$work/test.log"
