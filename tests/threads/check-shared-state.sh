#!/bin/bash
# The library's writable process-wide data is the instance table and nothing else: every object
# in .data and .bss of libquilla60.so (objdump -t) is on the list below or is the toolchain's own.
# A new global or static that changes after load fails here, naming it, so that it is made
# per instance (or constant) or guarded with the table.
# Usage: check-shared-state.sh OBJDUMP LIBRARY
#        check-shared-state.sh --self-test OBJDUMP LIBRARY   the check must fail once the lock is not listed
set -u

self_test=0
if [ "${1:-}" = --self-test ]; then
    self_test=1
    shift
fi
[ $# -eq 2 ] || { echo "usage: check-shared-state.sh [--self-test] OBJDUMP LIBRARY" >&2; exit 2; }
objdump=$1 library=$2

# The instance table (interface/instance.cpp) and its lock (platform/lock_native.cpp).
allowed='(anonymous namespace)::gInstances
(anonymous namespace)::gClaimed
(anonymous namespace)::gFirstUseMarker
platform::(anonymous namespace)::gInstanceTableLock'
# Written only while the library is loaded or unloaded: iostream's initialiser (FlexLexer.h
# includes <iostream>), the C runtime's own, and AddressSanitizer's markers of the globals.
toolchain='^(std::__ioinit|completed\.[0-9]+|__dso_handle|__TMC_END__|DW\.ref\..*|__odr_asan\..*)$'

objects=$("$objdump" -t -C "$library" | awk '$3 == "O" && ($4 == ".data" || $4 == ".bss") {
    name = $0; sub(/^[^\t]*\t[0-9a-fA-F]+[ \t]+/, "", name); print name }' | grep -Ev "$toolchain" | sort -u)
[ -n "$objects" ] || { echo "no writable objects read from $library (no symbol table?)"; exit 1; }

check() {
    local list=$1 status=0
    while IFS= read -r name; do
        grep -qxF -- "$name" <<<"$list" || { echo "$library: writable process-wide object $name"; status=1; }
    done <<<"$objects"
    return $status
}

if [ $self_test = 1 ]; then
    if check "$(grep -v gInstanceTableLock <<<"$allowed")" >/dev/null; then
        echo "self-test: an object beyond the list went unnoticed"
        exit 1
    fi
    echo "self-test: an object beyond the list is found"
    exit 0
fi
check "$allowed" || exit 1
echo "$library: writable process-wide data is the instance table only"
