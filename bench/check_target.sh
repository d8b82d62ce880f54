# shellcheck shell=bash
# check WHAT FIGURE LIMIT: prints whether FIGURE is within LIMIT, and sets
# status=1 (which the script exits with) when it is not.
check() {
    if awk "BEGIN { exit !($2 <= $3) }"; then
        printf '  %s: %.3f, target ≤ %s: met\n' "$1" "$2" "$3"
    else
        printf '  %s: %.3f, target ≤ %s: NOT MET\n' "$1" "$2" "$3"
        # shellcheck disable=SC2034  # the sourcing script exits with it
        status=1
    fi
}
