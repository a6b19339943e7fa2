#!/bin/sh
# The lab's libraries depend one way: stats on nothing of the lab, registry on nothing of the
# lab but the generator's header, run on registry and stats, report and the verdicts on stats,
# the summary on run, report and the verdicts, the commands on the summary. A file that includes against the direction is
# named here.
#   check_lab_layers.sh SOURCE_DIR
set -u
cd "$1/tools/lab" || exit 1
status=0
check() { # folder, then the lab folders (or single headers, folder/file.h) it may include
  folder=$1
  shift
  allowed="$folder $*"
  for file in "$folder"/*.h "$folder"/*.cpp; do
    for used in $(sed -n 's|^#include "tools/lab/\([a-z_]*/[a-z_.]*\)"|\1|p' "$file"); do
      case " $allowed " in
      *" ${used%%/*} "* | *" $used "*) ;;
      *) echo "$file includes tools/lab/$used: $folder may use only: $allowed"; status=1 ;;
      esac
    done
    # A bare include of a file of another folder (found beside this one) is just as wrong.
    for used in $(sed -n 's|^#include "\([a-z_]*\.h\)"|\1|p' "$file"); do
      [ -e "$folder/$used" ] || { echo "$file includes $used, which is not in $folder/"; status=1; }
    done
  done
}
check stats
check registry stats/random.h
check run registry stats
check report stats
check verdict stats
check summary run registry report stats verdict
check commands summary run registry report stats verdict
exit $status
