#!/usr/bin/env bash
# What a piece and a search cost on each platform against its plainest loop:
# bench/piece_cost from the Linux build, then from the Windows build under
# wine, each in a fresh folder of its own. Targets, for each build against
# its own platform's loops: all within 1.5 x a create/write/close loop of the
# same files, find within 1.3 x a read loop that adds up every byte. Prints
# the core count and the load with the figures. Run after ./test, which
# leaves both builds.
#
#   bench/windows_pieces.sh [OLDER_PIECE_COST_EXE]
#
# With the piece_cost.exe of an older Windows build (copied aside before a
# change), runs that too, between two runs of this build's, under the same
# wine: before-and-after figures from one run.
set -euo pipefail
older=${1:+$(realpath "$1")}
cd "$(dirname "$0")/.."
root=$PWD
cmake -S . -B build -DNAREZNIK_BENCH=ON >/dev/null
cmake --build build --target piece_cost -j3 >/dev/null
cmake -S . -B build-windows -DNAREZNIK_BENCH=ON >/dev/null
cmake --build build-windows --target piece_cost -j3 >/dev/null
export WINEPREFIX=$root/build-windows/wine WINEDEBUG=-all
# Under /var/tmp, on disk: the search's gibibyte would fill a /tmp in memory.
work=$(mktemp -d -p /var/tmp)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/linux"
wineserver -p 60

echo "nproc $(nproc); load average at the start $(cut -d' ' -f1-3 /proc/loadavg)"
echo "-- Linux"
build/bench/piece_cost "$work/linux"
rm -rf "$work/linux"
windows_run() {
    echo "-- Windows, under wine: $1"
    mkdir "$work/windows"
    wine "$1" "Z:${work//\//\\}\\windows" | tr -d '\r'
    rm -rf "$work/windows"
}
windows_run build-windows/bench/piece_cost.exe
if [ -n "$older" ]; then
    windows_run "$older"
    windows_run build-windows/bench/piece_cost.exe
fi
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
