#!/usr/bin/env bash
# Checks that the host kit and tppcat see the module only as an engine does: their sources
# include the public header, the kit, and (for tppcat) the input layer's header and tppcat's own
# files, nothing else of the tree. Usage: check-includes.sh [SOURCE_DIR]; non-zero, with one line
# per include outside them.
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
      [ "$included" = quilla60.h ] && continue
      [ "$included" = quilla60_input.h ] && [ "$folder" = tools/tppcat ] && continue  # the input layer's header
      [[ $included =~ ^($allowed)/[^/]+$ ]] && continue
      echo "includes: $file:$line includes $included"
      status=1
    done <"$file"
  done < <(find "$folder" -path "$folder/tests" -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print0)
}
check tools/host-kit 'tools/host-kit'
check tools/tppcat 'tools/host-kit|tools/tppcat'
[ $status -eq 0 ] && echo "includes: $checked includes of the host kit and tppcat checked, all public"
exit $status
