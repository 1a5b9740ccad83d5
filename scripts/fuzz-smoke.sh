#!/usr/bin/env bash
# Builds the fuzz preset's harnesses (every fuzz/fuzz_*.cpp, a target of the
# same name) and runs each for a few seconds on its seed corpus
# (fuzz/corpus/NAME for fuzz_NAME, when there is one, and what the build
# makes in fuzz/seeds/NAME), so that a harness that
# no longer builds, or a crash its seeds reach, fails CI. Real fuzzing runs
# much longer; fuzz/CMakeLists.txt says how.
#   scripts/fuzz-smoke.sh [BUILD_DIR [SECONDS]]     (build/fuzz, 10 s each)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/fuzz}
seconds=${2:-10}
cd "$root"

harnesses=()
for source in fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  harnesses+=("$name")
done
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${harnesses[@]}"

# Undefined behaviour ends the run as a crash would, instead of a line in the log.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=0
for name in "${harnesses[@]}"; do
  # New inputs and crash files go to a scratch folder; the seeds stay as they are.
  work="$build/smoke/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  seeds=()
  [ -d "fuzz/corpus/${name#fuzz_}" ] && seeds=("fuzz/corpus/${name#fuzz_}")
  # Seeds that the build makes (whole executables), beside the checked-in ones.
  [ -d "$build/fuzz/seeds/${name#fuzz_}" ] && seeds+=("$build/fuzz/seeds/${name#fuzz_}")
  if "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -artifact_prefix="$work/" \
       "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1; then
    summary=$(grep -Eo 'Done [0-9]+ runs in [0-9]+ second\(s\)' "$work/log" || true)
    echo "$name: ${summary:-done}"
  else
    echo "$name: FAILED (log and crash input in $work)"
    tail -n 40 "$work/log"
    failed=1
  fi
done
exit $failed
