#!/usr/bin/env bash
# Writes the expected outputs of the tppcat tests from a native build; review the diff before
# committing. Usage: tools/tppcat/tests/update-expected.sh [--fake] [BUILD_DIR]
#   without --fake: tests/expected/ from the real module (after a change to its output)
#   with --fake:    tests/fake-expected/ from the stand-in module (after changing tppcat's output)
# BUILD_DIR defaults to build/native (cmake --preset native && cmake --build --preset native).
set -euo pipefail
cd "$(dirname "$0")/../../.."
group=update-examples
if [ "${1:-}" = --fake ]; then
    group=update-fake
    shift
fi
build=${1:-build/native}
cmake --build "$build" --target tppcat tppcat_fake_module tppcat_fake_incomplete quilla60
exec bash tools/tppcat/tests/run-tests.sh "$group" "$build/tppcat" \
    "$build/tppcat-tests/tppcat_fake_module.so" "$build/tppcat-tests/tppcat_fake_incomplete.so"
