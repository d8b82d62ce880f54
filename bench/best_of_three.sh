# shellcheck shell=bash
# best_of_three COMMAND...: the best of three runs of a whole command, in
# seconds; its output goes to $timed_output (/dev/null unless set).
best_of_three() {
    local best="" start end elapsed
    for _ in 1 2 3; do
        start=$(date +%s.%N)
        "$@" >"${timed_output:-/dev/null}"
        end=$(date +%s.%N)
        elapsed=$(awk "BEGIN { print $end - $start }")
        if [ -z "$best" ] || awk "BEGIN { exit !($elapsed < $best) }"; then
            best=$elapsed
        fi
    done
    echo "$best"
}
