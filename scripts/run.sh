#!/bin/sh
# Builds Zimrel and starts it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/configure.sh"
cmake --build "$root/build" -j2 --target zimrel
exec "$root/build/zimrel"
