#!/usr/bin/env bash
# carve --kind wav beside foremost -t wav on 1 GiB holding 104,857 WAV files
# of 1,000 bytes (one at the start of every 10 KiB, zeros between), whole
# commands in turn in one run, three pairs; the figure is carve's median time
# over foremost's. Run it on the disk file system to measure (TMPDIR), not
# tmpfs: both write 104,857 files.
#
#   bench/carve_against_foremost.sh build/src/cli/nareznik-cli [OLD_NAREZNIK_CLI]
#
# An older nareznik-cli, where given, runs in each pair too, to show what
# changed. Where foremost is not installed, its rows are skipped.
set -euo pipefail
# shellcheck source=bench/timing.sh
. "$(dirname "$0")/timing.sh"
cli=${1:?usage: carve_against_foremost.sh NAREZNIK_CLI [OLD_NAREZNIK_CLI]}
old=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/nareznik_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT

files=104857
slot=10240
python3 - "$work/wavs.bin" "$files" "$slot" <<'PY'
import struct, sys
path, files, slot = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
samples = bytes((i * 7) & 0xFF for i in range(956))
wav = (b"RIFF" + struct.pack("<I", 992) + b"WAVE" + b"fmt " +
       struct.pack("<IHHIIHH", 16, 1, 1, 8000, 8000, 1, 8) + b"data" +
       struct.pack("<I", 956) + samples)
assert len(wav) == 1000
with open(path, "wb") as out:
    out.write((wav + bytes(slot - len(wav))) * files)
PY

have_foremost=false
command -v foremost >/dev/null && have_foremost=true
echo "nproc $(nproc); $(uptime)"
carve_times=() foremost_times=() old_times=()
for pair in 1 2 3; do
    rm -rf "$work/carve" "$work/foremost" "$work/old"
    sync
    carve_times+=("$(seconds "$cli" carve "$work/wavs.bin" --kind wav --prefix "$work/carve/")")
    pieces=$(find "$work/carve" -name '*.wav' | wc -l)
    [ "$pieces" -eq "$files" ] || { echo "carve cut $pieces pieces, not $files" >&2; exit 1; }
    line="pair $pair: carve ${carve_times[-1]} s"
    if $have_foremost; then
        sync
        foremost_times+=("$(seconds foremost -t wav -i "$work/wavs.bin" -o "$work/foremost")")
        found=$(find "$work/foremost" -name '*.wav' | wc -l)
        line+=", foremost ${foremost_times[-1]} s ($found files)"
    fi
    if [ -n "$old" ]; then
        sync
        old_times+=("$(seconds "$old" carve "$work/wavs.bin" --kind wav --prefix "$work/old/")")
        line+=", old carve ${old_times[-1]} s"
    fi
    echo "$line; $(uptime | sed 's/.*load/load/')"
done
carve=$(printf '%s\n' "${carve_times[@]}" | median)
if $have_foremost; then
    foremost=$(printf '%s\n' "${foremost_times[@]}" | median)
    echo "medians: carve $carve s, foremost $foremost s: $(awk "BEGIN { printf \"%.2f\", $carve / $foremost }") x"
else
    echo "median: carve $carve s (foremost is not installed: its rows are skipped)"
fi
if [ -n "$old" ]; then
    echo "old carve median $(printf '%s\n' "${old_times[@]}" | median) s"
fi
