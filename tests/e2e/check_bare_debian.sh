#!/bin/sh
# A newcomer's first steps on a bare Debian 12: a minbase chroot of bookworm, with nothing in it
# but what debootstrap puts there (no make, no compiler, no sudo), the sources of the commit
# checked out, and the README's first lines run there as root, exactly as it prints them. The
# report must come out. debootstrap reaches Debian's packages through the source apt is
# configured with here; the whole check takes about a minute.
#   check_bare_debian.sh [WORK_DIR]    (default build/bare-debian; needs root and debootstrap)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-$root/build/bare-debian}
first_steps='sh tools/bootstrap.sh run && make run'

if [ "$(id -u)" -ne 0 ]; then
  echo "bare-debian: skipped, debootstrap and chroot need root"
  exit 0
fi
grep -qF "$first_steps" "$root/README.md" || {
  echo "bare-debian: the README does not show '$first_steps'"
  exit 1
}
mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Codename: bookworm' 'Identifier: Packages' |
  head -n 1)
[ -n "$mirror" ] || { echo "bare-debian: apt has no source for bookworm"; exit 1; }

# Nothing is mounted inside, so removing the folder removes files only.
rm -rf --one-file-system "$work"
mkdir -p "$work"
trap 'rm -rf --one-file-system "$work/root"' EXIT
echo "bare-debian: debootstrap --variant=minbase bookworm from $mirror"
if ! timeout 1200 debootstrap --variant=minbase bookworm "$work/root" "$mirror" \
  >"$work/debootstrap.log" 2>&1; then
  tail -n 20 "$work/debootstrap.log"
  echo "bare-debian: debootstrap failed (log above)"
  exit 1
fi
mkdir "$work/root/src"
git -C "$root" archive HEAD | tar -x -C "$work/root/src"
cp /etc/resolv.conf "$work/root/etc/resolv.conf"
echo "bare-debian: $first_steps"
status=0
timeout 1800 chroot "$work/root" /bin/sh -c "cd /src && $first_steps" >"$work/run.log" 2>&1 ||
  status=$?
if [ "$status" -ne 0 ] || ! grep -q '^Brantic$' "$work/run.log" ||
  ! grep -q '^VAL = 27959,  CounterCycles= ' "$work/run.log"; then
  tail -n 40 "$work/run.log"
  echo "bare-debian: '$first_steps' failed on a bare Debian 12 (exit $status, log above)"
  exit 1
fi
echo "bare-debian: the report came out on a bare Debian 12"
