#!/bin/bash
# Registers and unregisters the real DLL with Wine's regsvr32 and checks what reg.exe reads back.
# Usage: regsvr32.sh WINE WINESERVER DLL, with WINEPREFIX naming the test prefix: it is copied, and
# only the private copy is ever changed.
set -u

wine=$1 wineserver=$2 dll=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/quilla60-regsvr32.XXXXXX") || exit 1
cleanup() {
    "$wineserver" -w  # the copy's own server; waits until it has gone
    rm -rf "$work"
}
cp -a "$WINEPREFIX" "$work/prefix" || { rm -rf "$work"; exit 1; }
export WINEPREFIX=$work/prefix WINEARCH=win32
trap cleanup EXIT
cp "$dll" "$work/QUILLA60.DLL" && cd "$work" || exit 1

eng_gb='HKEY_LOCAL_MACHINE\SOFTWARE\VLM\TTS\V6.0\TPP\ENG_GB'
class_key='HKEY_CLASSES_ROOT\CLSID\{6D3F19B4-52C7-4E08-A1D5-7B9E2C40F863}'
misc_info="$class_key\\MiscInfo"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs regsvr32 with the given options; it must answer 0 and say what it did.
regsvr32() {
    local expected=$1
    shift
    local output status
    output=$("$wine" regsvr32 "$@" QUILLA60.DLL 2>&1)
    status=$?
    output=${output//$'\r'/}
    [ "$status" -eq 0 ] || fail "regsvr32 $* answered $status: $output"
    [ "$output" = "regsvr32: Successfully $expected DLL 'QUILLA60.DLL'" ] || fail "regsvr32 $* said: $output"
}

query() { "$wine" reg query "$1" 2>&1 | tr -d '\r'; }
exists() { "$wine" reg query "$1" >/dev/null 2>&1; }

# The key's whole listing (values and subkeys) must be exactly the expected lines.
expect_listing() {
    local key=$1 expected actual
    shift
    expected=$(printf '\n%s\n' "$key"; printf '    %s\n' "$@")
    actual=$(query "$key")
    [ "$actual" = "$expected" ] || fail "$key reads back as:$actual"$'\n'"expected:$expected"
}

expect_gone() {
    exists "$1" && fail "$1 is still there: $(query "$1")"
}

# Every key a registration could touch, as reg.exe exports them.
snapshot() {
    "$wine" reg export 'HKLM\Software' "$1-machine.reg" /y >/dev/null 2>&1 &&
        "$wine" reg export 'HKCU' "$1-user.reg" /y >/dev/null 2>&1 || fail "reg export $1"
}

expect_snapshot() {
    snapshot after
    cmp -s clean-machine.reg after-machine.reg && cmp -s clean-user.reg after-user.reg || fail "$1"
}

windows_directory=$("$wine" cmd /c 'echo %windir%' | tr -d '\r')
[ -n "$windows_directory" ] || fail "no Windows directory"

exists 'HKEY_LOCAL_MACHINE\SOFTWARE\VLM' && fail "the prefix already holds HKLM\\SOFTWARE\\VLM"
expect_gone "$class_key"
snapshot clean

# Unregistering what was never registered succeeds and changes nothing.
regsvr32 unregistered /u
expect_snapshot "unregistration on a clean prefix changed the registry"

# Registration writes exactly the table.
regsvr32 registered
expect_listing "$eng_gb" \
    'CTX_TEXT    REG_SZ    {6D3F19B4-52C7-4E08-A1D5-7B9E2C40F863}' \
    'Language    REG_SZ    British English'
expect_listing "$misc_info" \
    'Command    REG_SZ    Text' \
    'Description    REG_SZ    Normal Text Processing' \
    'Manufacturer    REG_SZ    Velmora' \
    "Name    REG_SZ    $windows_directory\\VELSYS\\Tpp\\QUILLA60.DLL" \
    'Version    REG_SZ    V6.00'

# Unregistration removes the values and every key the registration created, and nothing else.
regsvr32 unregistered /u
expect_gone 'HKEY_LOCAL_MACHINE\SOFTWARE\VLM'
expect_gone "$class_key"
exists 'HKEY_LOCAL_MACHINE\SOFTWARE' && exists 'HKEY_CLASSES_ROOT\CLSID' || fail "a root's first key went"
expect_snapshot "register then unregister left the registry changed"

# A foreign value under ENG_GB survives with its key and ancestors; the rest goes.
regsvr32 registered
"$wine" reg add "$eng_gb" /v Foreign /t REG_SZ /d kept /f >/dev/null 2>&1 || fail "reg add"
regsvr32 unregistered /u
expect_listing "$eng_gb" 'Foreign    REG_SZ    kept'
for ancestor in 'VLM\TTS\V6.0\TPP' 'VLM\TTS\V6.0' 'VLM\TTS' 'VLM'; do
    exists "HKEY_LOCAL_MACHINE\\SOFTWARE\\$ancestor" || fail "HKLM\\SOFTWARE\\$ancestor went"
done
expect_gone "$class_key"
"$wine" reg delete 'HKEY_LOCAL_MACHINE\SOFTWARE\VLM' /f >/dev/null 2>&1 || fail "reg delete"
expect_snapshot "unregistration beside a foreign value touched other keys"

echo "regsvr32 registration and unregistration: all checks passed"
