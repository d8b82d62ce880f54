#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Bytes as tests and benches build them: numbers as file headers hold them,
// text seen as bytes, four characters as a signature.
namespace test_files {

// `value` in its `width` lowest bytes, least significant first.
inline std::string little(std::uint64_t value, int width) {
    std::string bytes;
    for (int i = 0; i < width; ++i) {
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    }
    return bytes;
}

// The same, most significant first.
inline std::string big(std::uint64_t value, int width) {
    const std::string bytes = little(value, width);
    return {bytes.rbegin(), bytes.rend()};
}

// The bytes of `text`, which must outlive what is made of them.
inline std::span<const std::byte> bytes_of(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

// The first four bytes of `text` as a signature (carving::Signature) is:
// the bytes a Find looks for.
inline std::array<std::byte, 4> signature_of(std::string_view text) {
    std::array<std::byte, 4> signature{};
    for (std::size_t i = 0; i < signature.size() && i < text.size(); ++i) {
        signature[i] = static_cast<std::byte>(text[i]);
    }
    return signature;
}

}  // namespace test_files
