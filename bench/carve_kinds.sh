#!/usr/bin/env bash
# Many kinds in one pass: find --kind with every built-in kind, and with 64
# kinds of one's own whose headings are 1 to 16 bytes, on 1 GiB of random
# bytes, beside a find of one heading on the same file, whole commands, each
# the best of three runs, all in one run of this script.
#
#   bench/carve_kinds.sh build/src/cli/nareznik-cli
set -euo pipefail
cli=${1:?usage: carve_kinds.sh NAREZNIK_CLI}
# shellcheck source=bench/best_of_three.sh
. "$(dirname "$0")/best_of_three.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/nareznik_bench_XXXXXX")
trap 'rm -rf "$work"' EXIT

head -c $((1 << 30)) /dev/urandom >"$work/random.bin"

# The built-in kinds, as the help lists them: "wav (RIFF WAVE sound), avi (...)".
built_in=()
while read -r name; do
    built_in+=(--kind "$name")
done < <("$cli" carve --help | grep -o 'its own structure: [^;]*' | sed 's/its own structure: //' |
    sed 's/ ([^)]*)//g' | tr ',' '\n' | tr -d ' ')

# 64 kinds of one's own with headings of SHORTEST to 16 bytes, each length
# in turn, the same bytes in every run.
own_kinds() {
    local n length hex
    for n in $(seq 0 63); do
        length=$(($1 + n % (17 - $1)))
        hex=$(printf '%s' "kind $n" | sha256sum | cut -c1-$((2 * length)))
        echo "hex=$hex,ext=.k$n"
    done
}
own_kinds 1 >"$work/kinds.txt"
own_kinds 2 >"$work/kinds2.txt"
# The headings of some twenty formats a carver knows, 2 to 16 bytes, as kinds
# of one's own (no begins checks): what the built-in kinds' scan will face.
for hex in 424D FFD8FF 474946383761 474946383961 49492A00 4D4D002A 494433 FFFB FFFA FFF3 FFF2 \
    664C6143 4D546864 66747970 1A45DFA3 504B0304 377ABCAF271C 1F8B08 255044462D \
    53514C69746520666F726D6174203300 57415645 41564920 57454250 41494646 41494643 4F676753 \
    89504E47; do
    echo "hex=$hex,ext=.$hex"
done >"$work/formats.txt"

ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
cat "$work/random.bin" >/dev/null  # warm
one=$(best_of_three "$cli" find "$work/random.bin" --heading WAVE --correction 0)
kinds=$(best_of_three "$cli" find "$work/random.bin" "${built_in[@]}")
own=$(best_of_three "$cli" find "$work/random.bin" --kinds "$work/kinds.txt")
own2=$(best_of_three "$cli" find "$work/random.bin" --kinds "$work/kinds2.txt")
formats=$(best_of_three "$cli" find "$work/random.bin" --kinds "$work/formats.txt")
carve=$(best_of_three "$cli" carve "$work/random.bin" "${built_in[@]}" --dry-run --prefix "$work/")
one_again=$(best_of_three "$cli" find "$work/random.bin" --heading WAVE --correction 0)
baseline=$(awk "BEGIN { print ($one < $one_again) ? $one : $one_again }")
echo "find --heading WAVE (one heading):            $one s, again $one_again s"
echo "find, all $((${#built_in[@]} / 2)) built-in kinds:                $kinds s = $(ratio "$kinds" "$baseline") x (target 1.5 x)"
echo "carve --dry-run, all built-in kinds:          $carve s = $(ratio "$carve" "$baseline") x"
echo "find --kinds, 64 own kinds of 1-16 bytes:     $own s = $(ratio "$own" "$baseline") x (target 2 x)"
echo "find --kinds, 64 own kinds of 2-16 bytes:     $own2 s = $(ratio "$own2" "$baseline") x"
echo "find --kinds, 27 formats' headings, 2-16 bytes: $formats s = $(ratio "$formats" "$baseline") x"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
