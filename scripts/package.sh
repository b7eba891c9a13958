#!/bin/sh
# Builds the Debian package build/zimrel_<version>_<architecture>.deb.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" build package
if [ -f "$root/build/CMakeCache.txt" ]; then
    "$root/scripts/configure.sh"
else
    "$root/scripts/configure.sh" -DZIMREL_TESTS=OFF
fi
# Everything the package holds: the program, the compressed manual page and changelog.
cd "$root"
cmake --build --preset native --target zimrel zimrel_manual zimrel_package_changelog
cd build
cpack -G DEB
