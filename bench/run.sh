#!/bin/sh
# Runs every benchmark program with the flags the machine's shared cores need:
# repetitions interleaved at random, so that load from other work weighs on a
# measurement and its reference alike, and only their aggregates reported.
# Then measures the peak memory of loading and saving a 256 MB tournament.
# Usage: bench/run.sh [BUILD_DIR]   (default build/native)
set -eu
build=${1:-build/native}
flags="--benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_enable_random_interleaving=true"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for program in bench_scrambler bench_deal bench_find bench_tournament; do
    echo "== $program"
    # shellcheck disable=SC2086
    "$build/bench/$program" $flags
done
echo "== bench_tournament --peak"
"$build/bench/bench_tournament" --peak
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
