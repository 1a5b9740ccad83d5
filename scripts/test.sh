#!/usr/bin/env bash
# Sets up the machine, builds every preset CI needs and runs every test:
# natively, under the address and undefined-behaviour sanitizers, each fuzz
# harness briefly on its seeds, and the Windows build under Wine, in a 32-bit
# prefix and its end-to-end tests once more in a 64-bit one. The native and
# Windows tests also install the libraries as a package and build the example
# consumer against it (package_consumer).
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

echo "== fuzz (a smoke run of every harness)"
bash scripts/fuzz-smoke.sh "$root/build/fuzz" 5

# The Windows tests show real windows: they get a virtual display of their own.
. scripts/wine-session.sh
KORDALIA_XVFB=1 wine_session_start "$root"
run_preset win32
wine_session_stop

# trntool preview, natively: the Windows build's stub and preview driver under
# Wine, on displays and in throw-away prefixes of its own, its pictures
# compared with the end-to-end screenshots just taken.
echo "== native, with Wine (trntool preview)"
ctest --test-dir build/native -L wine --output-on-failure

# Most players run 64-bit Windows, where our 32-bit programs run through WoW64
# and see HKEY_LOCAL_MACHINE\SOFTWARE redirected: the end-to-end tests again,
# in the 64-bit prefix.
echo "== win32, end-to-end in a 64-bit prefix"
export WINEPREFIX="$root/.cache/wineprefix64"
KORDALIA_XVFB=1 wine_session_start "$root"
ctest --preset win32 -R e2e
