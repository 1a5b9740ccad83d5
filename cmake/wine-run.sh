#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prepared 32-bit prefix.
# CMake uses it as the emulator, so ctest starts the Windows tests through it.
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX="${KORDALIA_WINEPREFIX:-$here/.cache/wineprefix}"
export WINEARCH=win32 WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
