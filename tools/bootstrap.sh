#!/bin/sh
# Installs the Debian packages that `make run` or `make test` needs and that are missing.
#   tools/bootstrap.sh run    native tool chain only
#   tools/bootstrap.sh test   also GoogleTest, the Windows tool chain, Wine, Xvfb and the checkers
# Quiet and quick when everything is already there. It needs nothing but sh and apt, so that on
# a bare Debian `sh tools/bootstrap.sh run` comes before the first make.
set -eu

mode=${1:-test}

run_packages="make cmake g++"
# The tools (valconv, valbench-lab) and the checks build with the tests; the lab's simulated
# mode takes callgrind's client requests from valgrind's header, and runs valgrind.
tool_packages="libcli11-dev libfast-float-dev nlohmann-json3-dev valgrind"
# The lab's peers, and a real browser for its HTML page.
lab_packages="libdouble-conversion-dev libabsl-dev libboost-dev libfmt-dev chromium-headless-shell"
# Installing and packaging: pkg-config for the consumer test, dpkg-dev for the .deb's dependencies.
package_packages="pkg-config dpkg-dev binutils lintian man-db"
# The Python module: pybind11, and Debian's interpreter with its numpy and pytest; mypy for its
# types; pip, build, setuptools, wheel and venv for its wheel, pip install . and the scratch
# environment they are tried in; pandas for the tests of a pandas column.
python_packages="python3 python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest
mypy python3-pip python3-build python3-setuptools python3-wheel python3-venv python3-pandas"
test_packages="$run_packages $tool_packages $lab_packages $package_packages libgtest-dev googletest g++-mingw-w64-i686 wine wine32:i386 xvfb xauth
clang-14 libclang-rt-14-dev clang-format-14 python3 $python_packages
debootstrap"

case "$mode" in
  run) wanted=$run_packages ;;
  test) wanted=$test_packages ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=""
for package in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=""
elif command -v sudo >/dev/null; then
  sudo="sudo"
else
  echo "bootstrap: installing$missing needs root: run it as root, or install sudo" >&2
  exit 1
fi
echo "bootstrap: installing$missing"
case "$missing" in
  *:i386*)
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      $sudo dpkg --add-architecture i386
    fi ;;
esac
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
# shellcheck disable=SC2086
$sudo apt-get install -y -q --no-install-recommends $missing
