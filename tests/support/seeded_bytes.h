#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace carving::test_support {

// Bytes of no file, the same in every run for the same seed.
inline std::string seeded_bytes(std::size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

}  // namespace carving::test_support
