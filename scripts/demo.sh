#!/usr/bin/env bash
# The main job on the sample tournament: set the machine up, build the
# installer stub and trntool, pack examples/tournament.json, make the release
# with `trntool build` (its name, version and icon from the description), write its deal sheets (out/demo/sheets.html with
# `trntool sheets`) and its preview (out/demo/preview/ with `trntool preview`:
# the installer's pages as a player sees them, taken in a throw-away Wine
# prefix), and install it into a demo Wine prefix whose
# stand-in game folder is recorded in the registry as the game would record
# it. The release runs on the display when there is one, otherwise on a
# virtual one; a driver presses through the whole installation like a user
# (and then through installing it again, which asks first) and leaves a
# screenshot of every page in out/demo/screenshots/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=out/demo
trntool=build/native/tools/trntool/trntool
win=build/win32

step() { printf '\n== %s\n' "$*"; }

step "setting up"
scripts/setup.sh

step "building trntool (native) and the installer stub, the preview driver, the driver and the stand-in game (Windows)"
cmake --preset native >/dev/null
cmake --build --preset native --target trntool
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target trnsetup trnpreview drive_install e2e_standin_game

step "packing examples/tournament.json and making the release"
rm -rf "$out"
mkdir -p "$out/screenshots"
"$trntool" pack examples/tournament.json -o "$out/kordalia-cup.trn"
"$trntool" build examples/tournament.json -o "$out/kordalia-cup.exe" --stub "$win/tools/trntool/trnsetup.exe"

step "the deal sheets: every round's deals, a page per round to look at or print"
"$trntool" sheets "$out/kordalia-cup.exe" -o "$out/sheets.html"
echo "open $root/$out/sheets.html in a browser"

step "the preview: the installer's pages as a player sees them (under Wine, in a throw-away prefix, on a virtual display)"
KORDALIA_WINEPREFIX="$root/.cache/wineprefix" \
  "$trntool" preview "$out/kordalia-cup.exe" -o "$out/preview" --driver "$win/tools/trntool/trnpreview.exe"

step "a demo Wine prefix with the game installed in C:\\Program Files\\Kordalia\\"
# A copy of the prepared prefix, so the demo never touches the tests' registry.
cp -a .cache/wineprefix "$out/wineprefix"
export WINEPREFIX="$root/$out/wineprefix"
. scripts/wine-session.sh
wine_session_start "$root"
game_unix="$WINEPREFIX/drive_c/Program Files/Kordalia"
mkdir -p "$game_unix"
cp "$(find "$win/tests" -name kordalia.exe -print -quit)" "$game_unix/kordalia.exe"
wine reg add 'HKLM\Software\Kordalia' /v Kordalia /d 'C:\Program Files\Kordalia\' /f >/dev/null 2>&1
echo "HKLM\\SOFTWARE\\Kordalia\\Kordalia = C:\\Program Files\\Kordalia\\ (a stand-in kordalia.exe that leaves started.txt)"

step "installing the release on $DISPLAY${wine_session_xvfb:+ (virtual)}"
driver=$(find "$win/tests" -name drive_install.exe -print -quit)
wine "$driver" "$(winepath -w "$out/kordalia-cup.exe")" --screenshots "$(winepath -w "$out/screenshots")" --banner-ms 15000

step "what the installation left"
installed="$game_unix/Tournament/kordalia-cup.trn"
ls -l "$installed"
cmp "$out/kordalia-cup.trn" "$installed" && echo "the installed file equals the packed tournament byte for byte"
wine regedit /e "$(winepath -w "$out/records.reg")" 'HKEY_LOCAL_MACHINE\Software\Kordalia' >/dev/null 2>&1
iconv -f UTF-16 -t UTF-8 "$out/records.reg" | tr -d '\r' | grep -v '^$'
echo "the game was started as: $(cat "$game_unix/started.txt")"

step "installing it once more: the installer asks first (page YN), and the game is not started this time"
mkdir -p "$out/screenshots/again"
wine "$driver" "$(winepath -w "$out/kordalia-cup.exe")" --screenshots "$(winepath -w "$out/screenshots/again")" --answer no

step "done: screenshots of every page in $out/screenshots/, the deal sheets in $out/sheets.html, the preview in $out/preview/"
ls -R "$out/screenshots"
