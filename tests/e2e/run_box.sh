#!/bin/sh
# run_box.sh BOX_READER PROGRAM SCREENSHOT
# One Wine session on a virtual display of its own: the box reader starts PROGRAM and reads its
# box. The session's wineserver is waited for, so the next run starts afresh on its own display.
exec xvfb-run -a sh -c 'wine "$0" "$1" "$2"; rc=$?; wineserver -w; exit $rc' "$@"
