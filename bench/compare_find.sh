#!/usr/bin/env bash
# Times nareznik-cli's find beside what a person would use instead, on the
# same files in one run, as whole commands: each as a ratio to reading every
# byte of the file with cat, and to mapping it and adding up every byte
# (build/bench/map_sum, what find's own mapping and scan cannot beat).
# Run after ./test (or any build into build/); installs ripgrep if missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

scripts/ensure-packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" ripgrep grep coreutils
cmake -S . -B build -DNAREZNIK_BENCH=ON >/dev/null
cmake --build build --target nareznik-cli make_bench_data map_sum -j"$(nproc)" >/dev/null
cli=build/src/cli/nareznik-cli

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# The best of three runs of a command, in seconds; its output goes to $data/out.
source bench/best_of_three.sh
source bench/check_target.sh
timed_output=$data/out

read_all() { cat "$1" >/dev/null; }
map_sum() { build/bench/map_sum "$1" >/dev/null; }
# Every line to /dev/null, as a script that keeps them would pay for them;
# the count comes from a second, untimed run.
ours() { "$cli" find "$1" --heading "$signature" --correction 0 >/dev/null; }
ripgrep() { rg -a --count-matches -F "$signature" "$1" >/dev/null || true; }
# GNU grep stops at the first match when its output is /dev/null, so its lines
# go through a pipe.
gnu_grep() { LC_ALL=C grep -obUaF "$signature" "$1" | wc -l >/dev/null; }
count_ours() { "$cli" find "$1" --heading "$signature" --correction 0 | wc -l; }

status=0
# Prints one row: label, seconds, the two ratios.
row() {
    printf '%-36s %9.3f %8.2f %8.2f\n' "$1" "$2" "$(awk "BEGIN { print $2 / $base }")" \
        "$(awk "BEGIN { print $2 / $mapped }")"
}

for kind in sparse wave dense; do
    file=$data/$kind.bin
    if [ "$kind" = dense ]; then
        signature=AAAA
        head -c $((64 << 20)) /dev/zero | tr '\0' A >"$file"
        expected=$(($(stat -c %s "$file") - 3))
    else
        signature=WAVE
        expected=$(build/bench/make_bench_data "$kind" "$file")
    fi
    cat "$file" >/dev/null  # warm the page cache
    hits=$(($(count_ours "$file") - 1))  # the last line is the file's size
    [ "$hits" = "$expected" ] || { echo "WRONG hit count: $hits, not $expected" >&2; status=1; }
    base=$(best_of_three read_all "$file")
    mapped=$(best_of_three map_sum "$file")
    printf '\n%s: %s bytes, %s occurrences of %s (overlapping ones included)\n' \
        "$kind" "$(stat -c %s "$file")" "$expected" "$signature"
    printf '%-36s %9s %8s %8s\n' "command (output to /dev/null)" seconds "× cat" "× map"
    row "cat FILE" "$base"
    row "map_sum FILE" "$mapped"
    ours_seconds=$(best_of_three ours "$file")
    row "nareznik-cli find" "$ours_seconds"
    rg_seconds=$(best_of_three ripgrep "$file")
    row "rg -a --count-matches -F $signature *" "$rg_seconds"
    grep_seconds=$(best_of_three gnu_grep "$file")
    row "grep -obUaF $signature | wc -l *" "$grep_seconds"
    case $kind in
        wave) check "find / map_sum" "$(awk "BEGIN { print $ours_seconds / $mapped }")" 2.5 ;;
        dense)
            check "find, seconds" "$ours_seconds" 1.0
            check "find / grep" "$(awk "BEGIN { print $ours_seconds / $grep_seconds }")" 0.15
            ;;
    esac
    rm -f "$file"
done
printf '\n* ripgrep and grep report non-overlapping matches only. WAVE cannot overlap\n'
printf '  itself, so there their matches are ours; of AAAA in the dense file they\n'
printf '  report a quarter of the offsets where it stands.\n'
exit $status
