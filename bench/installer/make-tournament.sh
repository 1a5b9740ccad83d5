#!/usr/bin/env bash
# Writes the description of a tournament of about MEGABYTES MiB for
# `trntool pack`, with its pictures, into FOLDER:
#   slots 0-7   noise bitmaps (24-bit BMP, incompressible), 1/8 of the size
#               each; the installer carries them without showing them
#   slots 8, 11, 10 and the terms: the sample's wallpaper, banner and square
#               picture and its terms from examples/, which start-up decodes
#               and shows as it does for a real release
# Usage: make-tournament.sh MEGABYTES FOLDER   (prints FOLDER/tournament.json)
set -euo pipefail

if [ $# -ne 2 ] || ! [ "$1" -gt 0 ] 2>/dev/null; then
  echo "usage: $0 MEGABYTES FOLDER" >&2
  exit 2
fi
megabytes=$1
folder=$2
examples=$(cd "$(dirname "$0")/../../examples" && pwd)

mkdir -p "$folder"
cp "$examples/wallpaper.jpg" "$examples/banner.bmp" "$examples/suits.gif" "$examples/terms.rtf" "$folder/"

# A 24-bit BMP of random pixels: the 54-byte header (rows of 1024 pixels are
# 3072 bytes, a multiple of four: no row padding), then the pixels, bottom up.
# Written directly: ImageMagick refuses pictures as tall as a gigabyte needs.
noise_bmp() {  # noise_bmp WIDTH HEIGHT FILE
  local pixels=$(($1 * $2 * 3))
  {
    perl -e 'print pack("a2 V v v V V l l v v V V l l V V", "BM", 54 + $ARGV[2], 0, 0, 54,
                        40, $ARGV[0], $ARGV[1], 1, 24, 0, $ARGV[2], 2835, 2835, 0, 0)' "$1" "$2" "$pixels"
    head -c "$pixels" /dev/urandom
  } >"$3"
}
width=1024
height=$((megabytes * 1024 * 1024 / 8 / (width * 3)))
pictures=""
for slot in 0 1 2 3 4 5 6 7; do
  noise_bmp "$width" "$height" "$folder/noise$slot.bmp"
  pictures+="    {\"slot\": $slot, \"kind\": \"bitmap\", \"file\": \"noise$slot.bmp\"},"$'\n'
done

cat >"$folder/tournament.json" <<EOF
{
  "name": "Kordalia bench $megabytes MB",
  "info": "Замер установщика: $megabytes МБ картинок.",
  "extra": ["Сочинский преферанс", "Замер"],
  "lines": ["Кубок Кордалии: замер установщика", "$megabytes МБ картинок"],
  "inOrder": true,
  "rounds": [
    {"seats": [
      {"style": 0, "fixed": ["", "", "", ""]},
      {"style": 1, "fixed": ["", "", "", ""]},
      {"style": 2, "fixed": ["", "", "", ""]}
    ]},
    {"seats": [
      {"style": 4, "fixed": ["sJ sQ sK sA", "", "", ""]},
      {"style": 5, "fixed": ["", "hQ hK hA", "", ""]},
      {"style": 3, "fixed": ["", "", "", "hA"]}
    ]}
  ],
  "wallpaper": {"stretch": "wall", "center": false, "shift": 24, "vertical": true},
  "pictures": [
$pictures    {"slot": 8, "kind": "jpeg", "file": "wallpaper.jpg"},
    {"slot": 11, "kind": "bitmap", "file": "banner.bmp"},
    {"slot": 10, "kind": "gif", "file": "suits.gif"}
  ],
  "terms": {"file": "terms.rtf"}
}
EOF
echo "$folder/tournament.json"
