# The Debian packages each command needs; sourced by ./run and ./test.
# shellcheck shell=bash
BUILD_PACKAGES=(cmake make g++ qt6-base-dev libgl-dev fonts-liberation2)
RUN_PACKAGES=(libqt6gui6 qt6-qpa-plugins)
TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev libcli11-dev pandoc)
