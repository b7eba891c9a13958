#!/bin/sh
# Smoke test: the real program on a virtual X server, with the desktop's
# accessibility bus. A prepared notes folder must show in the main window's
# list as a screen reader sees it; closing the window must end with exit code 0.
#   smoke.sh path/to/zimrel
set -eu
program=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

mkdir -p "$work/Zimrel/Werk" "$work/run"
chmod 700 "$work/run"
printf 'melk\r\nbrood\r\n' > "$work/Zimrel/Boodschappen.txt"
printf 'a\r\n' > "$work/Zimrel/Alfa.txt"
printf 'plan\r\n' > "$work/Zimrel/Werk/plan.txt"

export localappdata="$work"
export XDG_RUNTIME_DIR="$work/run"
# The test command runs everything else offscreen; this one needs the X server.
export QT_QPA_PLATFORM=xcb
# Qt talks to the accessibility bus only when asked or when a screen reader runs.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# A display number of its own to start from, so that it does not race other
# virtual X servers started at the same moment for the first free number.
exec xvfb-run --auto-servernum --server-num=173 -s "-screen 0 1280x1024x24" \
    dbus-run-session -- /usr/bin/python3 "$here/smoke.py" "$program" \
    "Alfa" "Boodschappen" "Werk\\plan"
