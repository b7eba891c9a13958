#!/bin/sh
# Cross-builds the note store and its tests for 64-bit Windows (mingw-w64) into
# build/win32 and runs them under Wine through ctest.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/win32"

# The same prefix and settings as the emulator line of the toolchain file, so that
# the server started here is the one the tests talk to.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"

# One persistent server for the whole run: otherwise every test starts its own,
# and a server started by a test keeps ctest's output pipe open after the test
# ends. Its streams and wineboot's are detached for the same reason.
wineserver -k >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
trap 'exit 1' INT TERM HUP
wineboot </dev/null >/dev/null 2>&1

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DZIMREL_STORE_ONLY=ON
cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure -j2
