#!/usr/bin/env bash
# The scanner's build guards: the table generator takes its byte classes from the rules file's
# definitions and stops on a rule whose number is not its place, and the configuration stops on a
# flex of another version than the skeleton's.
# Usage: build_guards.sh GENERATOR SOURCE_DIR FLEX
set -uo pipefail
generator=$1 source=$2 flex=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rules=$source/scanner/scanner.l
"$generator" "$rules" "$work/tables.h" || fail "the generator refused scanner/scanner.l"
grep -q '^constexpr int kRuleOnWord = ' "$work/tables.h" || fail "no number for the rule that calls OnWord"

# A rule whose comment gives another number, and two rules out of order.
sed 's|/\* 5 sentence punctuation alone \*/|/* 55 sentence punctuation alone */|' "$rules" > "$work/renumbered.l"
cmp -s "$rules" "$work/renumbered.l" && fail "the renumbering found no rule 5 to change"
if "$generator" "$work/renumbered.l" "$work/renumbered.h" 2> "$work/renumbered.err"; then
  fail "a rule numbered 55 in fifth place was accepted"
fi
grep -q 'rule 5 is numbered 55' "$work/renumbered.err" || fail "the message does not name rule 5: $(cat "$work/renumbered.err")"
[ -e "$work/renumbered.h" ] && fail "a refused rules file left an output"
awk '/\/\* 4 word ending/{held=$0; next} {print} held && /\/\* 5 /{print held; held=""}' "$rules" > "$work/swapped.l"
"$generator" "$work/swapped.l" "$work/swapped.h" 2> /dev/null && fail "rules 4 and 5 out of order were accepted"

# A byte class changed in the rules file changes the table: 0x7F becomes a W byte.
sed 's|^W           \[\\x21-\\xFF\]{-}\[!.:;?\\x7F|W           [\\x21-\\xFF]{-}[!.:;?|' "$rules" > "$work/delete.l"
cmp -s "$rules" "$work/delete.l" && fail "the change to W found no definition to change"
"$generator" "$work/delete.l" "$work/delete.h" || fail "the generator refused the changed definition"
byte_bits() {  # the table's entry for byte $2 in header $1
  tr -d ' \n' < "$1" | sed 's/.*kByteClassBits\[256\]={//; s/,};.*//' | tr ',' '\n' | sed -n "$(($2 + 1))p"
}
[ "$(byte_bits "$work/tables.h" 127)" = 0 ] || fail "0x7F is in a class of scanner/scanner.l's table"
[ "$(byte_bits "$work/delete.h" 127)" = 1 ] || fail "0x7F did not become a W byte: $(byte_bits "$work/delete.h" 127)"

# The skeleton's flex and another.
printf '#!/bin/sh\necho "flex 2.6.5"\n' > "$work/flex"
chmod +x "$work/flex"
(cd "$source" && cmake -DFLEX_EXECUTABLE="$flex" -P scanner/flex_skeleton.cmake) > /dev/null 2>&1 ||
  fail "the skeleton refused $flex"
if (cd "$source" && cmake -DFLEX_EXECUTABLE="$work/flex" -P scanner/flex_skeleton.cmake) > "$work/other.err" 2>&1; then
  fail "the skeleton took flex 2.6.5"
fi
grep -q 'flex 2.6.5' "$work/other.err" || fail "the message does not name the other flex: $(cat "$work/other.err")"

[ $failures = 0 ] || { echo "$failures failures"; exit 1; }
echo "scanner build guards hold"
