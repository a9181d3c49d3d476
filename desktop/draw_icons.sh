#!/usr/bin/env bash
# Draws the fixed-size icons from the scalable one, for desktops and software centres
# that look for a bitmap of a given size in the hicolor theme:
#   icons/48x48/chat-client.png, icons/128x128/chat-client.png
# Needs rsvg-convert (librsvg2-bin). scripts/package --check draws them again and
# compares, so the bitmaps cannot drift from the SVG.
#
#   draw_icons.sh [OUT_DIR]    (default: the icons/ folder beside this script)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/icons}
for size in 48 128; do
    mkdir -p "$out/${size}x$size"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "$out/${size}x$size/chat-client.png" "$here/../assets/chat-client.svg"
done
