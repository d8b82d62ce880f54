#!/usr/bin/env bash
# Makes the Windows zip from BUILD_DIR twice (the same bytes), checks that it holds the programs,
# the DLLs and plugins they load and the licences, unzips it into a fresh folder and runs
# nareznik-cli.exe from there under wine, in a fresh wine prefix that holds nothing else:
# --version names the project's version, and find lists the positions of three RIFF files in a
# small container.
# Usage: check_windows_zip.sh SOURCE_DIR BUILD_DIR WORK_DIR VERSION
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR WORK_DIR VERSION" >&2; exit 2; }
source_dir=$1
build=$2
work=$3
version=$4

rm -rf "$work"
mkdir -p "$work/unzipped"
"$source_dir/scripts/windows-zip" "$build" "$work/nareznik.zip"
# The zip step adds no time or order of its own: made again from the same build, the same bytes.
"$source_dir/scripts/windows-zip" "$build" "$work/again.zip"
cmp -s "$work/nareznik.zip" "$work/again.zip" || {
    echo "two zips made from one build differ" >&2
    exit 1
}
folder=nareznik-$version-windows-x86_64
listed=$(unzip -Z1 "$work/nareznik.zip")
for entry in nareznik.exe nareznik-cli.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll \
    platforms/qwindows.dll styles/qwindowsvistastyle.dll libstdc++-6.dll libgcc_s_seh-1.dll \
    libwinpthread-1.dll README.md LICENSE.txt licences/Qt/SOURCE.txt licences/Qt/LGPL-3.0-only.txt; do
    grep -qxF "$folder/$entry" <<<"$listed" || {
        echo "the zip lacks $folder/$entry; it holds:" >&2
        echo "$listed" >&2
        exit 1
    }
done
unzip -q "$work/nareznik.zip" -d "$work/unzipped"
folder=$work/unzipped/$folder

# RIFF files at 64, 2145 and 4726 in 7807 bytes, beside the unzipped folder.
"$source_dir/scripts/make-riff-container" "$work/unzipped/container.bin"

# Nothing but the folder may supply a DLL: a prefix of its own, no search path, and no
# installer of .NET or a browser engine on the prefix's first start.
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
unset WINEPATH
cd "$folder"
failed=0
shown=$(wine ./nareznik-cli.exe --version) || { echo "nareznik-cli.exe --version failed" >&2; exit 1; }
if [ "$shown" != "nareznik-cli $version" ]; then
    echo "nareznik-cli.exe --version says '$shown', not 'nareznik-cli $version'" >&2
    failed=1
fi
found=$(wine ./nareznik-cli.exe find '..\container.bin') || {
    echo "nareznik-cli.exe find failed" >&2
    exit 1
}
if [ "$found" != $'64\n2145\n4726\n7807' ]; then
    echo "nareznik-cli.exe find listed '$found', not the three RIFF files and the size" >&2
    failed=1
fi
exit "$failed"
