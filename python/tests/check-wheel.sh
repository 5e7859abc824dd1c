#!/usr/bin/env bash
# Builds the wheel into a scratch folder, installs it there with pip --no-index and imports the
# installed package, which must read with the module library the wheel carries.
# Usage: check-wheel.sh PYTHON PACKAGE_DIR VERSION LICENSE
set -u
python=$1 package=$2 version=$3 license=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$(dirname "$0")/.."
wheel=$("$python" make_wheel.py "$package" "$version" "$license" "$scratch/dist") || exit 1
"$python" -m pip install --quiet --no-index --no-deps --disable-pip-version-check --target "$scratch/site" "$wheel" ||
    { echo "FAIL: pip does not install $wheel"; exit 1; }
got=$(cd "$scratch" && env -u LD_LIBRARY_PATH PYTHONPATH="$scratch/site" "$python" -c \
      'import quilla60; print([m.text for m in quilla60.read("Dr. Smith left. He said yes.")]); print(quilla60._quilla60._library_path())' 2>&1)
[ "$(head -n 1 <<<"$got")" = "['Dr. Smith left.', 'He said yes.']" ] || { echo "FAIL: the installed wheel: $got"; exit 1; }
[[ "$(tail -n 1 <<<"$got")" == "$scratch/site/quilla60/"* ]] ||
    { echo "FAIL: the installed wheel loaded $(tail -n 1 <<<"$got")"; exit 1; }
"$python" -m zipfile -l "$wheel" | grep -q 'quilla60-.*dist-info/RECORD' || { echo "FAIL: no RECORD"; exit 1; }
echo "wheel: $(basename "$wheel") installs and reads"
