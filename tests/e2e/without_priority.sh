#!/bin/sh
# Runs a program where raising the process priority is refused: as the user nobody when we are
# root (root may always raise it), otherwise with a nice limit of 0.
#   without_priority.sh PROGRAM [ARGS...]
if [ "$(id -u)" -eq 0 ]; then
  exec setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
fi
exec prlimit --nice=0 -- "$@"
