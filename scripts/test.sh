#!/bin/sh
# Builds Zimrel with every test and runs them all headless; ends with ctest's summary.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/configure.sh"
cmake --build "$root/build" -j2
"$root/scripts/test-windows.sh"
"$root/scripts/test-sanitizers.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/build" --output-on-failure -j2
