#pragma once

#include <cstddef>
#include <string>

namespace test_files {

// Three RIFF files in a container, after 10 bytes of something else; with the
// correction -8 each one's position is where its "RIFF" starts: 10, 46, 83.
inline std::string three_riffs() {
    std::string bytes(10, '#');
    for (int k = 0; k < 3; ++k) {
        bytes += std::string("RIFF\x10\x00\x00\x00WAVEfmt ", 16);
        bytes += std::string(static_cast<std::size_t>(20 + k), static_cast<char>('a' + k));
    }
    return bytes;
}

}  // namespace test_files
