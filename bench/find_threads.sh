#!/usr/bin/env bash
# find on N threads beside N threads that read disjoint stretches of the same
# file and add up every byte (build/bench/read_sum), warm, whole commands in
# one run, for N = 1, 2, 4 and 8; then on one thread the read sum with a
# 256 KiB buffer and with readahead advice, the mapping sum (map_sum),
# find on W/A/V/E, and carve with four kinds beside a one-heading find.
# Each figure is the median of five rounds, the commands of a row taking
# turns within each round. Run after a build into build/ (-DNAREZNIK_BENCH=ON).
#
#   bench/find_threads.sh [BUILD]
set -euo pipefail
# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"
build=${1:-build}
cli=$build/src/cli/nareznik-cli
work=$(mktemp -d "${TMPDIR:-/tmp}/nareznik_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/make_bench_data" sparse "$work/sparse.bin" >/dev/null
"$build/bench/make_bench_data" wave "$work/wave.bin" >/dev/null

echo "$(nproc) cores; $(uptime)"
printf '%-44s %10s %10s %8s\n' "" baseline ours ratio
for n in 1 2 4 8; do
    row "sparse: find --threads $n / read sum on $n" -- "$build/bench/read_sum" "$work/sparse.bin" "$n" \
        -- "$cli" find "$work/sparse.bin" --threads "$n"
done
for n in 2 4 8; do
    row "sparse: read sum on $n / read sum on 1" -- "$build/bench/read_sum" "$work/sparse.bin" 1 \
        -- "$build/bench/read_sum" "$work/sparse.bin" "$n"
done
row "sparse: find --threads 1 / map sum" -- "$build/bench/map_sum" "$work/sparse.bin" \
    -- "$cli" find "$work/sparse.bin" --threads 1
row "sparse: read sum 256 KiB / read sum 1 MiB" -- "$build/bench/read_sum" "$work/sparse.bin" 1 1024 \
    -- "$build/bench/read_sum" "$work/sparse.bin" 1 256
row "sparse: read sum advised / read sum" -- "$build/bench/read_sum" "$work/sparse.bin" 1 1024 \
    -- "$build/bench/read_sum" "$work/sparse.bin" 1 1024 advise
row "wave: find --threads 1 / read sum on 1" -- "$build/bench/read_sum" "$work/wave.bin" 1 \
    -- "$cli" find "$work/wave.bin" --threads 1
row "wave: find --threads 1 / map sum" -- "$build/bench/map_sum" "$work/wave.bin" \
    -- "$cli" find "$work/wave.bin" --threads 1
for n in 2 4 8; do
    row "wave: find --threads $n / read sum on $n" -- "$build/bench/read_sum" "$work/wave.bin" "$n" \
        -- "$cli" find "$work/wave.bin" --threads "$n"
done
mkdir -p "$work/out"
for n in 1 8; do
    row "sparse: carve 4 kinds / find, --threads $n" -- "$cli" find "$work/sparse.bin" --threads "$n" \
        -- "$cli" carve "$work/sparse.bin" --kind wav --kind aiff --kind ogg --kind png \
        --prefix "$work/out/" --threads "$n"
done
