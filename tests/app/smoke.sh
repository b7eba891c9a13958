#!/bin/sh
# End-to-end walks: the real program on a virtual X server with a window
# manager and the desktop's accessibility bus, driven by real key and mouse
# events (smoke.py says which walks).
#   smoke.sh path/to/zimrel [walk name...]
set -eu
program=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

mkdir -p "$work/run"
chmod 700 "$work/run"
# For the accessibility bus and the window manager; the program itself gets a
# clean environment from smoke.py.
export XDG_RUNTIME_DIR="$work/run"
# The test command runs everything else offscreen; this one needs the X server.
export QT_QPA_PLATFORM=xcb
# Qt talks to the accessibility bus only when asked or when a screen reader runs.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# On an X server of its own, on the first free display.
exec xvfb-run --auto-servernum -s "-screen 0 1280x1024x24" \
    dbus-run-session -- /usr/bin/python3 "$here/smoke.py" "$program" "$@"
