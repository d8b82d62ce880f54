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
