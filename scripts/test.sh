#!/bin/sh
# Builds Zimrel with every test and runs them all headless; ends with ctest's summary.
# Warnings are errors here. The Windows half (the store under Wine) and the
# native half both run, whatever the other gives, and the command fails if
# either failed, so that one failure never hides the other half's results.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" build package test
"$root/scripts/configure.sh" -DZIMREL_TESTS=ON -DZIMREL_WERROR=ON
native=0
cmake --build "$root/build" -j2 || native=$?
windows=0
"$root/scripts/test-windows.sh" || windows=$?
if [ "$native" -eq 0 ]; then
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$root/build" --output-on-failure -j2 || native=$?
fi
[ "$windows" -eq 0 ] || echo "The Windows half failed (scripts/test-windows.sh)." >&2
[ "$native" -eq 0 ] || echo "The native half failed (build or ctest in build/)." >&2
[ "$windows" -eq 0 ] && [ "$native" -eq 0 ]
