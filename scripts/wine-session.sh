# Sourced by the scripts that run Windows programs: a Wine server for the
# project's prefix and, when no display is given (or a virtual one is asked
# for with KORDALIA_XVFB=1), a virtual display of its own, 1280 x 1024 unless
# KORDALIA_SCREEN says another size ("800x600"). Both are stopped when the
# calling script exits.

wine_session_start() {
  local root=$1
  export WINEPREFIX="${WINEPREFIX:-$root/.cache/wineprefix}" WINEDEBUG=-all
  export KORDALIA_WINEPREFIX="$WINEPREFIX"
  # A prepared prefix keeps its own architecture (32-bit, or 64-bit with
  # WoW64); WINEARCH only decides what a missing one is created as.
  if [ -f "$WINEPREFIX/system.reg" ]; then unset WINEARCH; else export WINEARCH=win32; fi
  wine_session_xvfb=
  if [ -z "${DISPLAY:-}" ] || [ "${KORDALIA_XVFB:-0}" = 1 ]; then
    local displayfile; displayfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${KORDALIA_SCREEN:-1280x1024}x24" -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
    wine_session_xvfb=$!
    for _ in $(seq 50); do [ -s "$displayfile" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$displayfile")"
    rm -f "$displayfile"
  fi
  trap wine_session_stop EXIT
  # Wine's background services must not inherit the callers' output (ctest
  # would wait for them): the server starts detached and is stopped, before
  # the display goes, at exit.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_session_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${wine_session_xvfb:-}" ]; then kill "$wine_session_xvfb" >/dev/null 2>&1 || true; fi
  wine_session_xvfb=
}
