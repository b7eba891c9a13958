#!/bin/sh
# Configures the Windows cross build in build/windows (shared by the Windows
# test and package commands) with the preset `windows` (CMakePresets.json),
# against Qt for Windows from the cache that scripts/build-qt-windows.sh fills
# (built there first when missing). Further arguments go to cmake, e.g.
# -DZIMREL_WERROR=ON from the test command.
set -eu
cd "$(dirname "$0")/.."
# Its standard output is the cache's path alone; a failed build stops here, with
# its own message on the standard error. The path is the machine's, so the
# preset reads it from the environment.
ZIMREL_QT_WINDOWS=$(sh scripts/build-qt-windows.sh)
export ZIMREL_QT_WINDOWS
cmake --preset windows "$@"
