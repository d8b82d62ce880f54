#!/usr/bin/env bash
# Validates the installed desktop entry and AppStream metainfo as a desktop and a software
# centre read them, and checks that they carry the program's name, id, licence and version.
# Usage: check_desktop_files.sh PREFIX APP_ID VERSION
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 PREFIX APP_ID VERSION" >&2; exit 2; }
prefix=$1
id=$2
version=$3
entry=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml

for file in "$entry" "$metainfo"; do
    [ -r "$file" ] || { echo "cannot read the installed file '$file'" >&2; exit 1; }
done

failed=0
fail() {
    echo "$*" >&2
    failed=1
}
# Hints count too: a clean entry gives no output at all.
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate refuses $entry"
[ -z "$report" ] || fail "desktop-file-validate on $entry: $report"
for line in "Name=Нарезник" "Icon=$id" "Exec=nareznik"; do
    grep -qxF "$line" "$entry" || fail "$entry lacks the line '$line'"
done
for key in 'Comment' 'Comment\[ru\]'; do
    grep -qE "^$key=.+" "$entry" || fail "$entry has no $key"
done

report=$(appstreamcli validate --no-net "$metainfo" 2>&1) ||
    fail "appstreamcli validate refuses $metainfo: $report"
for text in "<id>$id</id>" "<project_license>MIT</project_license>" \
    "<release version=\"$version\"" "<launchable type=\"desktop-id\">$id.desktop</launchable>"; do
    grep -qF "$text" "$metainfo" || fail "$metainfo lacks '$text'"
done
exit "$failed"
