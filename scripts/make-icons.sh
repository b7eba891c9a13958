#!/bin/sh
# Renders Zimrel's pictures from the SVG drawings in resources/icons/. The results are
# committed, so a build never needs these tools; run this after changing a drawing.
#   zimrel-<size>.png   one for each size of ZIMREL_ICON_SIZES in CMakeLists.txt: Linux
#                       icon theme, window icon, about picture (128)
#   zimrel.ico          Windows icon: the largest size stored as PNG, the rest as
#                       32-bit bitmaps with alpha
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
icons=$root/resources/icons
sizes=$(sed -n 's/^ *set(ZIMREL_ICON_SIZES \([0-9 ]*\))$/\1/p' "$root/CMakeLists.txt")
[ -n "$sizes" ] || { echo "no ZIMREL_ICON_SIZES in $root/CMakeLists.txt" >&2; exit 1; }
largest_first=$(printf '%s\n' $sizes | sort -rn)

# The thin lines of the full drawing turn to grey at small sizes: those sizes have a
# drawing of their own, zimrel-<size>.svg.
for size in $largest_first; do
    drawing=zimrel-$size.svg
    [ -f "$icons/$drawing" ] || drawing=zimrel.svg
    rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio \
        --output "$icons/zimrel-$size.png" "$icons/$drawing"
done

cd "$icons"
largest=$(printf '%s\n' $largest_first | head -n 1)
rest=$(printf 'zimrel-%s.png\n' $largest_first | tail -n +2)
icotool --create --output=zimrel.ico --raw="zimrel-$largest.png" --bit-depth=32 $rest
icotool --list zimrel.ico
