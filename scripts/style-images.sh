#!/usr/bin/env bash
# Draws the marks and arrows of the slate-grey style sheet as PNGs (Qt reads them without
# its SVG plugin), each also at twice the size for high-density screens.
# Needs imagemagick. The colours are those of src/app/resources/Windows10SlateGray.qss.
# Usage: scripts/style-images.sh   (writes into src/app/resources)
set -euo pipefail
out="$(dirname "$0")/../src/app/resources"
dark='#1B242B'     # mark on the accent fill of a checked box
dimmark='#2F3B45'  # mark on the grey fill of a disabled checked box
light='#E6EAEE'    # arrow, as the text
dim='#909CA7'      # disabled arrow, as disabled text

# Drawn 16 times larger and averaged down, so edges are smooth at both sizes.
# draw NAME WIDTH HEIGHT COLOUR MVG (MVG in the small image's pixels)
draw() {
  local name=$1 w=$2 h=$3 colour=$4 mvg=$5 s=16
  local scaled
  scaled=$(awk -v s=$s '{ for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9.]+,[0-9.]+$/) {
      split($i, p, ","); $i = p[1] * s "," p[2] * s } else if ($i ~ /^[0-9.]+$/) $i = $i * s
    print }' <<<"$mvg")
  for scale in 1 2; do
    local file="$out/$name.png"
    [ $scale = 2 ] && file="$out/$name@2x.png"
    convert -size $((w * s))x$((h * s)) xc:none -fill "$colour" -stroke "$colour" \
      -draw "$scaled" -filter box -resize $((w * scale))x$((h * scale)) \
      -strip -define png:exclude-chunks=date,time "PNG32:$file"
  done
}

check='stroke-linecap round stroke-linejoin round fill none stroke-width 2 polyline 2.5,6.2 5,8.7 9.5,3.3'
partial='stroke none rectangle 2.5,5 9.5,7'
dot='stroke none circle 6,6 9,6'
draw check 12 12 "$dark" "$check"
draw check-disabled 12 12 "$dimmark" "$check"
draw partial 12 12 "$dark" "$partial"
draw partial-disabled 12 12 "$dimmark" "$partial"
draw dot 12 12 "$dark" "$dot"
draw dot-disabled 12 12 "$dimmark" "$dot"

up='stroke none polygon 0,5 4.5,0.5 9,5'
down='stroke none polygon 0,0 4.5,4.5 9,0'
draw arrow-up 9 5 "$light" "$up"
draw arrow-up-disabled 9 5 "$dim" "$up"
draw arrow-down 9 5 "$light" "$down"
draw arrow-down-disabled 9 5 "$dim" "$down"

# The window's icon at the size of its drawing: a title bar or a task switcher shows no
# more, and decoding it at every start costs a sixteenth of the 256-pixel one the package
# installs.
convert "$out/fichas.png" -filter Lanczos -resize 64x64 \
  -strip -define png:exclude-chunks=date,time "PNG32:$out/fichas-64.png"
