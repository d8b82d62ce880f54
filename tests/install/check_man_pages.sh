#!/usr/bin/env bash
# Renders each installed man page as man(1) would on a UTF-8 terminal; any warning fails.
# Usage: check_man_pages.sh PAGE.1.gz...
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 PAGE.1.gz..." >&2; exit 2; }
failed=0
for page in "$@"; do
    [ -r "$page" ] || { echo "cannot read the man page '$page'" >&2; failed=1; continue; }
    warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -K utf8 -t -ww -z -Tutf8 2>&1) || true
    if [ -n "$warnings" ]; then
        echo "$page renders with warnings:" >&2
        echo "$warnings" >&2
        failed=1
    fi
done
exit "$failed"
