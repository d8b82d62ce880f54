#!/usr/bin/env bash
# Installs the build into a fresh PREFIX and checks that it holds exactly the files a user's
# system gets, icons at their sizes, and programs that run and name the project's version.
# Usage: [CMAKE=cmake] check_installed_files.sh BUILD_DIR PREFIX APP_ID VERSION
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 BUILD_DIR PREFIX APP_ID VERSION" >&2; exit 2; }
build=$1
prefix=$2
id=$3
version=$4

rm -rf "$prefix"
"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null

expected=$(sort <<EOF_LIST
bin/nareznik
bin/nareznik-cli
share/applications/$id.desktop
share/bash-completion/completions/nareznik-cli
share/doc/nareznik/LICENSE
share/doc/nareznik/README.md
share/doc/nareznik/changelog.gz
share/doc/nareznik/copyright
share/icons/hicolor/128x128/apps/$id.png
share/icons/hicolor/256x256/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/scalable/apps/$id.svg
share/man/man1/nareznik-cli.1.gz
share/man/man1/nareznik.1.gz
share/metainfo/$id.metainfo.xml
EOF_LIST
)
installed=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
if [ "$installed" != "$expected" ]; then
    echo "the install into $prefix differs from the expected files (- expected, + installed):" >&2
    diff <(echo "$expected") <(echo "$installed") | grep '^[<>]' | sed 's/^</-/; s/^>/+/' >&2
    exit 1
fi

failed=0
fail() {
    echo "$*" >&2
    failed=1
}
for program in nareznik nareznik-cli; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
for size in 48 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    file -b "$png" | grep -q "^PNG image data, $size x $size," ||
        fail "$png is not a $size x $size PNG: $(file -b "$png")"
done
file -b "$prefix/share/icons/hicolor/scalable/apps/$id.svg" | grep -q '^SVG' ||
    fail "the scalable icon is not an SVG"
for page in nareznik nareznik-cli; do
    gzip -t "$prefix/share/man/man1/$page.1.gz" || fail "$page.1.gz is no gzip file"
done
changelog=$prefix/share/doc/nareznik/changelog.gz
top=$(gzip -dc "$changelog" | head -n1) || fail "changelog.gz is no gzip file"
[[ $top == "nareznik ($version) "* ]] ||
    fail "the changelog's latest entry is '$top', not one for version $version"
shown=$("$prefix/bin/nareznik-cli" --version) || fail "the installed nareznik-cli --version failed"
[ "$shown" = "nareznik-cli $version" ] ||
    fail "the installed nareznik-cli --version says '$shown', not 'nareznik-cli $version'"
exit "$failed"
