#!/usr/bin/env bash
# What a piece and a search cost on each platform against its plainest loop:
# bench/piece_cost from the Linux build, then from the Windows build under
# wine, each in a fresh folder of its own. Targets, for each build against
# its own platform's loops: all within 1.5 x a create/write/close loop of the
# same files, find within 1.3 x a read loop that adds up every byte. Prints
# the core count and the load with the figures. Run after ./test, which
# leaves both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cmake -S . -B build -DNAREZNIK_BENCH=ON >/dev/null
cmake --build build --target piece_cost -j3 >/dev/null
cmake -S . -B build-windows -DNAREZNIK_BENCH=ON >/dev/null
cmake --build build-windows --target piece_cost -j3 >/dev/null
export WINEPREFIX=$root/build-windows/wine WINEDEBUG=-all
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"
wineserver -p 60

echo "nproc $(nproc); load average at the start $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-- Linux"
build/bench/piece_cost "$work/linux"
rm -rf "$work/linux"
echo "-- Windows, under wine"
wine build-windows/bench/piece_cost.exe "Z:${work//\//\\}\\windows" | tr -d '\r'
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
