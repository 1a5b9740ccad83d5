#!/usr/bin/env bash
# Runs a Windows test program (the command given, through the emulator) once
# on each of two screens, 1280 x 1024 and 800 x 600: each time on a virtual
# display of that size, in a copy of the prepared prefix with a Wine server
# of its own, so that what the test changes in the prefix (the pixels per
# inch) reaches no other test. Fails when any run fails.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
prefix="${KORDALIA_WINEPREFIX:-$root/.cache/wineprefix}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for screen in 1280x1024 800x600; do
  echo "== on a $screen screen"
  (
    export WINEPREFIX="$work/$screen" KORDALIA_XVFB=1 KORDALIA_SCREEN="$screen"
    cp -a "$prefix" "$WINEPREFIX"
    . "$root/scripts/wine-session.sh"
    wine_session_start "$root"
    "$@"
  ) || status=1
  rm -rf "${work:?}/$screen"
done
exit $status
