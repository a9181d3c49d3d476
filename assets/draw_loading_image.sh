#!/usr/bin/env bash
# Draws the loading picture: loading_image.png (20 × 20) and loading_image@2x.png
# (40 × 40, for screens with two device pixels per logical pixel). Both come from one
# drawing made 320 pixels wide and averaged down, so the two show the same ring and
# the larger is sharp rather than an enlarged copy. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT
# A ring around the centre, dark on its left half and light on its right.
convert -size 320x320 xc:none \
    -fill '#5A5A5A' -draw 'circle 160,160 160,24' \
    -fill '#B0B0B0' -draw "path 'M 160,24 A 136,136 0 0,1 160,296 Z'" \
    \( -size 320x320 xc:black -fill white -draw 'circle 160,160 160,24' \
       -fill black -draw 'circle 160,160 160,92' \) \
    -alpha off -compose CopyOpacity -composite "$big"
for size in 20:loading_image.png 40:loading_image@2x.png; do
    convert "$big" -scale "${size%%:*}x${size%%:*}" -strip "PNG32:${size#*:}"
done
