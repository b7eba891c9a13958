#!/bin/sh
# End-to-end walks of the Windows program under Wine: a virtual X server with a
# window manager, real key and mouse events (walks.py says which walks).
#   walks.sh path/to/zimrel.exe output-folder [walk name...]
# The Wine prefix is the output folder's own (made on the first run, kept after),
# with the Wine set-up of scripts/wine-env.sh; screenshots of the windows go
# there too.
set -eu
program=$1
mkdir -p "$2"
output=$(cd "$2" && pwd)
shift 2
here=$(cd "$(dirname "$0")" && pwd)
rm -f "$output"/*.png "$output/stderr.txt"

# On an X server of its own, on the first free display.
exec sh "$here/../../scripts/wine-env.sh" "$output/wineprefix" \
    xvfb-run --auto-servernum -s "-screen 0 1280x1024x24" \
    /usr/bin/python3 "$here/walks.py" "$program" "$output" "$@"
