#!/bin/sh
# Renders Zimrel's pictures from the SVG drawings in resources/icons/. The results are
# committed, so a build never needs these tools; run this after changing a drawing.
#   PNGs 256, 128, 64, 48, 32 and 16   Linux icon theme, window icon, about picture (128)
#   zimrel.ico                         Windows icon: 256 stored as PNG, the rest as
#                                      32-bit bitmaps with alpha
set -eu
icons=$(cd "$(dirname "$0")/../resources/icons" && pwd)

render() { # drawing, size
    rsvg-convert --width "$2" --height "$2" --keep-aspect-ratio \
        --output "$icons/zimrel-$2.png" "$icons/$1"
}

for size in 256 128 64 48; do
    render zimrel.svg "$size"
done
# The thin lines of the full drawing turn to grey below 48 pixels.
render zimrel-32.svg 32
render zimrel-16.svg 16

cd "$icons"
icotool --create --output=zimrel.ico --raw=zimrel-256.png --bit-depth=32 \
    zimrel-128.png zimrel-64.png zimrel-48.png zimrel-32.png zimrel-16.png
icotool --list zimrel.ico
