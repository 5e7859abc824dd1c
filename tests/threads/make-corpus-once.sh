#!/usr/bin/env bash
# Makes the corpus in DIR unless it is there. Without it the stress test reads generated prose,
# so a corpus that cannot be made is a note, not a failure.
# Usage: make-corpus-once.sh MAKE-CORPUS-SCRIPT DIR
set -uo pipefail
script=$1 dir=$2
[ -f "$dir/english-1m.txt" ] && exit 0
mkdir -p "$(dirname "$dir")"
if [ -f "$script" ] && bash "$script" "$dir" >"$dir.log" 2>&1; then
  echo "corpus made in $dir"
else
  echo "note: the corpus could not be made (see $dir.log); the stress test uses generated prose"
fi
exit 0
