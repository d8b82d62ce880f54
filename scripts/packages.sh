# The Debian packages each command needs; sourced by ./run, ./test and scripts/package.
# shellcheck shell=bash
BUILD_PACKAGES=(cmake make g++ qt6-base-dev libgl-dev fonts-liberation2 libcli11-dev librsvg2-bin zlib1g-dev)
RUN_PACKAGES=(libqt6gui6 qt6-qpa-plugins)
# The install tests make the Debian package (dpkg-dev) and check it with lintian.
TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev pandoc desktop-file-utils appstream groff-base file clang libclang-rt-14-dev lintian dpkg-dev)
# dpkg-shlibdeps (in dpkg-dev) computes the package's Depends; CPack finds the programs with file.
PACKAGE_PACKAGES=(dpkg-dev file)
