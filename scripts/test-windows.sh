#!/bin/sh
# Cross-builds Zimrel for 64-bit Windows (mingw-w64) into build/windows: the
# program with the DLLs it needs beside it, the store's tests, the toolkit's and
# the windows' Qt Test suites and the end-to-end walks of the program, and runs
# them all under Wine through ctest on a virtual X server (Wine opens its windows
# there, hidden ones included). Qt for Windows comes from
# scripts/build-qt-windows.sh, which builds it once into a cache. Then it says
# how many store cases ran on both backends (when the native build in build/
# has its store tests) and which cases Wine could not decide. The checks of the
# host rather than of a build (label host) are the native part's.
#
# On every core: CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, where
# set, say how many jobs build and test instead.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build="$root/build/windows"

# Part of the test command: warnings are errors here.
sh scripts/configure-windows.sh -DZIMREL_TESTS=ON -DZIMREL_WERROR=ON
cmake --build --preset windows

# Under a virtual X server of its own, on the first free display, with one
# persistent Wine server started there, in the prefix that the tests' runner
# uses (cmake/WindowsCrossBuild.cmake): otherwise every test starts its own, and
# a server or service started by a test keeps ctest's output pipe open after
# the test ends. Its streams and wineboot's are detached for the same reason.
under_x() {
    sh "$root/scripts/wine-env.sh" "$build/wineprefix" \
        xvfb-run --auto-servernum -s "-screen 0 1280x1024x24" sh -c '
        wineserver -k >/dev/null 2>&1 || true
        wineserver -p </dev/null >/dev/null 2>&1
        wineboot </dev/null >/dev/null 2>&1
        status=0
        "$@" || status=$?
        wineserver -k >/dev/null 2>&1 || true
        exit $status' under_x "$@"
}
results() {
    /usr/bin/python3 "$root/scripts/windows_results.py" "$@"
}

status=0
under_x ctest --preset windows -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" \
    --output-junit "$build/results.xml" || status=$?
# When every failed case is one that Wine did not start at all, they never ran,
# and they run once more. When any case ran and failed, nothing runs again.
if [ "$status" -ne 0 ]; then
    unstarted=$(results unstarted "$build/results.xml")
    if [ -n "$unstarted" ]; then
        echo "Wine did not start these cases; running them once more: $unstarted"
        status=0
        under_x ctest --preset windows -R "$unstarted" || status=$?
    fi
fi

echo
results summary "$build" "$root/build"
if [ "$status" -eq 0 ]; then
    echo "The Windows part passed."
else
    echo "The Windows part failed: the cases above (ctest in build/windows)." >&2
fi
exit $status
