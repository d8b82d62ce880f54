#pragma once

#include <cstddef>
#include <string>

namespace test_files {

// Three RIFF files in a container, after 10 bytes of something else; with the
// correction -8 each one's position is where its "RIFF" starts: 10, 46, 83.
// Each is 24 bytes (a fmt chunk of 4), followed by 12, 13 and 14 bytes more.
inline std::string three_riffs() {
    std::string bytes(10, '#');
    for (int k = 0; k < 3; ++k) {
        bytes += std::string("RIFF\x10\x00\x00\x00WAVEfmt \x04\x00\x00\x00", 20);
        bytes += std::string(static_cast<std::size_t>(16 + k), static_cast<char>('a' + k));
    }
    return bytes;
}

}  // namespace test_files
