#!/usr/bin/env bash
# Checks the bash completion of nareznik-cli against the program: it offers every command and
# every option that --help lists, and file names where a file goes.
# Usage: check_completion.sh NAREZNIK_CLI COMPLETION_SCRIPT
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 NAREZNIK_CLI COMPLETION_SCRIPT" >&2; exit 2; }
cli=$1
source "$(dirname "$0")/cli_help.sh"
# shellcheck source=/dev/null
source "$2"

# The completions offered for the words given, the last one being completed; one a line.
offered() {
    COMP_WORDS=(nareznik-cli "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _nareznik_cli
    printf '%s\n' "${COMPREPLY[@]}"
}

failed=0
expect_offered() {  # WANTED WORD...
    local wanted=$1
    shift
    local offers
    offers=$(offered "$@")
    if ! grep -qxF -- "$wanted" <<<"$offers"; then
        echo "completing 'nareznik-cli $*' does not offer '$wanted'" >&2
        failed=1
    fi
}
expect_nothing() {  # WORD...
    local offers
    offers=$(offered "$@")
    if [ -n "$offers" ]; then
        echo "completing 'nareznik-cli $*' offers: ${offers//$'\n'/ }" >&2
        failed=1
    fi
}

for option in $(help_entries Options "$cli"); do
    expect_offered "$option" -
done
commands=$(help_entries Subcommands "$cli")
for command in $commands; do
    expect_offered "$command" ""
    for option in $(help_entries Options "$cli" "$command"); do
        expect_offered "$option" "$command" -
    done
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
touch data.bin
for command in $commands; do
    expect_offered data.bin "$command" d
done
expect_offered data.bin find data.bin --list d
expect_offered data.bin all data.bin --list d
expect_nothing one data.bin ""
expect_nothing one data.bin 0 ""
expect_nothing find data.bin --heading ""
exit "$failed"
