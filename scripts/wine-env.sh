#!/bin/sh
# Runs a command with Zimrel's one Wine set-up, the one that every use of Wine
# here goes through (the cross build's test runner in cmake/WindowsCrossBuild.cmake,
# scripts/test-windows.sh, the walks and the installer test):
#   wine-env.sh <prefix> command [argument...]
# - WINEPREFIX=<prefix>, made when missing: always a folder of the build's own,
#   so that no user's prefix is touched and two clones never share one (nor
#   their Wine server, which is one per prefix);
# - WINEDEBUG=-all: Wine's own warnings would drown the tests' output;
# - WINEDLLOVERRIDES: no .NET or Internet Explorer installer offered when a
#   prefix is made, which would wait for an answer;
# - no QT_QPA_PLATFORM or QT_PLUGIN_PATH of the host's: the Windows program
#   takes its own plugins from beside it (the Qt Test suites get theirs as
#   WINEQT_x, see cmake/ZimrelQtTest.cmake).
set -eu
[ $# -ge 2 ] || { echo "usage: $0 prefix command [argument...]" >&2; exit 2; }
mkdir -p "$1"
WINEPREFIX=$(cd "$1" && pwd)
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset QT_QPA_PLATFORM QT_PLUGIN_PATH
shift
exec "$@"
