#!/bin/sh
# Configures the native build in build/ (shared by the run, package and test
# commands); further arguments go to cmake, e.g. -DZIMREL_TESTS=OFF, or
# -DZIMREL_WERROR=ON from the test command.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
