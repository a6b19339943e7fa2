#!/bin/sh
# The source tarball of the commit checked out: valbench-VERSION/ and every tracked file.
#   tools/make_tarball.sh SOURCE_DIR TARBALL
set -eu
source=$1
tarball=$2
version=$(sed -n 's/^project(valbench VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
git -C "$source" archive --format=tar.gz --prefix="valbench-$version/" -o "$tarball" HEAD
