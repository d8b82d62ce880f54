#!/usr/bin/env bash
# Checks that the nareznik-cli(1) man page names every command, option and operand that the
# program's --help lists, each option and operand in its command's section (".SS COMMAND").
# Usage: check_man_page_options.sh NAREZNIK_CLI MAN_PAGE_SOURCE
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 NAREZNIK_CLI MAN_PAGE_SOURCE" >&2; exit 2; }
cli=$1
page=$2
[ -r "$page" ] || { echo "cannot read the man page '$page'" >&2; exit 1; }
source "$(dirname "$0")/cli_help.sh"

missing=0
miss() {
    echo "nareznik-cli(1) lacks $1" >&2
    missing=1
}
# An option as roff writes it (\-\-end), not followed by more of a longer name.
names_option() { grep -qP "\Q${2//-/\\-}\E(?![[:alnum:]]|\\\\-)" <<<"$1"; }

global_options=$(help_entries Options "$cli")
for option in $global_options; do
    names_option "$(cat "$page")" "$option" || miss "the option $option"
done

commands=$(help_entries Subcommands "$cli")
[ -n "$commands" ] || { echo "'$cli --help' lists no commands" >&2; exit 1; }
for command in $commands; do
    section=$(awk -v head=".SS $command" '
        $0 == head { inside = 1; next }
        /^\.S[HS]/ { inside = 0 }
        inside' "$page")
    if [ -z "$section" ]; then
        miss "a section '.SS $command'"
        continue
    fi
    for option in $(help_entries Options "$cli" "$command"); do
        grep -qxF -- "$option" <<<"$global_options" && continue
        names_option "$section" "$option" || miss "the option $option of '$command'"
    done
    for operand in $(help_entries Positionals "$cli" "$command"); do
        grep -qwF -- "$operand" <<<"$section" || miss "the operand $operand of '$command'"
    done
done
exit "$missing"
