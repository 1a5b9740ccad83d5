#!/usr/bin/env bash
# Installs everything the project needs on a fresh Debian machine, and builds the
# static Windows libraries from Debian's source packages into .cache/.
# Safe to run again: every step checks whether its work is already done.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cache="$root/.cache"
prefix="$cache/mingw32"          # cross-built static libraries for i686-w64-mingw32
src="$cache/src"                 # unpacked Debian source packages
mkdir -p "$cache" "$prefix" "$src"

log() { printf '[setup] %s\n' "$*"; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(
  build-essential cmake ninja-build pkg-config git dpkg-dev ca-certificates
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 nasm
  wine wine32:i386 wine64 xvfb x11-utils imagemagick fonts-liberation fonts-dejavu-core
  googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libjpeg62-turbo-dev libgif-dev libstb-dev
  clang libclang-rt-14-dev
  osslsigncode openssl nsis icoutils
  python3 python3-jsonschema
  chromium
)

ensure_deb_src() {
  # deb-src entries mirror the machine's own deb entries, so `apt-get source`
  # fetches from the same archive the binaries come from.
  local out=/etc/apt/sources.list.d/kordalia-deb-src.sources
  [ -f "$out" ] && return 1
  local tmp; tmp=$(mktemp)
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed -e 's/^Types:.*deb\b.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$tmp"
  fi
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      >"${out%.sources}.list.tmp" || true
    [ -s "${out%.sources}.list.tmp" ] && as_root mv "${out%.sources}.list.tmp" "${out%.sources}.list"
    rm -f "${out%.sources}.list.tmp"
  fi
  if [ -s "$tmp" ]; then as_root cp "$tmp" "$out"; else as_root touch "$out"; fi
  rm -f "$tmp"
  return 0
}

install_packages() {
  local need_update=0
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386; need_update=1
  fi
  ensure_deb_src && need_update=1
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && [ $need_update -eq 0 ] && return
  [ ${#missing[@]} -eq 0 ] || log "installing: ${missing[*]}"
  as_root apt-get update -qq
  [ ${#missing[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

fetch_source() {  # fetch_source PACKAGE -> prints the unpacked folder
  local pkg=$1 dir
  dir=$(find "$src" -maxdepth 1 -type d -name "${pkg}-[0-9]*" | head -n 1)
  if [ -z "$dir" ]; then
    # The newest version first; when its archive does not serve the source (a
    # security pool may lag behind its index), the older versions apt knows.
    local v
    for v in "" $(apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -urV); do
      (cd "$src" && apt-get source -qq "$pkg${v:+=$v}" >/dev/null 2>&1) || true
      dir=$(find "$src" -maxdepth 1 -type d -name "${pkg}-[0-9]*" | head -n 1)
      [ -n "$dir" ] && break
    done
  fi
  [ -n "$dir" ] || { echo "cannot fetch the source of $pkg" >&2; exit 1; }
  echo "$dir"
}

# Picture libraries for the installer stub, built for size: every function in
# its own section and no unwinding tables (no exception passes through C code;
# GNU ld for Windows keeps every function that an unwinding table names, so
# without them the linker drops what the stub does not call); libjpeg-turbo
# without its SIMD code, which would be 180 KB of every release (decoding one
# wallpaper does not need it), and without reading JPEGMEM from the
# environment (its sscanf alone is 30 KB). A change of these flags bumps the
# stamp, so that existing caches build the libraries again.
lib_cflags="-Os -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -DNO_GETENV"
lib_stamp="$prefix/.picture-libs-v3"
rebuild_changed_libs() {
  [ -f "$lib_stamp" ] && return
  local f
  for f in lib/libjpeg.a lib/libgif.a lib/libz.a lib/libpng.a \
           include/png.h include/pngconf.h include/pnglibconf.h include/zlib.h include/zconf.h; do
    rm -f "$prefix/$f"
  done
}

build_libjpeg() {
  [ -f "$prefix/lib/libjpeg.a" ] && return
  log "cross-building libjpeg-turbo"
  local dir; dir=$(fetch_source libjpeg-turbo)
  rm -rf "$cache/build-jpeg"
  cmake -S "$dir" -B "$cache/build-jpeg" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
    -DCMAKE_C_FLAGS_RELEASE="$lib_cflags -DNDEBUG" \
    -DCMAKE_SYSTEM_PROCESSOR=i686 >/dev/null
  cmake --build "$cache/build-jpeg" >/dev/null
  cmake --install "$cache/build-jpeg" >/dev/null
}

build_giflib() {
  [ -f "$prefix/lib/libgif.a" ] && return
  log "cross-building giflib"
  local dir; dir=$(fetch_source giflib)
  local out="$cache/build-gif"; rm -rf "$out"; mkdir -p "$out" "$prefix/include" "$prefix/lib"
  local f
  for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    [ -f "$dir/$f.c" ] || continue
    i686-w64-mingw32-gcc-posix $lib_cflags -c "$dir/$f.c" -I"$dir" -o "$out/$f.o"
  done
  i686-w64-mingw32-ar rcs "$prefix/lib/libgif.a" "$out"/*.o
  cp "$dir/gif_lib.h" "$prefix/include/"
}

build_googletest() {
  [ -f "$prefix/lib/libgtest.a" ] && [ -f "$prefix/lib/libgmock.a" ] && return
  log "cross-building GoogleTest"
  rm -rf "$cache/build-gtest"
  cmake -S /usr/src/googletest -B "$cache/build-gtest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$cache/build-gtest" >/dev/null
  cmake --install "$cache/build-gtest" >/dev/null
}

make_wine_prefix() {  # make_wine_prefix FOLDER win32|win64
  # Prepared prefixes; tests copy or reuse them instead of booting their own.
  # The 64-bit one runs our 32-bit programs through WoW64, as most players'
  # Windows does.
  local wp=$1 arch=$2
  [ -f "$wp/.kordalia-ready-v2" ] && return
  log "preparing the $arch Wine prefix"
  rm -rf "$wp"
  (
    export WINEPREFIX="$wp" WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i </dev/null >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS Sans Serif' /d 'Liberation Sans' /f </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Times New Roman' /d 'Liberation Serif' /f </dev/null >/dev/null 2>&1
    # No window manager runs under Xvfb: unmanaged windows hide at once instead
    # of Wine waiting two seconds for a manager that never answers.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    wineserver -w
  )
  grep -qx "#arch=$arch" "$wp/system.reg" || { echo "the $arch Wine prefix was not created" >&2; exit 1; }
  touch "$wp/.kordalia-ready-v2"
}

install_packages
rebuild_changed_libs
build_libjpeg
build_giflib
touch "$lib_stamp"
build_googletest
make_wine_prefix "$cache/wineprefix" win32
make_wine_prefix "$cache/wineprefix64" win64
log "ready"
