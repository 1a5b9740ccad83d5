#!/usr/bin/env bash
# Sets up the machine, builds every preset CI needs and runs every test:
# natively, under the address and undefined-behaviour sanitizers, and the
# Windows build under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh

run_preset() {
  local preset=$1
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
}

run_preset native
run_preset native-asan

# The Windows tests show real windows: they get a virtual display of their own.
. scripts/wine-session.sh
KORDALIA_XVFB=1 wine_session_start "$root"
run_preset win32
