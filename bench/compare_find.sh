#!/usr/bin/env bash
# Times nareznik-cli's find beside what a person would use instead, on the
# same files in one run, each as a ratio to reading every byte of the file.
# Run after ./test (or any build into build/); installs ripgrep if missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

scripts/ensure-packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" ripgrep grep coreutils
cmake -S . -B build -DNAREZNIK_BENCH=ON >/dev/null
cmake --build build --target nareznik-cli make_bench_data -j"$(nproc)" >/dev/null
cli=build/src/cli/nareznik-cli

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# The best of three runs of a command, in seconds; its output goes to $data/out.
best_of_three() {
    local best="" start end elapsed
    for _ in 1 2 3; do
        start=$(date +%s.%N)
        "$@" >"$data/out"
        end=$(date +%s.%N)
        elapsed=$(awk "BEGIN { print $end - $start }")
        if [ -z "$best" ] || awk "BEGIN { exit !($elapsed < $best) }"; then
            best=$elapsed
        fi
    done
    echo "$best"
}

read_all() { cat "$1" >/dev/null; }
ours() { "$cli" find "$1" --heading WAVE --correction 0 | wc -l; }
ripgrep() { rg -a --count-matches -F WAVE "$1" || true; }
gnu_grep() { LC_ALL=C grep -obUaF WAVE "$1" | wc -l; }

status=0
for kind in sparse wave; do
    file=$data/$kind.bin
    expected=$(build/bench/make_bench_data "$kind" "$file")
    cat "$file" >/dev/null  # warm the page cache
    base=$(best_of_three read_all "$file")
    printf '\n%s: %s bytes, %s occurrences of WAVE (overlapping ones included)\n' \
        "$kind" "$(stat -c %s "$file")" "$expected"
    printf '%-34s %9s %8s %10s\n' command seconds ratio hits
    printf '%-34s %9.3f %8.2f %10s\n' "cat FILE > /dev/null" "$base" 1 -
    for tool in ours ripgrep gnu_grep; do
        seconds=$(best_of_three "$tool" "$file")
        hits=$(tr -d ' ' <"$data/out")
        case $tool in
            ours)
                hits=$((hits - 1))  # the last line is the file's size
                label="nareznik-cli find"
                [ "$hits" = "$expected" ] || { echo "WRONG hit count: $hits" >&2; status=1; }
                ;;
            ripgrep) label="rg -a --count-matches -F WAVE *" ;;
            gnu_grep) label="grep -obUaF WAVE | wc -l *" ;;
        esac
        printf '%-34s %9.3f %8.2f %10s\n' "$label" "$seconds" \
            "$(awk "BEGIN { print $seconds / $base }")" "$hits"
    done
    rm -f "$file"
done
printf '\n* ripgrep and grep count non-overlapping matches only. WAVE cannot overlap\n'
printf '  itself, so here their counts agree with ours; for a signature such as AAAA\n'
printf '  they would report fewer hits than there are offsets where it stands.\n'
exit $status
