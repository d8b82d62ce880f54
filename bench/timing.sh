# shellcheck shell=bash
# seconds COMMAND...: how long a whole command took, its output dropped.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk "BEGIN { print $end - $start }"
}

# median < NUMBERS: the middle one of numbers a line each.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# row LABEL -- BASELINE... -- COMMAND...: both commands run once, then take
# turns for $rounds rounds (5 unless set), each run timed by the function
# $timed (seconds unless set); prints the medians of both and their ratio.
row() {
    local label=$1 base=() ours=() b o base_times ours_times
    shift 2
    while [ "$1" != -- ]; do base+=("$1"); shift; done
    shift
    ours=("$@")
    "${base[@]}" >/dev/null 2>&1; "${ours[@]}" >/dev/null 2>&1
    base_times=$(mktemp) ours_times=$(mktemp)
    for _ in $(seq "${rounds:-5}"); do
        "${timed:-seconds}" "${base[@]}" >>"$base_times"
        "${timed:-seconds}" "${ours[@]}" >>"$ours_times"
    done
    b=$(median <"$base_times"); o=$(median <"$ours_times")
    rm -f "$base_times" "$ours_times"
    printf '%-46s %8.3f s %8.3f s %6.2f x   load %s\n' "$label" "$b" "$o" \
        "$(awk "BEGIN { print $o / $b }")" "$(cut -d' ' -f1 /proc/loadavg)"
}
