# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads,
# which std::thread and Qt need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NAREZNIK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NAREZNIK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NAREZNIK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NAREZNIK_MINGW_TRIPLE}-windres)

# Libraries and headers come from the mingw sysroot and from the prefixes
# named in CMAKE_PREFIX_PATH (the cross-built Qt and GoogleTest); programs
# (moc, rcc, uic) from the build machine.
# Each prefix is a root of its own too, so that it is searched as it stands
# rather than re-rooted under the sysroot.
set(CMAKE_FIND_ROOT_PATH /usr/${NAREZNIK_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and tools built here run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
