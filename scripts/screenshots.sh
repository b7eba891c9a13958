#!/bin/sh
# Takes the pictures of Zimrel in docs/: the main window with a few notes, the about
# window, a note and the new-note window, under a virtual X server with a window manager,
# so the frames are the ones a desktop draws. Not part of the tests; run it after changing how a window looks.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
docs="$root/docs"

if [ -z "${ZIMREL_SCREENSHOT_DISPLAY:-}" ]; then
    [ -f "$root/build/build.ninja" ] || "$root/scripts/configure.sh"
    (cd "$root" && cmake --build --preset native --target zimrel)
    # xvfb-run picks a free display and waits until the server is up.
    exec xvfb-run --auto-servernum --server-args="-screen 0 800x640x24" \
        env ZIMREL_SCREENSHOT_DISPLAY=1 sh "$0"
fi

work=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A notes folder with a few notes, one of them in a subfolder.
notes="$work/Zimrel"
mkdir -p "$notes/Werk"
printf 'Melk\r\nBrood\r\nAppels\r\n' >"$notes/Boodschappen.txt"
printf 'Oma: 12 maart\r\nSanne: 3 juni\r\n' >"$notes/Verjaardagen.txt"
printf 'Een kas achter de schuur.\r\n' >"$notes/Ideeën voor de tuin.txt"
printf 'Offerte versturen\r\n' >"$notes/Werk/Planning.txt"

openbox >/dev/null 2>&1 &
pids="$!"

unset QT_QPA_PLATFORM
localappdata="$work" "$root/build/zimrel" &
pids="$pids $!"

# The first visible window with this caption, once there is one.
window_named() {
    found=$(xdotool search --sync --onlyvisible --name "$1") || {
        echo "$0: no window named $1" >&2
        exit 1
    }
    printf '%s\n' "$found" | head -n 1
}

main=$(window_named '^Zimrel$')
xdotool windowactivate --sync "$main"
mkdir -p "$docs"
import -window "$main" -frame "$docs/main-window.png"

# The about window: open "Over" in the menu bar by keyboard from the first menu, then
# its only entry.
xdotool mousemove --window "$main" 20 10 click 1
xdotool key Right Right Return
about=$(window_named '^Over Zimrel$')
xdotool windowactivate --sync "$about"
import -window "$about" -frame "$docs/about-window.png"

xdotool windowactivate --sync "$about" key alt+F4
xdotool windowactivate --sync "$main"

# The note window: a click on the third title (rows are about 24 pixels high).
xdotool mousemove --window "$main" 60 80 click 1
note=$(window_named '^Ideeën voor de tuin$')
xdotool windowactivate --sync "$note"
import -window "$note" -frame "$docs/note-window.png"
xdotool windowactivate --sync "$note" key alt+F4
xdotool windowactivate --sync "$main"

# The new-note window: "Nieuw" under "Notitie", with a title and a line typed.
xdotool mousemove --window "$main" 20 10 click 1
xdotool key Right Return
new=$(window_named '^Nieuwe notitie$')
xdotool windowactivate --sync "$new"
xdotool type --delay 5 "Vakantie: tent, slaapzakken, kaart"
import -window "$new" -frame "$docs/new-note-window.png"

echo "Written: $docs/main-window.png $docs/about-window.png $docs/note-window.png" \
    "$docs/new-note-window.png"
