#!/usr/bin/env bash
# find on a cold file: the page cache holds none of it before each command.
# The file's pages are dropped with posix_fadvise(DONTNEED) (dd's nocache
# flag), which needs no privilege, and fincore checks that they went. Each
# row is the median of three rounds, the baseline and the command taking
# turns: `cat FILE > /dev/null` and the single-threaded read sum beside
# `find --threads 1`, then the read sum on N threads beside `find --threads N`.
# Run after a build into build/ (-DNAREZNIK_BENCH=ON), on a disk file system.
#
#   bench/find_cold.sh [BUILD]
set -euo pipefail
# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"
build=${1:-build}
cli=$build/src/cli/nareznik-cli
work=$(mktemp -d "${TMPDIR:-/var/tmp}/nareznik_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/sparse.bin
"$build/bench/make_bench_data" sparse "$file" >/dev/null
sync "$file"

drop_cache() {
    dd if="$file" iflag=nocache count=0 status=none
    if command -v fincore >/dev/null &&
        [ "$(fincore --noheadings --output PAGES "$file" | tr -d ' ')" != 0 ]; then
        echo "the page cache still holds some of $file" >&2
        exit 1
    fi
}
cold() {
    drop_cache
    seconds "$@"
}
timed=cold rounds=3

echo "$(nproc) cores; $(uptime)"
printf '%-46s %10s %10s %8s\n' "cold, 1 GiB" baseline ours ratio
row "find --threads 1 / cat" -- cat "$file" -- "$cli" find "$file" --threads 1
row "find --threads 1 / read sum on 1" -- "$build/bench/read_sum" "$file" 1 \
    -- "$cli" find "$file" --threads 1
for n in 2 4 8; do
    row "find --threads $n / read sum on $n" -- "$build/bench/read_sum" "$file" "$n" \
        -- "$cli" find "$file" --threads "$n"
    row "find --threads $n / find --threads 1" -- "$cli" find "$file" --threads 1 \
        -- "$cli" find "$file" --threads "$n"
done
