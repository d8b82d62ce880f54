# Where the cross-built Qt for Windows lives; sourced by the Windows scripts.
# shellcheck shell=bash
# The Qt version is the one Debian ships for this machine, so that its host
# tools (moc, rcc, uic under /usr) match the libraries built for Windows.
WINDOWS_QT_VERSION=$(dpkg-query -W -f='${source:Upstream-Version}' qt6-base-dev 2>/dev/null | sed 's/+dfsg.*//')
WINDOWS_CACHE=${NAREZNIK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nareznik-windows}
# The build's own number, raised whenever scripts/build-windows-qt builds Qt
# differently, so that the new build goes to a folder of its own and the older
# cache stays in use until the new one is complete:
#   1  qt-<version>: the first build;
#   2  qt-<version>-2: the folders Qt is built in mapped away from the DLLs.
# NAREZNIK_QT_BUILD=1 takes the older cache where it is still there.
WINDOWS_QT_BUILD=${NAREZNIK_QT_BUILD:-2}
WINDOWS_QT_PREFIX=$WINDOWS_CACHE/qt-$WINDOWS_QT_VERSION
if [ "$WINDOWS_QT_BUILD" != 1 ]; then
    WINDOWS_QT_PREFIX+=-$WINDOWS_QT_BUILD
fi
# libz-mingw-w64-dev: zlib for the core, linked into the programs.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 ninja-build qt6-base-dev-tools dpkg-dev zip unzip libz-mingw-w64-dev)
# GoogleTest for the Windows test programs, built from /usr/src/googletest.
WINDOWS_GTEST_PREFIX=$WINDOWS_CACHE/googletest
