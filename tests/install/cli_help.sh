# shellcheck shell=bash
# Reads what nareznik-cli's --help lists; sourced by the checks that the man page and the
# completion keep up with the program.

# help_entries SECTION CLI [COMMAND]: the names listed under SECTION ("Options", "Positionals"
# or "Subcommands") of `CLI [COMMAND] --help`, one a line; "-h,--help" gives -h and --help,
# "--heading=WAVE" (a default) gives --heading.
help_entries() {
    local section=$1
    shift
    local help
    help=$("$@" --help) || {
        echo "'$* --help' failed" >&2
        return 1
    }
    awk -v want="$section:" '
        /^[^ ].*:$/ { inside = ($0 == want); next }
        /^$/ { inside = 0; next }
        inside && /^  [^ ]/ { sub(/=.*/, "", $1); n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }
    ' <<<"$help"
}
