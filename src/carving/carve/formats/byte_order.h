#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace carving {

// The unsigned number in bytes[at, at + width), width at most 8.
inline std::uint64_t read_little_endian(std::span<const std::byte> bytes, std::size_t at,
                                        std::size_t width) noexcept {
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
        value = value << 8 | static_cast<std::uint64_t>(bytes[at + i]);
    }
    return value;
}

inline std::uint64_t read_big_endian(std::span<const std::byte> bytes, std::size_t at,
                                     std::size_t width) noexcept {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = value << 8 | static_cast<std::uint64_t>(bytes[at + i]);
    }
    return value;
}

// Whether bytes[at, at + id.size()) spell `id`; bytes must hold them.
inline bool spells(std::span<const std::byte> bytes, std::size_t at, std::string_view id) noexcept {
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (bytes[at + i] != static_cast<std::byte>(id[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace carving
