#!/bin/sh
# Builds Zimrel and starts it. Installs only what building and running need.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" build
# A first build leaves out the tests, whose packages running does not install;
# a build that the test command has configured keeps them.
if [ -f "$root/build/CMakeCache.txt" ]; then
    "$root/scripts/configure.sh"
else
    "$root/scripts/configure.sh" -DZIMREL_TESTS=OFF
fi
(cd "$root" && cmake --build --preset native --target zimrel)
exec "$root/build/zimrel"
