#!/usr/bin/env bash
# carve and find --kind stream their positions: memory and time on 67 M hits,
# and the bytes a carve with --from reads, for this build beside another
# (an older nareznik-cli, to show what changed), whole commands, one run.
#
#   bench/carve_streaming.sh build/src/cli/nareznik-cli [OLD_NAREZNIK_CLI]
#
# The old build gets a time limit (60 s) and a memory limit (8 GiB); past
# either its row says so.
set -euo pipefail
"$(dirname "$0")/../scripts/ensure-packages" time strace util-linux
new=${1:?usage: carve_streaming.sh NAREZNIK_CLI [OLD_NAREZNIK_CLI]}
old=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/nareznik_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT

# 64 MiB of 'A': "AAAA" at every offset but the last three, 67,108,861 hits.
head -c $((64 << 20)) /dev/zero | tr '\0' 'A' >"$work/a64M.bin"
# 64 MiB of random bytes with a WAV of 9,000 bytes in its last 10 KB.
head -c $((64 << 20)) /dev/urandom >"$work/rnd64M.bin"
{
    printf 'RIFF'; printf '\x30\x23\x00\x00'; printf 'WAVEdata'; printf '\x24\x23\x00\x00'
    head -c 9000 /dev/zero
} | dd of="$work/rnd64M.bin" bs=1 seek=67100000 conv=notrunc status=none

# "<seconds> s, <MB> MB" of one run, or what stopped it.
measure() {
    local status=0
    /usr/bin/time -f '%e %M' -o "$work/time" timeout 60 \
        prlimit --as=$((8 << 30)) -- "$@" >/dev/null 2>"$work/err" || status=$?
    if [ "$status" -eq 124 ]; then
        echo "stopped after 60 s"
        return
    fi
    read -r seconds kib <"$work/time"
    if [ "$status" -ne 0 ]; then
        echo "failed after $seconds s ($(tail -n1 "$work/err"))"
        return
    fi
    echo "$seconds s, $((kib / 1024)) MB"
}

# The bytes the command read from the data file (pread and read of its
# descriptor, as strace saw them).
bytes_read() {
    strace -f -e trace=openat,pread64,read -o "$work/trace" "$@" >/dev/null 2>&1 || true
    local fd
    fd=$(grep 'rnd64M.bin' "$work/trace" | grep -o '= [0-9]*$' | tail -n1 | tr -dc 0-9)
    grep -E "(pread64|read)\($fd, " "$work/trace" | grep -o '= [0-9]*$' | tr -dc '0-9\n' |
        awk '{ total += $1 } END { print total + 0 }'
}

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for build in "$new" $old; do
    echo "== $build"
    echo "find --heading AAAA --correction 0 (67 M lines): $(measure "$build" find "$work/a64M.bin" --heading AAAA --correction 0)"
    echo "find --kind heading=AAAA (67 M lines):          $(measure "$build" find "$work/a64M.bin" --kind heading=AAAA)"
    echo "carve --kind heading=AAAA --min-size 2:         $(measure "$build" carve "$work/a64M.bin" --kind heading=AAAA --min-size 2 --prefix "$work/")"
    echo "carve --from 67099000, bytes read:              $(bytes_read "$build" carve "$work/rnd64M.bin" --from 67099000 --prefix "$work/" --dry-run) of $((64 << 20))"
done
