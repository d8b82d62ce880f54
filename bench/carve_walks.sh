#!/usr/bin/env bash
# Times `carve --dry-run` on inputs crafted to make the format walks slow,
# this tree's nareznik-cli beside a baseline binary in the same run:
#
#   sparse-rf64   a 1 TiB sparse file holding only an RF64 header whose ds64
#                 size covers it (the baseline stopped after a timeout)
#   nested-riff   N nested RIFF...WAVE headers, each chunk list the rest of the
#                 one before it, at 1×, 2× and 4× N
#   unended-ogg   N Ogg pages that each begin a stream and never end it, at 1×,
#                 2× and 4× N
#
# Each time is the best of three runs, pieces and warnings to /dev/null, and
# the series show each size's time over the 1× time. A larger series runs the
# new binary alone (the baseline would take minutes). Exits 1 when a target
# is missed: the 1 TiB case under a second, and the new binary's 4× time at
# most 5 × its 1× time.
#
# Usage: bench/carve_walks.sh [BASELINE_CLI]   (default /tmp/baseline/nareznik-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
baseline=${1:-/tmp/baseline/nareznik-cli}
timeout_seconds=20

cmake -S . -B build -DNAREZNIK_BENCH=ON >/dev/null
cmake --build build --target nareznik-cli make_walk_data -j3 >/dev/null
cli=build/src/cli/nareznik-cli
make_data=build/bench/make_walk_data

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
source bench/best_of_three.sh
source bench/check_target.sh

echo "cores: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0

carve() {  # binary kind file
    "$1" carve "$3" --kind "$2" --dry-run >/dev/null 2>&1
}

# One run under a timeout: its seconds, or "> N" when it was stopped.
timed_once() {
    local start end code=0
    start=$(date +%s.%N)
    timeout "$timeout_seconds" "$@" >/dev/null 2>&1 || code=$?
    end=$(date +%s.%N)
    if [ "$code" = 124 ]; then
        echo "> $timeout_seconds"
    else
        awk "BEGIN { print $end - $start }"
    fi
}

echo
echo "sparse-rf64: 1 TiB, one RF64 header"
"$make_data" sparse-rf64 $((1 << 40)) "$data/rf64.bin"
printf '  %-10s %s s\n' baseline "$(timed_once "$baseline" carve "$data/rf64.bin" --kind wav --dry-run)"
new_rf64=$(timed_once "$cli" carve "$data/rf64.bin" --kind wav --dry-run)
printf '  %-10s %s s\n' new "$new_rf64"
check "1 TiB sparse RF64, seconds" "${new_rf64#> }" 1
rm -f "$data/rf64.bin"

# series NAME KIND BASE_COUNT WITH_BASELINE: one row a size.
series() {
    local name=$1 kind=$2 count=$3 with_baseline=$4 base_new="" base_old="" factor file new old
    echo
    echo "$name, 1× = $count"
    printf '  %-4s %10s %12s %10s %12s %10s\n' size bytes "new (s)" ratio "baseline (s)" ratio
    for factor in 1 2 4; do
        file=$data/$name-$factor.bin
        "$make_data" "$name" $((count * factor)) "$file"
        new=$(best_of_three carve "$cli" "$kind" "$file")
        base_new=${base_new:-$new}
        if [ "$with_baseline" = yes ]; then
            old=$(best_of_three carve "$baseline" "$kind" "$file")
            base_old=${base_old:-$old}
            printf '  %-4s %10d %12.3f %10.2f %12.3f %10.2f\n' "$factor×" "$(stat -c %s "$file")" \
                "$new" "$(awk "BEGIN { print $new / $base_new }")" \
                "$old" "$(awk "BEGIN { print $old / $base_old }")"
        else
            printf '  %-4s %10d %12.3f %10.2f %12s %10s\n' "$factor×" "$(stat -c %s "$file")" \
                "$new" "$(awk "BEGIN { print $new / $base_new }")" - -
        fi
        rm -f "$file"
    done
    check "$name 1× = $count, new 4× over 1×" "$(awk "BEGIN { print $new / $base_new }")" 5
}

series nested-riff wav 8000 yes
series unended-ogg ogg 3000 yes
series nested-riff wav 256000 no
series unended-ogg ogg 96000 no
exit $status
