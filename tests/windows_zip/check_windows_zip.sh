#!/usr/bin/env bash
# Makes the Windows zip from BUILD_DIR twice (the same bytes), checks that it holds the programs,
# the DLLs and plugins they load and the licences with every licence text they name, that no
# file in it holds a path of the machine that built it, unzips it into a fresh folder and runs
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
    libwinpthread-1.dll README.md LICENSE.txt licences/Qt/SOURCE.txt licences/Qt/LGPL-3.0-only.txt \
    licences/Qt/copyright licences/runtime/gcc-copyright licences/runtime/mingw-w64-copyright; do
    grep -qxF "$folder/$entry" <<<"$listed" || {
        echo "the zip lacks $folder/$entry; it holds:" >&2
        echo "$listed" >&2
        exit 1
    }
done
unzip -q "$work/nareznik.zip" -d "$work/unzipped"
folder=$work/unzipped/$folder

# The licences stand on their own: each text a copyright file names is in the zip.
for copyright in "$folder"/licences/*/*copyright; do
    if grep -q '/usr/share/' "$copyright"; then
        echo "${copyright#"$folder/"} points to a file of the build machine:" >&2
        grep -n '/usr/share/' "$copyright" >&2
        exit 1
    fi
    for named in $(grep -o '\.\./common-licenses/[^ ]*\.txt' "$copyright" | sort -u); do
        [ -s "$(dirname "$copyright")/$named" ] || {
            echo "${copyright#"$folder/"} names $named, which the zip lacks" >&2
            exit 1
        }
    done
done
[ -s "$folder/licences/common-licenses/LGPL-2.1.txt" ] || {
    echo "the zip lacks the licence texts in licences/common-licenses" >&2
    exit 1
}

# No file holds a path of the machine that built it, in 8-bit or in UTF-16 text: not the
# checkout, the build, the home folder or its caches (where Qt is built), nor a temporary
# folder. The paths of the mingw-w64 headers (/usr/x86_64-w64-mingw32/include) are those of
# Debian's toolchain on every machine, in Debian's own DLLs too, and are not this machine's.
machine_paths=("$(realpath "$source_dir")/" "$(realpath "$build")/" "$HOME/" /root/ /home/ /tmp/)
while IFS= read -r -d '' file; do
    found=$({ strings -a -n 6 "$file"; strings -a -n 6 -el "$file"; } |
        grep -F "${machine_paths[@]/#/-e}" | sort -u | head -n 3) || true
    if [ -n "$found" ]; then
        echo "${file#"$folder/"} holds a path of the build machine:" >&2
        echo "$found" >&2
        failed_paths=1
    fi
done < <(find "$folder" -type f -print0)
[ -z "${failed_paths:-}" ] || exit 1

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
