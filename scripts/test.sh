#!/bin/sh
# Builds Zimrel with every test and runs them all headless; ends with ctest's summary.
# Warnings are errors here. The Windows part (the store under Wine), the
# sanitizer build and the native part all run, whatever the others give, and the
# command fails if any failed, so that one failure never hides the others' results.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" build package test
"$root/scripts/configure.sh" -DZIMREL_TESTS=ON -DZIMREL_WERROR=ON
native=0
cmake --build "$root/build" -j2 || native=$?
windows=0
"$root/scripts/test-windows.sh" || windows=$?
sanitizers=0
"$root/scripts/test-sanitizers.sh" || sanitizers=$?
if [ "$native" -eq 0 ]; then
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$root/build" --output-on-failure -j2 || native=$?
fi
[ "$windows" -eq 0 ] || echo "The Windows half failed (scripts/test-windows.sh)." >&2
[ "$sanitizers" -eq 0 ] || echo "The sanitizer build failed (scripts/test-sanitizers.sh)." >&2
[ "$native" -eq 0 ] || echo "The native half failed (build or ctest in build/)." >&2
[ "$windows" -eq 0 ] && [ "$sanitizers" -eq 0 ] && [ "$native" -eq 0 ]
