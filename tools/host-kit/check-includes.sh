#!/usr/bin/env bash
# Checks that the host kit, tppcat, the speech back end and the Python binding see the module only
# as an engine does: their sources include the public headers, the kit, and their own files (tppcat
# and the binding also speech), nothing else of the tree.
# Usage: check-includes.sh [SOURCE_DIR]; non-zero, with one line per include outside them.
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"

status=0
checked=0
check() {
  local folder=$1 allowed=$2 file line text included
  while IFS= read -r -d '' file; do
    line=0
    while IFS= read -r text; do
      line=$((line + 1))
      [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
      included=${BASH_REMATCH[1]}
      checked=$((checked + 1))
      case "$included" in quilla60.h | quilla60_input.h) continue ;; esac
      [[ $included =~ ^($allowed)/[^/]+$ ]] && continue
      echo "includes: $file:$line includes $included"
      status=1
    done <"$file"
  done < <(find "$folder" -path "$folder/tests" -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print0)
}
check tools/host-kit 'tools/host-kit'
check tools/tppcat 'tools/host-kit|tools/tppcat|speech'
check speech 'tools/host-kit|speech'
check python/src 'tools/host-kit|speech|python/src'
[ $status -eq 0 ] && echo "includes: $checked includes of the host kit, tppcat, speech and the Python binding checked, all public"
exit $status
