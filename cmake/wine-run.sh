#!/usr/bin/env bash
# Runs a Windows program under Wine in one of the project's prepared prefixes.
# CMake uses it as the emulator, so ctest starts the Windows tests through it.
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${KORDALIA_WINEPREFIX:-$here/.cache/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix keeps its own architecture; a missing one is created 32-bit.
if [ -f "$WINEPREFIX/system.reg" ]; then unset WINEARCH; else export WINEARCH=win32; fi
exec wine "$@"
