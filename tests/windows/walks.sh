#!/bin/sh
# End-to-end walks of the Windows program under Wine: a virtual X server with a
# window manager, real key and mouse events (walks.py says which walks).
#   walks.sh path/to/zimrel.exe output-folder [walk name...]
# The Wine prefix is the output folder's own (made on the first run, kept after),
# so that no user's prefix is touched; screenshots of the windows go there too.
set -eu
program=$1
mkdir -p "$2"
output=$(cd "$2" && pwd)
shift 2
here=$(cd "$(dirname "$0")" && pwd)
rm -f "$output"/*.png "$output/stderr.txt"

mkdir -p "$output/wineprefix"
export WINEPREFIX="$output/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Of the program's own DLLs and plugins beside it, nothing comes from the host.
unset QT_QPA_PLATFORM QT_PLUGIN_PATH

# The X server's display number: one of its own, as the Linux walks take theirs.
exec xvfb-run --auto-servernum --server-num=273 -s "-screen 0 1280x1024x24" \
    /usr/bin/python3 "$here/walks.py" "$program" "$output" "$@"
