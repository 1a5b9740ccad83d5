#!/usr/bin/env bash
# The sample tournament from end to end: set the machine up, build, pack
# examples/tournament.json into out/demo/, read it back with trntool dump, and
# show a few deals and what two deal styles do to the suits, then show the
# display components with the sample's pictures in the gallery (a screenshot
# is left in out/demo/gallery.bmp).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=out/demo
trntool=build/native/tools/trntool/trntool

step() { printf '\n== %s\n' "$*"; }

step "setting up"
scripts/setup.sh

step "building the native preset"
cmake --preset native >/dev/null
cmake --build --preset native

step "packing examples/tournament.json"
rm -rf "$out"
mkdir -p "$out"
"$trntool" pack examples/tournament.json -o "$out/kordalia-cup.trn"

step "the tournament file, read back (pictures and terms into $out/extracted)"
"$trntool" dump "$out/kordalia-cup.trn" --extract "$out/extracted"
"$trntool" pack "$out/extracted/tournament.json" -o "$out/repacked.trn" >/dev/null
cmp "$out/kordalia-cup.trn" "$out/repacked.trn"
echo "packing the extracted description gives the same bytes"

step "a few deals"
for n in 0 1 3 4; do
  echo "deal $n (style $((n % 5))):"
  "$trntool" deal "$n"
done
echo "deal 7 with all spades fixed for hand 0 and the ace of hearts for the talon:"
"$trntool" deal 7 --fixed "s7 s8 s9 s10 sJ sQ sK sA|||hA"

step "how an even style and a long-suit style spread the suits"
"$trntool" stats --style 0 --count 2000 --seed 1
"$trntool" stats --style 4 --count 2000 --seed 1

step "the display components with the sample's pictures (gallery)"
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target gallery
. scripts/wine-session.sh
wine_session_start "$root"
gallery=build/win32/tools/gallery/gallery.exe
wine "$gallery" "$(winepath -w "$out/kordalia-cup.trn")" --screenshot "$(winepath -w "$out/gallery.bmp")"
echo "screenshot: $out/gallery.bmp"
if [ -z "$wine_session_xvfb" ]; then
  echo "the gallery is open on $DISPLAY: close its window to finish"
  wine "$gallery" "$(winepath -w "$out/kordalia-cup.trn")"
fi

step "done: $out/kordalia-cup.trn"
