#!/usr/bin/env bash
# Times nareznik-cli.exe find under wine beside the Linux nareznik-cli find,
# in one run, as whole commands (best of three each, output to /dev/null), on
# the sparse bench file: 1 GiB of random bytes with 1,000 "WAVE". Checks that
# both find the same lines and that the Windows time is within 1.3 x the
# Linux one. Run after ./test, which leaves both builds in place.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cmake -S . -B build -DNAREZNIK_BENCH=ON >/dev/null
cmake --build build --target nareznik-cli make_bench_data -j"$(nproc)" >/dev/null
cmake --build build-windows --target nareznik-cli -j"$(nproc)" >/dev/null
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

linux=$(best_of_three "$linux_cli" find "$file")
windows=$(best_of_three wine "$windows_cli" find "$file")
ratio=$(awk "BEGIN { print $windows / $linux }")
printf 'sparse: %s bytes, %s hits; load average %s\n' "$(stat -c %s "$file")" "$hits" \
    "$(cut -d' ' -f1 /proc/loadavg)"
printf '%-44s %9.3f s\n' "nareznik-cli find (Linux)" "$linux"
printf '%-44s %9.3f s\n' "nareznik-cli.exe find (wine)" "$windows"
if awk "BEGIN { exit !($ratio <= 1.3) }"; then
    printf 'Windows / Linux: %.2f x, target <= 1.3 x: met\n' "$ratio"
else
    printf 'Windows / Linux: %.2f x, target <= 1.3 x: NOT MET\n' "$ratio"
    status=1
fi
exit $status
