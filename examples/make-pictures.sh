#!/usr/bin/env bash
# Draws the sample tournament's pictures with ImageMagick from drawing commands
# alone (no fonts, no outside images), so they are ours to ship:
#   wallpaper.jpg  slot 8, the wallpaper tile (green baize with a lattice)
#   banner.bmp     slot 11, the dialog's strip picture (200 x 34, the size it is shown at)
#   suits.gif      slot 10, the dialog's square picture (100 x 100)
#   cup.ico        the release's own icon ("icon"), 32 x 32 and 16 x 16
# Run it from anywhere; it writes beside itself.
set -euo pipefail
cd "$(dirname "$0")"

# Suit symbols centred on (x, y), R being a quarter of their height.
heart()   { local x=$1 y=$2 r=$3; echo "circle $((x-r)),$((y-r/2)) $((x-r)),$((y-r/2-r)) circle $((x+r)),$((y-r/2)) $((x+r)),$((y-r/2-r)) polygon $((x-2*r)),$((y-r/4)) $((x+2*r)),$((y-r/4)) $x,$((y+2*r))"; }
diamond() { local x=$1 y=$2 r=$3; echo "polygon $x,$((y-2*r)) $((x+3*r/2)),$y $x,$((y+2*r)) $((x-3*r/2)),$y"; }
spade()   { local x=$1 y=$2 r=$3; echo "circle $((x-r)),$((y+r/3)) $((x-r)),$((y+r/3-r)) circle $((x+r)),$((y+r/3)) $((x+r)),$((y+r/3-r)) polygon $((x-2*r)),$((y+r/8)) $((x+2*r)),$((y+r/8)) $x,$((y-2*r)) polygon $x,$((y+r/2)) $((x-r)),$((y+2*r)) $((x+r)),$((y+2*r))"; }
club()    { local x=$1 y=$2 r=$3 c=$(( $3 * 4 / 5 )); echo "circle $x,$y $x,$((y-r/2-1)) circle $x,$((y-r)) $x,$((y-r-c)) circle $((x-r)),$((y+r/3)) $((x-r)),$((y+r/3-c)) circle $((x+r)),$((y+r/3)) $((x+r)),$((y+r/3-c)) polygon $x,$y $((x-r)),$((y+2*r)) $((x+r)),$((y+2*r))"; }

red='#c8102e'
black='#1a1a1a'

convert -size 128x128 xc:'#1e5b38' \
  -fill '#236842' -draw "polygon 64,0 128,64 64,128 0,64" \
  -stroke '#2d7a4f' -strokewidth 3 -draw "line 0,0 128,128" -draw "line 128,0 0,128" \
  -stroke none -fill '#174a2d' -draw "circle 64,64 64,58" \
  -quality 85 -strip wallpaper.jpg

convert -size 200x34 gradient:'#0b2a6f'-'#2f5fbf' \
  -fill '#f4f1e8' -draw "roundrectangle 6,3 194,30 6,6" \
  -fill "$black" -draw "$(spade 40 16 5)" \
  -fill "$red" -draw "$(heart 80 15 5)" \
  -fill "$red" -draw "$(diamond 120 16 5)" \
  -fill "$black" -draw "$(club 160 15 5)" \
  -strip BMP3:banner.bmp

convert -size 100x100 xc:'#1e5b38' \
  -fill '#f4f1e8' -stroke '#bfb8a0' -draw "roundrectangle 8,8 91,91 8,8" -stroke none \
  -fill "$black" -draw "$(spade 30 30 7)" \
  -fill "$red" -draw "$(heart 70 29 7)" \
  -fill "$red" -draw "$(diamond 30 70 7)" \
  -fill "$black" -draw "$(club 70 68 7)" \
  -colors 16 -strip suits.gif

convert -size 48x48 xc:none \
  -fill '#1e5b38' -draw "roundrectangle 0,0 47,47 9,9" \
  -fill '#f4f1e8' -draw "roundrectangle 3,3 44,44 7,7" \
  -fill "$black" -draw "$(spade 15 15 4)" \
  -fill "$red" -draw "$(heart 33 15 4)" \
  -fill "$red" -draw "$(diamond 15 33 4)" \
  -fill "$black" -draw "$(club 33 32 4)" \
  -define icon:auto-resize=32,16 -strip cup.ico
