#!/usr/bin/env bash
# Times the Windows build's Find under wine beside the Linux build's, in one
# run, on the sparse bench file: 1 GiB of random bytes with 1,000 "WAVE".
# The target, within 1.3 x, is for the search itself, timed in one process
# by search_time from each build (best of five, warm), which also names the
# scan kernel each runs: the vectorised one on both. Whole commands (best of
# three, output to /dev/null) are shown beside it; under wine they include
# starting the program, which costs more than the search. Checks that both
# builds find the same lines. Run after ./test, which leaves both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cmake -S . -B build -DNAREZNIK_BENCH=ON >/dev/null
cmake --build build --target nareznik-cli make_bench_data search_time -j"$(nproc)" >/dev/null
cmake -S . -B build-windows -DNAREZNIK_BENCH=ON >/dev/null
cmake --build build-windows --target nareznik-cli search_time -j"$(nproc)" >/dev/null
linux_cli=build/src/cli/nareznik-cli
windows_cli=build-windows/src/cli/nareznik-cli.exe
export WINEPREFIX=$root/build-windows/wine WINEDEBUG=-all

data=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$data"' EXIT
file=$data/sparse.bin
expected=$(build/bench/make_bench_data sparse "$file")
cat "$file" >/dev/null  # warm the page cache
# A wineserver that stays between runs, as it does while a person works:
# each run then pays for starting the program, not for starting wine.
wineserver -p 60

source bench/best_of_three.sh

"$linux_cli" find "$file" >"$data/linux.txt"
wine "$windows_cli" find "$file" >"$data/windows.txt"
status=0
if ! cmp -s "$data/linux.txt" "$data/windows.txt"; then
    echo "the two builds found different lines" >&2
    status=1
fi
hits=$(($(wc -l <"$data/linux.txt") - 1))
[ "$hits" = "$expected" ] || { echo "WRONG hit count: $hits, not $expected" >&2; status=1; }

# search_time prints: kernel, hits, best seconds.
linux_timed=$(build/bench/search_time "$file")
windows_timed=$(wine build-windows/bench/search_time.exe "$file")
read -r linux_kernel linux_hits linux_search <<<"$linux_timed"
read -r windows_kernel windows_hits windows_search <<<"${windows_timed%$'\r'}"
for counted in "$linux_hits" "$windows_hits"; do
    [ "$counted" = "$expected" ] || { echo "WRONG hit count in search_time: $counted" >&2; status=1; }
done
linux=$(best_of_three "$linux_cli" find "$file")
windows=$(best_of_three wine "$windows_cli" find "$file")
ratio=$(awk "BEGIN { print $windows_search / $linux_search }")
printf 'sparse: %s bytes, %s hits; load average %s\n' "$(stat -c %s "$file")" "$hits" \
    "$(cut -d' ' -f1 /proc/loadavg)"
printf '%-44s %9.3f s  (%s kernel)\n' "search (Linux)" "$linux_search" "$linux_kernel"
printf '%-44s %9.3f s  (%s kernel)\n' "search (Windows, wine)" "$windows_search" "$windows_kernel"
printf '%-44s %9.3f s\n' "whole nareznik-cli find (Linux)" "$linux"
printf '%-44s %9.3f s\n' "whole nareznik-cli.exe find (wine)" "$windows"
if [ "$windows_kernel" != "$linux_kernel" ]; then
    echo "the Windows build scans with '$windows_kernel', the Linux one with '$linux_kernel'" >&2
    status=1
fi
if awk "BEGIN { exit !($ratio <= 1.3) }"; then
    printf 'search, Windows / Linux: %.2f x, target <= 1.3 x: met\n' "$ratio"
else
    printf 'search, Windows / Linux: %.2f x, target <= 1.3 x: NOT MET\n' "$ratio"
    status=1
fi
exit $status
