#!/usr/bin/env bash
# Checks that a DLL carries a version resource whose FileVersion string is VERSION.
# Usage: check-version.sh DLL VERSION; non-zero, with a line saying what is missing, otherwise.
set -euo pipefail
dll=$1 version=$2
python3 - "$dll" "$version" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
# The resource's strings are UTF-16LE: the key, padding to 4 bytes, then the value.
key = "FileVersion".encode("utf-16-le")
at = data.find(key)
if at < 0:
    sys.exit("check-version: %s has no version resource" % sys.argv[1])
tail = data[at + len(key):at + len(key) + 200].decode("utf-16-le", "replace").lstrip("\0")
value = tail.split("\0", 1)[0]
if value != sys.argv[2]:
    sys.exit("check-version: %s says FileVersion %r, not %r" % (sys.argv[1], value, sys.argv[2]))
PY
