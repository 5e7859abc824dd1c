#!/usr/bin/env bash
# Runs tppcat on the examples, the stand-in module and the error paths; ctest calls one group.
# Usage: run-tests.sh GROUP TPPCAT FAKE_MODULE INCOMPLETE_MODULE [RUNNER]
#   GROUP: examples | pieces | errors | fake | files     (compare)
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

# The files tppcat writes: an output that is an input is refused before anything is read or
# written; -o replaces its file only once complete, a failed run leaves it as it was and no
# temporary file behind; a full disk is reported in every form; a closed pipe ends quietly.
check_files() {
    local form folder="$scratch/files"
    mkdir -p "$folder"
    cp examples/hello.txt "$folder/text.txt"
    printf 'word\tanswer\n' >"$folder/dictionary.tsv"
    for form in "" --json --html; do
        # shellcheck disable=SC2086  # form is one word or none
        expect_error 3 "output $folder/text.txt: is the input $folder/text.txt; nothing was read or written" \
            $form -o "$folder/text.txt" examples/hello.txt "$folder/text.txt"
        # shellcheck disable=SC2086
        expect_error 3 "output $folder/dictionary.tsv: is the user dictionary $folder/dictionary.tsv" \
            $form --userdict "$folder/dictionary.tsv" -o "$folder/dictionary.tsv" examples/hello.txt
        # The same file under another name is still the same file.
        ln -f "$folder/text.txt" "$folder/link.txt"
        # shellcheck disable=SC2086
        expect_error 3 "output $folder/link.txt: is the input $folder/text.txt" $form -o "$folder/link.txt" "$folder/text.txt"
    done
    cmp -s examples/hello.txt "$folder/text.txt" || fail "a refused output changed the input"
    grep -qF "word" "$folder/dictionary.tsv" || fail "a refused output changed the user dictionary"
    # The file on standard output (tppcat a.txt >>a.txt) is refused too. (Not under Wine, which
    # gives no file identity for a standard handle that it made of a Unix file.)
    if [ -z "$runner" ]; then
        "$tool" "$folder/text.txt" >>"$folder/text.txt" 2>"$scratch/err" </dev/null && fail "standard output over its input: exit 0"
        grep -qF "standard output: is the input $folder/text.txt" "$scratch/err" ||
            fail "standard output over its input: $(cat "$scratch/err")"
        cmp -s examples/hello.txt "$folder/text.txt" || fail "standard output over its input changed the input"
    fi
    # The old --html OUT.html form: the page's name is now an input, and an existing text is never replaced.
    expect_error 3 "output $folder/text.txt: is the input" --html -o "$folder/text.txt" "$folder/text.txt"

    # -o in each form gives what standard output gives, and a replaced file keeps its mode (where
    # files have modes: not on Windows).
    for form in "" --json --html; do
        echo "old" >"$folder/out"
        chmod 640 "$folder/out"
        # shellcheck disable=SC2086
        tppcat $form -o "$folder/out" examples/hello.txt || fail "-o $form: exit status $?"
        # shellcheck disable=SC2086
        tppcat $form examples/hello.txt >"$folder/stdout" || fail "$form to standard output: exit status $?"
        cmp -s "$folder/out" "$folder/stdout" || fail "-o $form differs from standard output"
        [ -n "$runner" ] || [ "$(stat -c %a "$folder/out")" = 640 ] ||
            fail "-o $form: the replaced file's mode is $(stat -c %a "$folder/out")"
    done
    # A run that fails after it started writing leaves the old file as it was, and no temporary file.
    for form in "" --json --html; do
        echo "old" >"$folder/out"
        # shellcheck disable=SC2086
        TPPCAT_FAKE=status=42 expect_error 5 "stdGetMessage returned 42" $form --lib "$fake" -o "$folder/out" examples/hello.txt
        [ "$(cat "$folder/out")" = old ] || fail "a failed run with -o $form changed the old file"
        # shellcheck disable=SC2086
        TPPCAT_FAKE=status=42 expect_error 5 "stdGetMessage returned 42" $form --lib "$fake" -o "$folder/new" examples/hello.txt
        [ -e "$folder/new" ] && fail "a failed run with -o $form left a new file"
    done
    # An interrupt while the output is written (the input served a byte at a time, so that the run
    # takes long enough) leaves the old file and no temporary file. (A background job of a script
    # starts with SIGINT ignored, which tppcat keeps: SIGTERM and SIGHUP here.)
    if [ -z "$runner" ]; then
        cp examples/tour.txt "$folder/slow.txt"
        for _ in $(seq 12); do cat "$folder/slow.txt" "$folder/slow.txt" >"$folder/twice.txt"; mv "$folder/twice.txt" "$folder/slow.txt"; done
        for signal in TERM HUP; do
            echo "old" >"$folder/out"
            "$tool" --piece 1 --stall -o "$folder/out" "$folder/slow.txt" </dev/null 2>"$scratch/err" &
            local pid=$!
            for _ in $(seq 100); do
                [ -n "$(find "$folder" -name 'out.tppcat-*')" ] && break
                sleep 0.01
            done
            kill -s "$signal" "$pid"
            local status=0
            { wait "$pid"; } 2>/dev/null || status=$?
            [ "$status" -gt 128 ] || fail "SIG$signal: tppcat ended with status $status, not by the signal"
            [ "$(cat "$folder/out")" = old ] || fail "SIG$signal while writing changed the old file"
        done
    fi
    local left
    left=$(find "$folder" -name '*.tppcat-*')
    [ -z "$left" ] || fail "temporary files left behind: $left"

    # A full disk, in every form and for -o as for standard output.
    if [ -w /dev/full ]; then
        for form in "" --json --html; do
            # shellcheck disable=SC2086
            $runner "$tool" $form examples/tour.txt >/dev/full 2>"$scratch/err" </dev/null
            local got=$?
            [ "$got" -eq 3 ] || fail "$form >/dev/full: exit status $got"
            grep -qxF "tppcat: standard output: No space left on device" "$scratch/err" ||
                fail "$form >/dev/full: $(head -c 300 "$scratch/err")"
        done
        [ -n "$runner" ] || expect_error 3 "tppcat: output /dev/full: No space left on device" -o /dev/full examples/tour.txt
    fi

    # A reader that stops early (| head): no message, in either way a shell may leave SIGPIPE. With
    # SIGPIPE ignored the write fails with EPIPE, and tppcat ends as SIGPIPE would have ended it
    # (status 141 from the shell; 3 on Windows, which has no SIGPIPE).
    for _ in $(seq 200); do cat examples/tour.txt; done >"$folder/long.txt"
    for form in "" --json; do
        local status
        # shellcheck disable=SC2086
        status=$( ( set -o pipefail; $runner "$tool" $form "$folder/long.txt" 2>"$scratch/err" </dev/null | head -c 100 >/dev/null
                    echo $? ) )
        [ -s "$scratch/err" ] && fail "$form | head: $(head -c 300 "$scratch/err")"
        [ "$status" -eq 141 ] || [ "$status" -eq 3 ] || fail "$form | head: exit status $status"
        # shellcheck disable=SC2086
        status=$( ( trap '' PIPE; set -o pipefail; $runner "$tool" $form "$folder/long.txt" 2>"$scratch/err" </dev/null |
                    head -c 100 >/dev/null; echo $? ) )
        [ -s "$scratch/err" ] && fail "$form | head, SIGPIPE ignored: $(head -c 300 "$scratch/err")"
        [ "$status" -eq 141 ] || [ "$status" -eq 3 ] || fail "$form | head, SIGPIPE ignored: exit status $status"
    done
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
    # A UTF-8 file gives the module the same bytes as the Windows-1252 file (the stand-in echoes
    # them), detected or named with --encoding; the byte-order mark is dropped.
    for pair in "$tests/data/windows-1252.txt $tests/data/windows-1252-utf8.txt" \
                "examples/accents.txt examples/accents-utf8.txt"; do
        # shellcheck disable=SC2086  # a pair of paths
        set -- $pair
        # Positions differ (the files differ in bytes), the messages must not.
        positions='s/src [0-9]*+[0-9]*\( at [0-9]*:[0-9]*\)\{0,1\},/src,/'
        tppcat --lib "$fake" "$1" | tail -n +2 | sed "$positions" >"$scratch/cp1252" || fail "$1: exit status $?"
        for encoding in auto utf-8; do
            tppcat --lib "$fake" --encoding $encoding "$2" | tail -n +2 | sed "$positions" >"$scratch/utf8" ||
                fail "$2: exit status $?"
            diff -u "$scratch/cp1252" "$scratch/utf8" | head -n 20
            cmp -s "$scratch/cp1252" "$scratch/utf8" || fail "--encoding $encoding $2 differs from $1"
        done
    done
    # Standard input is one text like a file.
    $runner "$tool" --lib "$fake" <examples/hello.txt >"$scratch/stdin" || fail "standard input: exit status $?"
    sed 's|^== examples/hello.txt$|== standard input|' "$tests/fake-expected/default.txt" | diff -u - "$scratch/stdin" ||
        fail "standard input differs from examples/hello.txt"
    # -t gives the module its text as a file would (the stand-in echoes it), and may be repeated.
    printf '%s' 'Dr. Smith left. He said "yes".' >"$scratch/said.txt"
    tppcat --lib "$fake" "$scratch/said.txt" | tail -n +2 >"$scratch/file" || fail "said.txt: exit status $?"
    tppcat --lib "$fake" -t 'Dr. Smith left. He said "yes".' >"$scratch/text" || fail "-t: exit status $?"
    head -n 1 "$scratch/text" | grep -qxF "== -t" || fail "-t: the text's name is $(head -n 1 "$scratch/text")"
    tail -n +2 "$scratch/text" | diff -u "$scratch/file" - || fail "-t differs from the same text in a file"
    tppcat --lib "$fake" -t 'One.' --text 'Two.' | grep -c '^== -t [12]$' | grep -qx 2 || fail "-t twice is not two texts"
    expect_error 2 "FILE excludes --text" -t 'One.' examples/hello.txt
    expect_error 2 "--brief requires --json" --brief examples/hello.txt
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
    expect_error 3 "user dictionary $scratch/missing.tsv: cannot open: No such file or directory" \
        --userdict "$scratch/missing.tsv" examples/hello.txt
    # A dictionary in UTF-8 must convert exactly; a text through the input layer always reads.
    printf 'caf\303\251\tanswer\n\342\230\203\tsnowman\n' >"$scratch/bad-utf8.tsv"
    expect_error 3 "bad-utf8.tsv:2:1: U+2603 has no Windows-1252 byte" --userdict "$scratch/bad-utf8.tsv" examples/hello.txt
    expect_error 3 "bad-utf8.tsv: 1 character cannot be converted to Windows-1252" --userdict "$scratch/bad-utf8.tsv" examples/hello.txt
    expect_error 3 "a user dictionary is read as UTF-8 or Windows-1252" --encoding utf-16 --userdict examples/user-dictionary.tsv examples/hello.txt
    printf '<speak>\n  <s>First.</s>\n  <s>Second.</p>\n</speak>\n' >"$scratch/broken.ssml"
    expect_error 3 "broken.ssml:3:15: mismatched tag (the messages before it were delivered)" "$scratch/broken.ssml"
    $runner "$tool" "$scratch/broken.ssml" 2>/dev/null | grep -qF 'text: "First."' || fail "broken.ssml: the message before the error is missing"
    printf '<speak><unknown>x</unknown></speak>' >"$scratch/warning.ssml"
    expect_error 0 "warning.ssml:1:8: warning: unknown element <unknown>: its content is read" "$scratch/warning.ssml"
    expect_error 2 "--encoding" --encoding latin1 examples/hello.txt
    expect_error 2 "--mask: \"abc\" is not a number" --mask abc examples/hello.txt
    expect_error 2 "--mask: \"4294967296\" is not a number" --mask 4294967296 examples/hello.txt
    expect_error 2 "--piece" --piece 0 examples/hello.txt
    expect_error 2 "--readmode" --readmode fast examples/hello.txt
    expect_error 2 "--bogus" --bogus examples/hello.txt
    expect_error 2 "--json excludes --html" --html -o "$scratch/page.html" --json examples/hello.txt
    expect_error 3 "output $scratch/no-such-folder/page.html: cannot create a file beside it" \
        --html -o "$scratch/no-such-folder/page.html" examples/hello.txt
    expect_error 3 "output $scratch: is a folder" -o "$scratch" examples/hello.txt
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
files)
    check_files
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
