#!/usr/bin/env bash
# The sample tournament from end to end: set the machine up, build, pack
# examples/tournament.json into out/demo/, read it back with trntool dump, and
# show a few deals and what two deal styles do to the suits.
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

step "done: $out/kordalia-cup.trn"
