#!/usr/bin/env bash
# The installer's speed and memory under Wine, side by side with a peer
# installer built with NSIS (makensis, SetCompress off) that carries the same
# ~20 MB tournament file:
#   (a) start-up: our release from its start to its page Start, against NSIS
#       from its start to its first page (its first visible top-level window);
#   (b) installing: ours from the press that starts the copy ("Согласен": the
#       tournament has terms) to page Ended, against NSIS run silently (/S),
#       writing the same file and the same records, from its start to its exit;
#   the size of our stub against NSIS's, and the release's peak memory with a
#   64 MB payload as a ratio to the payload (goal: at most 2 times), as
#   drive_install reads it while page Ended shows (GetProcessMemoryInfo; Wine
#   answers with the Linux process's VmHWM), and once more with a tournament
#   of BENCH_LARGE_MB (1024; 0 leaves it out), which also shows that such a
#   release installs at all. For scale, also the times of the 64 MB release,
#   of the sample release and of NSIS with nothing to install.
# The figures that have goals come last, each beside its reference: the
# stub's size (at most 600 KB) beside NSIS's, start-up with 20 MB (at most
# 1.0 times NSIS's) and start-up of the sample (at most 1.25 times NSIS with
# nothing to install, the two alternating for BENCH_RUNS runs).
# The two installers alternate, run after run, in one warm Wine session on a
# copy of the prepared prefix (the tests' registry is not touched); every run
# is a fresh installation: the installed file and the records are removed
# after it. Both are started by a Windows program of ours with CreateProcess
# (drive_install for ours, time_installer for NSIS), so they start alike.
# Without a display a virtual one is used.
#
# Usage, from the repository root after scripts/setup.sh and a win32 build:
#   bench/installer/run.sh
# What it makes goes to out/bench/installer/ (or BENCH_OUT). Environment:
# KORDALIA_WIN32_BUILD (build/win32), KORDALIA_NATIVE_BUILD (build/native),
# BENCH_RUNS (7), BENCH_MEMORY_RUNS (3), BENCH_LARGE_MB (1024), BENCH_WINEPREFIX (the copy of the
# prepared prefix, out/bench/installer/wineprefix).
set -euo pipefail
shopt -s inherit_errexit

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
here=bench/installer
win=${KORDALIA_WIN32_BUILD:-build/win32}
native=${KORDALIA_NATIVE_BUILD:-build/native}
runs=${BENCH_RUNS:-7}
memory_runs=${BENCH_MEMORY_RUNS:-3}
large_mb=${BENCH_LARGE_MB:-1024}
out=$(realpath -m "${BENCH_OUT:-out/bench/installer}")
prefix=${BENCH_WINEPREFIX:-$out/wineprefix}
timeout_ms=60000

step() { printf '\n== %s\n' "$*"; }
fail() { echo "bench/installer/run.sh: $*" >&2; exit 1; }

for tool in makensis convert wine Xvfb; do
  command -v "$tool" >/dev/null || fail "$tool is missing: run scripts/setup.sh"
done
for build in "$win" "$native"; do
  [ -f "$build/CMakeCache.txt" ] || fail "$build is not configured: build the win32 and native presets first"
done

step "building what the benchmark runs (load average $(cut -d' ' -f1-3 /proc/loadavg))"
cmake --build "$win" --target trnsetup drive_install time_installer
cmake --build "$native" --target trntool
trntool=$native/tools/trntool/trntool
stub=$win/tools/trntool/trnsetup.exe
driver=$win/tests/e2e/drive_install.exe
timer=$win/bench/installer/time_installer.exe

step "tournaments of 20 and 64 MB, our releases and the NSIS installers in $out"
rm -rf "$out"
mkdir -p "$out/screenshots"
sizes="20 64"
[ "$large_mb" -gt 0 ] && sizes+=" $large_mb"
for mb in $sizes; do
  "$here/make-tournament.sh" "$mb" "$out/tournament$mb" >/dev/null
  "$trntool" pack "$out/tournament$mb/tournament.json" -o "$out/bench$mb.trn"
  "$trntool" installer "$out/bench$mb.trn" -o "$out/bench$mb.exe" --stub "$stub"
  rm -rf "$out/tournament$mb"
done
# The sample tournament: the release's memory with next to no payload.
"$trntool" pack examples/tournament.json -o "$out/sample.trn"
"$trntool" installer "$out/sample.trn" -o "$out/sample.exe" --stub "$stub"
makensis -V2 "-DOUTFILE=$out/peer20.exe" "-DPAYLOAD=$out/bench20.trn" -DTARGET=bench20.trn \
  "-DTOURNAMENT=Kordalia bench 20 MB" "$here/peer.nsi"
nsis_header=$(makensis "-DOUTFILE=$out/peer-empty.exe" "$here/peer.nsi" |
  sed -n 's/^EXE header size: *\([0-9]*\) .*/\1/p')
ls -l "$out"/*.trn "$out"/*.exe

step "a Wine session on a copy of the prepared prefix, the game folder registered"
[ -e "$prefix" ] && [ "$prefix" -ef .cache/wineprefix ] && fail "BENCH_WINEPREFIX must not be the prepared prefix itself"
rm -rf "$prefix"
cp -a .cache/wineprefix "$prefix"
export WINEPREFIX="$prefix"
. scripts/wine-session.sh
wine_session_start "$root"
game='C:\Program Files\Kordalia\'
tournaments="$WINEPREFIX/drive_c/Program Files/Kordalia/Tournament"
mkdir -p "$WINEPREFIX/drive_c/Program Files/Kordalia"
wine reg add 'HKLM\Software\Kordalia' /v Kordalia /d "$game" /f >/dev/null 2>&1
printf 'REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\Software\\Kordalia\\Tournaments]\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Kordalia]\r\n"Last Tour"=-\r\n' \
  >"$out/forget.reg"
echo "HKLM\\Software\\Kordalia\\Kordalia = $game; display $DISPLAY${wine_session_xvfb:+ (virtual)}"

# Removes what an installation left, and checks that it installed the file.
forget_installation() {  # forget_installation TOURNAMENT.trn
  cmp -s "$1" "$tournaments/$(basename "$1")" || fail "the installed $(basename "$1") differs from $1"
  rm -rf "$tournaments"
  wine regedit /s "$(winepath -w "$out/forget.reg")" >/dev/null 2>&1
}

# A program's output without the carriage returns of Windows line ends; its
# output goes to stderr when it fails.
run_windows() {
  local output status=0
  output=$(wine "$@" 2>&1 | tr -d '\r') || status=$?
  [ "$status" -eq 0 ] || { printf '%s\n' "$output" >&2; fail "$(basename "$1") failed (exit status $status)"; }
  printf '%s\n' "$output"
}

# One installation of our release by drive_install; prints its start-up and
# installing times and its peak working set and private bytes.
install_ours() {  # install_ours NAME (bench20, sample, ...)
  local output
  output=$(run_windows "$driver" "$(winepath -w "$out/$1.exe")" --answer no --timeout-ms "$timeout_ms" \
    --screenshots "$(winepath -w "$out/screenshots/$1")")
  ! grep -q 'page YN shown' <<<"$output" || fail "$1 found itself installed already (page YN): not a fresh install"
  forget_installation "$out/$1.trn"
  awk '/^start -> page Start shown:/ {a = $(NF-1)} /^last press -> page Ended shown:/ {b = $(NF-1)}
       /^peak memory on page Ended:/ {w = $6; p = $10} END {print a, b, w, p}' <<<"$output"
}

# NSIS to its first page (the timer then ends it), and NSIS installing
# silently; prints both times and the caption of that first page.
install_nsis() {
  local shown silent
  shown=$(run_windows "$timer" --until window --timeout-ms "$timeout_ms" "$(winepath -w "$out/peer20.exe")")
  silent=$(run_windows "$timer" --until exit --timeout-ms "$timeout_ms" "$(winepath -w "$out/peer20.exe")" /S)
  forget_installation "$out/bench20.trn"
  echo "$(awk '{print $6}' <<<"$shown") $(awk '{print $4}' <<<"$silent") $(cut -d'(' -f2- <<<"$shown")"
}

# The median, least and greatest of the numbers given (FIELD 1, 2, 3).
stat_of() {  # stat_of FIELD NUMBER...
  local field=$1; shift
  printf '%s\n' "$@" | sort -g | awk -v f="$field" '{v[NR] = $1}
    END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print f == 1 ? m : f == 2 ? v[1] : v[NR]}'
}
spread_ms() { printf '%9.1f %9.1f %9.1f' "$(stat_of 1 "$@")" "$(stat_of 2 "$@")" "$(stat_of 3 "$@")"; }
mib() { awk -v b="$1" 'BEGIN {printf "%.1f", b / 1048576}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

step "warming up: one unmeasured run of each"
install_ours bench20 >/dev/null
nsis=$(install_nsis)
echo "NSIS's first page: (${nsis#* * }"

step "$runs runs of 20 MB, alternating: (a) start -> first page, (b) installing, in ms"
printf '%4s %14s %14s %14s %14s\n' run "ours (a)" "NSIS (a)" "ours (b)" "NSIS /S (b)"
ours_a=() ours_b=() nsis_a=() nsis_b=()
for run in $(seq "$runs"); do
  # Who goes first changes from run to run, so neither always follows the other.
  if [ $((run % 2)) -eq 1 ]; then
    ours=$(install_ours bench20); nsis=$(install_nsis)
  else
    nsis=$(install_nsis); ours=$(install_ours bench20)
  fi
  read -r a b _ <<<"$ours"
  read -r na nb _ <<<"$nsis"
  ours_a+=("$a") ours_b+=("$b") nsis_a+=("$na") nsis_b+=("$nb")
  printf '%4d %14.1f %14.1f %14.1f %14.1f\n' "$run" "$a" "$na" "$b" "$nb"
done

step "$runs runs of the sample, alternating with NSIS with nothing to install: start -> first page, in ms"
printf '%4s %14s %14s\n' run "ours (a)" "NSIS (a)"
small_a=() small_nsis_a=()
nsis_empty_start() {
  awk '{print $6}' <<<"$(run_windows "$timer" --until window --timeout-ms "$timeout_ms" "$(winepath -w "$out/peer-empty.exe")")"
}
for run in $(seq "$runs"); do
  if [ $((run % 2)) -eq 1 ]; then
    read -r a _ <<<"$(install_ours sample)"; na=$(nsis_empty_start)
  else
    na=$(nsis_empty_start); read -r a _ <<<"$(install_ours sample)"
  fi
  small_a+=("$a") small_nsis_a+=("$na")
  printf '%4d %14.1f %14.1f\n' "$run" "$a" "$na"
done

step "peak memory: $memory_runs runs each of the 64 MB release and of the sample release"
# Also the start-up of NSIS with nothing to install, beside our sample's.
big_a=() big_b=() big_set=() big_private=() sample_a=() sample_b=() sample_set=() empty_a=()
for _ in $(seq "$memory_runs"); do
  big=$(install_ours bench64); sample=$(install_ours sample)
  empty=$(run_windows "$timer" --until window --timeout-ms "$timeout_ms" "$(winepath -w "$out/peer-empty.exe")")
  empty_a+=("$(awk '{print $6}' <<<"$empty")")
  read -r a b w p <<<"$big"
  big_a+=("$a") big_b+=("$b") big_set+=("$w") big_private+=("$p")
  read -r a b w _ <<<"$sample"
  sample_a+=("$a") sample_b+=("$b") sample_set+=("$w")
done
echo "64 MB release: peak working set ${big_set[*]} bytes, private bytes ${big_private[*]}"
if [ "$large_mb" -gt 0 ]; then
  step "peak memory: one run of the $large_mb MB release"
  read -r large_a large_b large_set large_private <<<"$(install_ours "bench$large_mb")"
fi
echo "sample release: peak working set ${sample_set[*]} bytes"

payload=$(stat -c %s "$out/bench64.trn")
sample_kb=$(( $(stat -c %s "$out/sample.trn") / 1024 ))
set_median=$(stat_of 1 "${big_set[@]}")
set_ratio=$(ratio "$set_median" "$payload")
private_median=$(stat_of 1 "${big_private[@]}")
sample_median=$(stat_of 1 "${sample_set[@]}")
above_sample=$(awk -v a="$set_median" -v b="$sample_median" 'BEGIN {print a - b}')

step "results (load average $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-50s %9s %9s %9s\n' "ms, $runs runs of the 20 MB tournament" median min max
printf '%-50s %s\n' "(a) ours: start -> page Start shown" "$(spread_ms "${ours_a[@]}")"
printf '%-50s %s\n' "(a) NSIS: start -> first page shown" "$(spread_ms "${nsis_a[@]}")"
printf '%-50s %s\n' "(b) ours: last press -> page Ended shown" "$(spread_ms "${ours_b[@]}")"
printf '%-50s %s\n' "(b) NSIS /S: start -> exit" "$(spread_ms "${nsis_b[@]}")"
printf '%-50s %9s\n' "(a) ours / NSIS, medians" "$(ratio "$(stat_of 1 "${ours_a[@]}")" "$(stat_of 1 "${nsis_a[@]}")")"
printf '%-50s %9s\n' "(b) ours / NSIS, medians" "$(ratio "$(stat_of 1 "${ours_b[@]}")" "$(stat_of 1 "${nsis_b[@]}")")"
printf '%s\n' "other payloads, $memory_runs runs"
printf '%-50s %s\n' "(a) ours, 64 MB" "$(spread_ms "${big_a[@]}")"
printf '%-50s %s\n' "(b) ours, 64 MB" "$(spread_ms "${big_b[@]}")"
printf '%-50s %s\n' "(a) ours, the sample's $sample_kb KB" "$(spread_ms "${sample_a[@]}")"
printf '%-50s %s\n' "(b) ours, the sample's $sample_kb KB" "$(spread_ms "${sample_b[@]}")"
printf '%-50s %s\n' "(a) NSIS with nothing to install" "$(spread_ms "${empty_a[@]}")"
echo
printf '%-50s %9s bytes\n' "stub: trnsetup.exe (stripped)" "$(stat -c %s "$stub")"
printf '%-50s %9s bytes\n' "stub: NSIS (makensis: EXE header size)" "$nsis_header"
printf '%-50s %9s bytes\n' "stub: NSIS installer with nothing to install" "$(stat -c %s "$out/peer-empty.exe")"
echo
printf 'peak memory of the release on page Ended, payload %s MiB, %s runs:\n' "$(mib "$payload")" "$memory_runs"
printf '  working set (VmHWM): median %s MiB = %s x payload (goal <= 2: %s), min %s, max %s MiB\n' \
  "$(mib "$set_median")" "$set_ratio" "$(awk -v r="$set_ratio" 'BEGIN {print r <= 2 ? "met" : "MISSED"}')" \
  "$(mib "$(stat_of 2 "${big_set[@]}")")" "$(mib "$(stat_of 3 "${big_set[@]}")")"
printf '  private bytes: median %s MiB = %s x payload (under Wine the anonymous memory held on page Ended)\n' \
  "$(mib "$private_median")" "$(ratio "$private_median" "$payload")"
printf '  working set above the sample release'"'"'s %s MiB: %s MiB = %s x payload\n' \
  "$(mib "$sample_median")" "$(mib "$above_sample")" "$(ratio "$above_sample" "$payload")"
if [ "$large_mb" -gt 0 ]; then
  large_payload=$(stat -c %s "$out/bench$large_mb.trn")
  printf 'the %s MiB release, one run: start -> page Start %.1f ms, installing %.1f ms\n' "$(mib "$large_payload")" "$large_a" "$large_b"
  printf '  working set (VmHWM): %s MiB = %s x payload; private bytes %s MiB\n' "$(mib "$large_set")" \
    "$(ratio "$large_set" "$large_payload")" "$(mib "$large_private")"
fi
echo "screenshots of the last installation of each release: $out/screenshots/"

# A figure beside its goal and its reference: met or MISSED.
verdict() { awk -v v="$1" -v g="$2" 'BEGIN {print v <= g ? "met" : "MISSED"}'; }
stub_size=$(stat -c %s "$stub")
stub_goal=$((600 * 1024))
start_big=$(ratio "$(stat_of 1 "${ours_a[@]}")" "$(stat_of 1 "${nsis_a[@]}")")
start_small=$(ratio "$(stat_of 1 "${small_a[@]}")" "$(stat_of 1 "${small_nsis_a[@]}")")
# On a busy machine the least times, each run's share of the load left out, compare better than the medians.
least_big=$(ratio "$(stat_of 2 "${ours_a[@]}")" "$(stat_of 2 "${nsis_a[@]}")")
least_small=$(ratio "$(stat_of 2 "${small_a[@]}")" "$(stat_of 2 "${small_nsis_a[@]}")")
step "goals (load average $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-34s %-44s %-30s %s\n' figure ours reference goal
printf '%-34s %-44s %-30s %s\n' "stub size" "$stub_size bytes ($((stub_size / 1024)) KB)" "NSIS's stub $nsis_header bytes" \
  "<= $stub_goal bytes (600 KB), aim 450 KB: $(verdict "$stub_size" "$stub_goal")"
printf '%-34s %-44s %-30s %s\n' "start -> page Start, 20 MB" "$(stat_of 1 "${ours_a[@]}") ms (median of $runs) = ${start_big} x" \
  "NSIS's first page $(stat_of 1 "${nsis_a[@]}") ms" "<= 1.00 x: $(verdict "$start_big" 1.00) (least times: $least_big x)"
printf '%-34s %-44s %-30s %s\n' "start -> page Start, sample ${sample_kb} KB" \
  "$(stat_of 1 "${small_a[@]}") ms (median of $runs) = ${start_small} x" "NSIS empty $(stat_of 1 "${small_nsis_a[@]}") ms" \
  "<= 1.25 x: $(verdict "$start_small" 1.25) (least times: $least_small x)"
