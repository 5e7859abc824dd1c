#!/bin/bash
# The DLL imports only DLLs of the system: every "DLL Name" in its import table (objdump -p) is
# one of Windows' own, so a host needs nothing beside the DLL (libgcc, libstdc++, the
# threads runtime and, in QUILLA60_INPUT.DLL, expat are linked in). Each other import fails, naming it.
# Usage: check-imports.sh OBJDUMP DLL
#        check-imports.sh --self-test OBJDUMP DLL   the check must fail once KERNEL32 is not allowed
set -u

self_test=0
if [ "${1:-}" = --self-test ]; then
    self_test=1
    shift
fi
[ $# -eq 2 ] || { echo "usage: check-imports.sh [--self-test] OBJDUMP DLL" >&2; exit 2; }
objdump=$1 dll=$2
system="advapi32.dll kernel32.dll msvcrt.dll ntdll.dll"

imports=$("$objdump" -p "$dll" | sed -n 's/^[[:space:]]*DLL Name: *//p' | tr 'A-Z' 'a-z' | tr -d '\r')
[ -n "$imports" ] || { echo "no import table read from $dll"; exit 1; }

check() {
    local allowed=$1 status=0
    for name in $imports; do
        case " $allowed " in
        *" $name "*) ;;
        *) echo "$dll imports $name, which is not a system DLL"; status=1 ;;
        esac
    done
    return $status
}

if [ $self_test = 1 ]; then
    if check "${system/kernel32.dll/}" >/dev/null; then
        echo "self-test: an import beyond the allowed list went unnoticed"
        exit 1
    fi
    echo "self-test: an import beyond the allowed list is found"
    exit 0
fi
check "$system" || exit 1
echo "$dll imports only:" $imports
