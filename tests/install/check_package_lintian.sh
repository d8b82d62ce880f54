#!/usr/bin/env bash
# Makes the Debian package from BUILD_DIR into a fresh OUT_DIR and fails unless lintian finds
# nothing in it: no error and no warning (lintian's informational notes are let through).
# Usage: [CPACK=cpack] check_package_lintian.sh BUILD_DIR OUT_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR OUT_DIR" >&2; exit 2; }
build=$1
out=$2

rm -rf "$out"
mkdir -p "$out"
"${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log" >&2
    exit 1
}
packages=("$out"/nareznik_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || {
    echo "cpack made no single package in $out" >&2
    exit 1
}
if ! report=$(lintian --fail-on error,warning "${packages[0]}" 2>&1); then
    echo "$report" >&2
    echo "lintian finds errors or warnings in ${packages[0]}, or could not look into it" >&2
    exit 1
fi
