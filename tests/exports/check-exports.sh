#!/bin/bash
# Compares a library's export surface with its checked-in list, one export a line: the defined
# dynamic symbols of libquilla60.so (nm -D --defined-only), or the ordinals and names of
# QUILLA60.DLL (objdump -p). Any export more, less or different fails, naming it.
# Usage: check-exports.sh TOOL LIBRARY LIST
#        check-exports.sh --self-test TOOL LIBRARY LIST   the check must fail for the list with any
#                                                         one line left out, and with one line more
set -u

self_test=0
if [ "${1:-}" = --self-test ]; then
    self_test=1
    shift
fi
[ $# -eq 3 ] || { echo "usage: check-exports.sh [--self-test] TOOL LIBRARY LIST" >&2; exit 2; }
tool=$1 library=$2 list=$3

# The surface, sorted: "NAME" for a shared object, "ORDINAL NAME" for a DLL ("ORDINAL -" for an
# export by ordinal alone).
surface() {
    case "$library" in
    *.so)
        "$tool" -D --defined-only "$library" | awk 'NF >= 3 { print $3 } NF == 2 { print $2 }'
        ;;
    *)
        "$tool" -p "$library" | awk '
            /^Export Address Table -- Ordinal Base/ { base = $NF; section = "addresses"; next }
            /^\[Ordinal\/Name Pointer\] Table/ { section = "names"; next }
            /^$/ { section = "" }
            section == "addresses" && match($0, /\[ *[0-9]+\] \+base/) {
                index_text = substr($0, RSTART + 1); sub(/\].*/, "", index_text)
                addressed[index_text + base] = 1
            }
            section == "names" && match($0, /\[ *[0-9]+\] /) {
                index_text = substr($0, RSTART + 1); sub(/\].*/, "", index_text)
                name = substr($0, RSTART + RLENGTH)
                named[index_text + base] = name
            }
            END {
                for (ordinal in addressed) print ordinal, (ordinal in named ? named[ordinal] : "-")
                for (ordinal in named) if (!(ordinal in addressed)) print ordinal, named[ordinal]
            }'
        ;;
    esac | LC_ALL=C sort
}

# Compares the surface with a list; prints each difference and answers non-zero when there is one.
compare() {
    local expected=$1 actual=$2 status=0 line
    while IFS= read -r line; do
        echo "$library exports $line, which is not in the list"
        status=1
    done < <(LC_ALL=C comm -13 "$expected" "$actual")
    while IFS= read -r line; do
        echo "$library lacks $line, which the list holds"
        status=1
    done < <(LC_ALL=C comm -23 "$expected" "$actual")
    return $status
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quilla60-exports.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
surface >"$work/actual" || { echo "FAIL: $tool cannot read $library" >&2; exit 1; }
LC_ALL=C sort "$list" >"$work/expected"
[ -s "$work/actual" ] || { echo "FAIL: no exports found in $library" >&2; exit 1; }

if [ $self_test -eq 0 ]; then
    compare "$work/expected" "$work/actual" || { echo "FAIL: $library does not export exactly $list" >&2; exit 1; }
    echo "$library exports exactly the $(wc -l <"$work/expected") entries of $list"
    exit 0
fi

# Every export beyond the list, and every listed export missing, must be found and named.
cases=0
while IFS= read -r dropped; do
    grep -vxF -- "$dropped" "$work/expected" >"$work/shorter"
    output=$(compare "$work/shorter" "$work/actual") &&
        { echo "FAIL: an export beyond the list passed: $dropped" >&2; exit 1; }
    [ "$output" = "$library exports $dropped, which is not in the list" ] ||
        { echo "FAIL: the export $dropped beyond the list was reported as: $output" >&2; exit 1; }
    cases=$((cases + 1))
done <"$work/expected"
extra=$(head -n 1 "$work/expected")_missing
{ cat "$work/expected"; echo "$extra"; } | LC_ALL=C sort >"$work/longer"
output=$(compare "$work/longer" "$work/actual") && { echo "FAIL: a missing export passed" >&2; exit 1; }
[ "$output" = "$library lacks $extra, which the list holds" ] ||
    { echo "FAIL: the missing export was reported as: $output" >&2; exit 1; }
echo "the check finds each of the $cases exports left out of the list, and one listed but missing"
