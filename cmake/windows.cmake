# What the build for 64-bit Windows (mingw-w64) needs beyond the toolchain file.

# Unicode Win32 calls (the W forms), Windows 7's API and up, 64-bit file
# offsets in the C runtime, and no min/max macros from <windows.h>.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601
                        _FILE_OFFSET_BITS=64 __USE_MINGW_ANSI_STDIO=1)

# The compiler's runtime (libstdc++, libgcc, winpthread) goes into the
# programs, so that they run without its DLLs beside them.
add_link_options(-static)

# CLI11 is header-only; its Debian package installs it for the build
# machine, so the cross build takes its headers alone, not /usr/include.
if(NOT TARGET CLI11::CLI11)
    set(cli11_headers ${CMAKE_BINARY_DIR}/cli11-include)
    file(MAKE_DIRECTORY ${cli11_headers})
    file(CREATE_LINK /usr/include/CLI ${cli11_headers}/CLI SYMBOLIC)
    add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
    target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${cli11_headers})
    set(CLI11_FOUND TRUE)
endif()

# zlib (Debian's libz-mingw-w64-dev) goes into the programs as its static
# library, so that no zlib1.dll has to travel with them.
set(ZLIB_USE_STATIC_LIBS ON)
