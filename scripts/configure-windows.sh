#!/bin/sh
# Configures the Windows cross build in build/windows (shared by the Windows
# test and package commands), against Qt for Windows from the cache that
# scripts/build-qt-windows.sh fills (built there first when missing). Further
# arguments go to cmake, e.g. -DZIMREL_WERROR=ON from the test command.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
# Its standard output is the cache's path alone; a failed build stops here, with
# its own message on the standard error.
qt=$("$root/scripts/build-qt-windows.sh")
cmake -S "$root" -B "$root/build/windows" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DZIMREL_QT_WINDOWS="$qt" "$@"
