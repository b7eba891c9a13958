#!/bin/sh
# Configures the native build in build/ (shared by the run, package and test
# commands) with the preset `native` (CMakePresets.json); further arguments go
# to cmake, e.g. -DZIMREL_TESTS=OFF, or -DZIMREL_WERROR=ON from the test command.
set -eu
cd "$(dirname "$0")/.."
cmake --preset native "$@"
