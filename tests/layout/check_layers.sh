#!/usr/bin/env bash
# The core's parts stand in layers: a part includes only itself and the parts
# below it, never Qt, the window or the command line; and a file written for
# one platform sits in that platform's folder.
#   files < text < search, lists < pieces < carve
# (search and lists stand side by side and know nothing of each other.)
set -euo pipefail
core=${1:?usage: check_layers.sh SRC/carving}
cd "$core"

rank() {
    case $1 in
        files) echo 0 ;;
        text) echo 1 ;;
        search | lists) echo 2 ;;
        pieces) echo 3 ;;
        carve) echo 4 ;;
        *) echo "unknown part '$1'" >&2; return 1 ;;
    esac
}

faults=0
fault() {
    echo "check_layers: $*" >&2
    faults=$((faults + 1))
}

while IFS= read -r file; do
    part=${file%%/*}
    own=$(rank "$part")
    while IFS= read -r included; do
        case $included in
            carving/*/*)
                other=${included#carving/}
                other=${other%%/*}
                theirs=$(rank "$other") || { fault "$file includes '$included', no part of the core"; continue; }
                if [ "$other" != "$part" ] && [ "$theirs" -ge "$own" ]; then
                    fault "$file ($part) includes '$included' ($other), which is not below it"
                fi
                ;;
            *)
                fault "$file includes '$included', which is not of the core"
                ;;
        esac
    done < <(sed -n 's/^#include "\(.*\)"/\1/p' "$file")
    if grep -q '^#include <Q' "$file"; then
        fault "$file includes Qt"
    fi
    case $file in
        */posix/*) ;;
        *_posix.*) fault "$file is for POSIX but not in a posix/ folder" ;;
    esac
    case $file in
        */windows/*) ;;
        *_windows.*) fault "$file is for Windows but not in a windows/ folder" ;;
    esac
done < <(find . -mindepth 2 \( -name '*.cpp' -o -name '*.h' \) | sed 's|^\./||' | sort)

if [ -n "$(find . -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \))" ]; then
    fault "a source file stands outside the parts' folders"
fi
[ "$faults" -eq 0 ] || exit 1
echo "check_layers: every include of the core goes to its own part or one below it"
