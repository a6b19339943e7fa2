#!/bin/sh
# Makes the Debian packages, unpacks them into a scratch folder and runs valconv and the Python
# module from there: valbench holds the tools, the library (in the multiarch folder LIBDIR) with
# its header, CMake and pkg-config files, the man pages and the copyright; python3-valbench the
# module. Both declare what they depend on, and lintian, with every tag it has, finds nothing
# to say of either. A plain install of the same build holds none of the Debian-only files.
#   check_deb.sh BUILD_DIR WORK_DIR VERSION LIBDIR [PYTHON]
set -eu
build=$1
work=$2
version_due=$3
libdir=$4
python=${5:-}
rm -rf "$work"
mkdir -p "$work"
(cd "$build" && cpack --config CPackConfig.cmake >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  exit 1
}
deb="$build/dist/valbench_${version_due}_amd64.deb"
dpkg-deb -x "$deb" "$work/root"
status=0
for file in usr/bin/valconv usr/bin/valbench-lab usr/include/valbench/valbench.h \
  usr/include/valbench/version.h usr/$libdir/libvalbench.a usr/$libdir/pkgconfig/valbench.pc \
  usr/$libdir/cmake/valbench/valbench-config.cmake \
  usr/$libdir/cmake/valbench/valbench-config-version.cmake \
  usr/share/man/man1/valconv.1.gz usr/share/man/man1/valbench-lab.1.gz \
  usr/share/man/man1/valbench100.1.gz usr/share/man/man1/valbench1000.1.gz \
  usr/share/man/man3/valbench.3.gz \
  usr/share/doc/valbench/copyright usr/share/doc/valbench/changelog.gz \
  usr/libexec/valbench/valbench-batch-peer; do
  if [ ! -e "$work/root/$file" ]; then
    echo "the package has no $file"
    status=1
  fi
done
# What a distribution checks: lintian with every tag it has (informational, experimental and
# pedantic ones too) says nothing.
# lintian reads every run of four printable bytes in a program as a word, its machine code too:
# in one build a few instruction bytes of valbench-lab read " mor" (spelling-error-in-binary),
# in the next nothing. Such a hit counts only where the word is in the program's read-only
# data, where its messages are; a misspelt message is still caught.
in_code_only() {
  # shellcheck disable=SC2086
  set -- $1
  [ "${3:-}" = spelling-error-in-binary ] || return 1
  program=$work/root/$(printf '%s' "${6:-}" | tr -d '[]')
  [ -f "$program" ] || return 1
  objcopy -O binary --only-section=.rodata "$program" "$work/rodata" || return 1
  ! strings -a "$work/rodata" | grep -qw -- "$4"
}
if ! command -v lintian >/dev/null; then
  echo "no lintian: run tools/bootstrap.sh test"
  status=1
else
  for package in "$deb" ${python:+"$build/dist/python3-valbench_${version_due}_amd64.deb"}; do
    rc=0
    said=$(lintian -I -E --pedantic --fail-on none --tag-display-limit 0 "$package" \
      2>"$work/lintian.err") || rc=$?
    said=$(printf '%s\n' "$said" | while IFS= read -r line; do
      in_code_only "$line" || printf '%s\n' "$line"
    done)
    if [ "$rc" -ne 0 ] || [ -n "$said" ]; then
      echo "lintian on $package (exit $rc):"
      echo "$said"
      cat "$work/lintian.err"
      status=1
    fi
  done
fi
# The Debian-only files go into the .deb alone: a plain install has no copyright file, no
# Debian changelog and no lintian overrides, but the README and the license.
cmake --install "$build" --prefix "$work/plain" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  exit 1
}
for file in share/doc/valbench/copyright share/doc/valbench/changelog.gz share/lintian \
  share/doc/python3-valbench; do
  if [ -e "$work/plain/$file" ]; then
    echo "a plain install has the Debian-only $file"
    status=1
  fi
done
for file in share/doc/valbench/README.md share/doc/valbench/LICENSE; do
  [ -e "$work/plain/$file" ] || { echo "a plain install has no $file"; status=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libstdc++6 libdouble-conversion3; do
  case "$depends" in
    *"$needed"*) ;;
    *) echo "Depends lacks $needed: $depends"; status=1 ;;
  esac
done
out=$("$work/root/usr/bin/valconv" val 1E33)
if [ "$out" != 'val "1E33": 406C C5371912364CE306  NumToText " 1E+33"' ]; then
  echo "valconv from the package printed: $out"
  status=1
fi
version=$("$work/root/usr/bin/valconv" --version)
[ "$version" = "valconv $version_due" ] || { echo "valconv --version: $version"; status=1; }
# The installed lab finds the batch goal's helper in the package's own folder. A lab that
# prints no goal line says why on its standard error, shown here (under set -e a bare failing
# grep would end the script without a word).
batch=$("$work/root/usr/bin/valbench-lab" --goals --quick 2>"$work/lab.err" |
  grep "^goal valconv --batch") || true
case "$batch" in
  "" | *"cannot start"* | *nan*)
    echo "the installed lab's batch goal: ${batch:-no such line}"
    cat "$work/lab.err"
    status=1
    ;;
esac
if [ -n "$python" ]; then
  pydeb="$build/dist/python3-valbench_${version_due}_amd64.deb"
  dpkg-deb -x "$pydeb" "$work/python-root"
  case "$(dpkg-deb -f "$pydeb" Depends)" in
    *python3-numpy*) ;;
    *) echo "python3-valbench does not depend on python3-numpy"; status=1 ;;
  esac
  out=$(cd "$work" && PYTHONPATH="$work/python-root/usr/lib/python3/dist-packages" "$python" -c \
    "import importlib.metadata as m, valbench; print(valbench.num_to_text(valbench.val(b'1E33')), m.version('valbench'))")
  [ "$out" = " 1E+33 $version_due" ] || { echo "the packaged module printed: $out"; status=1; }
fi
exit $status
