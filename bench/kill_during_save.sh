#!/usr/bin/env bash
# Kills `nareznik-cli find --list` while it saves a large list, again and
# again, and counts what the kills leave beside the list: temporary files, and
# lists that are neither the old one nor the new one whole. Both counts should
# be 0.
#
#   bench/kill_during_save.sh [CLI] [KILLS_PER_SIGNAL] [MiB]
#
# CLI defaults to build/src/cli/nareznik-cli; 60 kills with each of SIGKILL,
# SIGTERM and SIGINT; the data file is MiB mebibytes of 'A', searched for
# AAAA, which gives about 13 bytes of list a byte of data (8 MiB: 108 MB).
set -euo pipefail

cli=$(realpath "${1:-build/src/cli/nareznik-cli}")
kills=${2:-60}
mib=${3:-8}
dir=$(mktemp -d "${TMPDIR:-/tmp}/nareznik_kill_XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

head -c $((mib << 20)) /dev/zero | tr '\0' 'A' > data.bin
save() { "$cli" find data.bin --heading AAAA --correction 0 --list list.rtf > /dev/null 2>&1; }
# The program itself in the background, so that $! is its own process.
start_save() { exec "$cli" find data.bin --heading AAAA --correction 0 --list list.rtf > /dev/null 2>&1; }
save
whole=$(cksum < list.rtf)  # every save writes these same bytes
start=$(date +%s.%N)
save
seconds=$(echo "$(date +%s.%N) - $start" | bc)
echo "data ${mib} MiB, list $(stat -c %s list.rtf) bytes, one save ${seconds} s"

# The new list is open while it is written: as an unnamed file, /proc shows
# it as "<dir>/#<inode> (deleted)"; as a named one, as "<dir>/.list.rtf.*.tmp".
saving() { ls -l "/proc/$1/fd" 2>/dev/null | grep -qE "$dir/(#|\.list\.rtf\.)"; }

for signal in KILL TERM INT; do
    left=0
    torn=0
    landed=0
    for ((i = 0; i < kills; i++)); do
        start_save &
        pid=$!
        until saving "$pid" || ! kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
        # Anywhere from the start of the save to its end, the rename included.
        sleep "$(echo "scale=3; $RANDOM * $seconds / 32768" | bc)"
        if saving "$pid"; then
            landed=$((landed + 1))
        fi
        kill "-$signal" "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        extra=$(find . -mindepth 1 -not -name data.bin -not -name list.rtf | wc -l)
        left=$((left + extra))
        find . -mindepth 1 -not -name data.bin -not -name list.rtf -delete
        if [[ ! -e list.rtf || "$(cksum < list.rtf)" != "$whole" ]]; then
            torn=$((torn + 1))
            save
        fi
    done
    echo "SIG$signal: $kills kills, $landed seen while the new list was open;" \
        "temporary files left: $left; lists not whole: $torn"
done
