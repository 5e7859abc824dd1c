#!/usr/bin/env bash
# Runs tppcat on the examples, the stand-in module and the error paths; ctest calls one group.
# Usage: run-tests.sh GROUP TPPCAT FAKE_MODULE INCOMPLETE_MODULE [RUNNER]
#   GROUP: examples | pieces | errors | fake     (compare)
#          update-examples | update-fake          (write the expected outputs instead)
#   RUNNER: wine, for the Windows program. Run from the source tree.
set -u
group=$1 tool=$2 fake=$3 incomplete=$4 runner=${5:-}
tests=tools/tppcat/tests
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

tppcat() { $runner "$tool" "$@" </dev/null; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Lines of a case file without comments: name|options|inputs
cases() { grep -v '^#' "$1" | grep -v '^$'; }

# Compares the output of tppcat ARGS... with an expected file, showing the first differences.
expect_output() {
    local expected=$1 label=$2; shift 2
    if ! tppcat "$@" >"$scratch/out" 2>"$scratch/err"; then
        fail "$label: exit status $? ($(head -c 300 "$scratch/err"))"
        return
    fi
    if ! diff -u "$expected" "$scratch/out" >"$scratch/diff"; then
        fail "$label differs from $expected:"
        head -n 40 "$scratch/diff"
    fi
}

# Checks that tppcat ARGS... exits with STATUS and writes a line holding TEXT on standard error.
expect_error() {
    local status=$1 text=$2; shift 2
    tppcat "$@" >"$scratch/out" 2>"$scratch/err"
    local got=$?
    if [ "$got" -ne "$status" ]; then
        fail "tppcat $*: exit status $got, expected $status ($(head -c 300 "$scratch/err"))"
    elif ! grep -qF -- "$text" "$scratch/err"; then
        fail "tppcat $*: standard error lacks \"$text\": $(head -c 300 "$scratch/err")"
    fi
}

# Runs every case of a case file in both forms against (or into) an expected folder.
compare_cases() {
    local list=$1 folder=$2 update=$3; shift 3
    local name options inputs
    while IFS='|' read -r name options inputs; do
        for form in txt json; do
            local flag=""
            [ "$form" = json ] && flag=--json
            # shellcheck disable=SC2086  # options and inputs are word lists
            if [ "$update" = yes ]; then
                mkdir -p "$folder"
                tppcat "$@" $flag $options $inputs >"$folder/$name.$form" || fail "$name.$form: exit status $?"
            else
                expect_output "$folder/$name.$form" "$name ($form)" "$@" $flag $options $inputs
            fi
        done
    done < <(cases "$list")
}

# Serving the input piece by piece, with "no text now" between the pieces, changes nothing:
# byte by byte with a stall before every byte in both forms, and two coarser ways in the default.
compare_pieces() {
    local list=$1; shift
    local name options inputs form pieces
    while IFS='|' read -r name options inputs; do
        for form in "" --json; do
            # shellcheck disable=SC2086
            tppcat "$@" $form $options $inputs >"$scratch/whole" 2>&1 || fail "$name $form: exit status $?"
            local ways=("--piece 1 --stall")
            [ -z "$form" ] && ways+=("--piece 5" "--stall")
            for pieces in "${ways[@]}"; do
                # shellcheck disable=SC2086
                tppcat "$@" $pieces $form $options $inputs >"$scratch/pieces" 2>&1
                if ! diff -u "$scratch/whole" "$scratch/pieces" >"$scratch/diff"; then
                    fail "$name $form with $pieces differs from the whole text:"
                    head -n 40 "$scratch/diff"
                fi
            done
        done
    done < <(cases "$list")
}

case "$group" in
examples)
    compare_cases "$tests/cases.txt" "$tests/expected" no
    ;;
update-examples)
    compare_cases "$tests/cases.txt" "$tests/expected" yes
    ;;
update-fake)
    compare_cases "$tests/fake-cases.txt" "$tests/fake-expected" yes --lib "$fake"
    ;;
pieces)
    compare_pieces "$tests/cases.txt"
    compare_pieces "$tests/fake-cases.txt" --lib "$fake"
    # The module drops Ctrl-Z bytes at the end of each piece; the reader must not cut there.
    printf 'ab\032\032cd\032 e\032' >"$scratch/ctrl-z.txt"
    echo "ctrl-z||$scratch/ctrl-z.txt" >"$scratch/ctrl-z.cases"
    compare_pieces "$scratch/ctrl-z.cases" --lib "$fake"
    compare_pieces "$scratch/ctrl-z.cases"
    ;;
fake)
    compare_cases "$tests/fake-cases.txt" "$tests/fake-expected" no --lib "$fake"
    # --utf8 gives the module the same bytes as the Windows-1252 file (the stand-in echoes them);
    # the UTF-8 file starts with a byte-order mark, which is dropped.
    for pair in "$tests/data/windows-1252.txt $tests/data/windows-1252-utf8.txt" \
                "examples/accents.txt examples/accents-utf8.txt"; do
        # shellcheck disable=SC2086  # a pair of paths
        set -- $pair
        tppcat --lib "$fake" "$1" | tail -n +2 >"$scratch/cp1252" || fail "$1: exit status $?"
        tppcat --lib "$fake" --utf8 "$2" | tail -n +2 >"$scratch/utf8" || fail "$2: exit status $?"
        diff -u "$scratch/cp1252" "$scratch/utf8" | head -n 20
        cmp -s "$scratch/cp1252" "$scratch/utf8" || fail "--utf8 $2 differs from $1"
    done
    # Standard input is one text like a file.
    $runner "$tool" --lib "$fake" <examples/hello.txt >"$scratch/stdin" || fail "standard input: exit status $?"
    sed 's|^== examples/hello.txt$|== standard input|' "$tests/fake-expected/default.txt" | diff -u - "$scratch/stdin" ||
        fail "standard input differs from examples/hello.txt"
    # --stats on standard error; the output itself is unchanged.
    expect_error 0 "stats: 1 text, 11 messages, 24 events" --stats --lib "$fake" examples/hello.txt
    grep -qF "stats: peak " "$scratch/err" || fail "--stats lacks the peak memory: $(cat "$scratch/err")"
    diff -q "$scratch/out" "$tests/fake-expected/default.txt" >/dev/null || fail "--stats changed the output"
    expect_error 0 "" --trace --lib "$fake" examples/hello.txt
    grep -qF "trace: reader: 33 bytes" "$scratch/err" || fail "--trace lacks the reader: $(head -c 300 "$scratch/err")"
    tppcat --version --lib "$fake" >"$scratch/out" 2>&1
    grep -qF "QUILLA60 stand-in for the tppcat tests" "$scratch/out" || fail "--version lacks the banner: $(cat "$scratch/out")"
    tppcat --version >"$scratch/out" 2>&1 || fail "--version: exit status $?"
    # The project's one version, as the top CMakeLists.txt gives it.
    version=$(sed -nE 's/^project\(quilla60 VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
    if [ -z "$version" ] || [ "$(head -n 1 "$scratch/out" | tr -d '\r')" != "tppcat $version" ] ||
       ! grep -qF "module " "$scratch/out"; then
        fail "--version: $(cat "$scratch/out")"
    fi
    tppcat --help >"$scratch/out" 2>&1 || fail "--help: exit status $?"
    grep -qF -- "--readmode" "$scratch/out" || fail "--help lacks --readmode"
    ;;
errors)
    expect_error 3 "tppcat: examples/missing.txt: cannot open: No such file or directory" examples/missing.txt
    expect_error 3 "tppcat: examples/hello.txt.missing: cannot open" examples/hello.txt examples/hello.txt.missing
    expect_error 4 "no-such-library.so: cannot load the library: " --lib "$scratch/no-such-library.so" examples/hello.txt
    expect_error 4 "examples/hello.txt: cannot load the library: " --lib examples/hello.txt examples/hello.txt
    ! grep -qF "%1" "$scratch/err" || fail "the reason keeps the system's insert: $(cat "$scratch/err")"
    expect_error 4 "lacks the export stdCommand" --lib "$incomplete" examples/hello.txt
    expect_error 4 "cannot load the library" --version --lib "$scratch/no-such-library.so"
    printf 'good\tanswer\nno tab here\n' >"$scratch/bad.tsv"
    expect_error 3 "bad.tsv:2: no tab between the word and its answer" --userdict "$scratch/bad.tsv" examples/hello.txt
    printf 'short\t\\x10ab\n' >"$scratch/prefix.tsv"
    expect_error 3 "prefix.tsv:1: an answer that begins with \\x10 needs 2 prefix and 2 suffix bytes" \
        --userdict "$scratch/prefix.tsv" examples/hello.txt
    printf 'word\t\\q\n' >"$scratch/escape.tsv"
    expect_error 3 "escape.tsv:1: answer: unknown escape \\q" --userdict "$scratch/escape.tsv" examples/hello.txt
    expect_error 3 "missing.tsv: cannot open" --userdict "$scratch/missing.tsv" examples/hello.txt
    printf 'caf\303\251 \342\230\203 x\n\377' >"$scratch/bad-utf8.txt"
    expect_error 3 "bad-utf8.txt:1:6: U+2603 has no Windows-1252 byte" --utf8 "$scratch/bad-utf8.txt"
    expect_error 3 "bad-utf8.txt:2:1: invalid UTF-8 byte 0xFF" --utf8 "$scratch/bad-utf8.txt"
    expect_error 3 "bad-utf8.txt: 2 characters cannot be converted to Windows-1252" --utf8 "$scratch/bad-utf8.txt"
    expect_error 2 "--mask: \"abc\" is not a number" --mask abc examples/hello.txt
    expect_error 2 "--mask: \"4294967296\" is not a number" --mask 4294967296 examples/hello.txt
    expect_error 2 "--piece" --piece 0 examples/hello.txt
    expect_error 2 "--readmode" --readmode fast examples/hello.txt
    expect_error 2 "--bogus" --bogus examples/hello.txt
    expect_error 2 "--json excludes --html" --html "$scratch/page.html" --json examples/hello.txt
    expect_error 3 "no-such-folder/page.html: cannot write" --html "$scratch/no-such-folder/page.html" examples/hello.txt
    # The module itself answering in a way it never should: the stand-in's faults.
    for fault in "status=-3|stdGetMessage returned -3 (request not valid now" \
                 "status=42|stdGetMessage returned 42 (not a status of the module) after 0 messages" \
                 "spurious-wait|stdGetMessage returned -2 (no input text now) although the reader never answered" \
                 "oversize|message 2 has a length of 1281 bytes, beyond its 1280-byte buffer" \
                 "circle|message 3: the event list runs in a circle" \
                 "leak|the module left 1 block (24 bytes) allocated after stdClose"; do
        TPPCAT_FAKE=${fault%%|*} expect_error 5 "${fault#*|}" --lib "$fake" examples/hello.txt
    done
    ;;
*)
    echo "unknown group $group"
    exit 2
    ;;
esac

if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "all passed"
