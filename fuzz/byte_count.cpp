// A count of bytes against a reference written apart from it, plainly after
// the grammar: decimal digits, or "0x" or "0X" and hexadecimal digits, then at
// most one of K, M, G, T (times 2^10, 2^20, 2^30, 2^40), the whole at most
// 2^63 - 1, and nothing else. A text refused must be refused with an Error
// that quotes it.
#include "carving/text/byte_count.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "carving/files/error.h"
#include "reference_digits.h"

namespace {

std::optional<std::uint64_t> reference(std::string_view text) {
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    const int base = hex ? 16 : 10;
    text.remove_prefix(hex ? 2 : 0);
    int shift = 0;
    if (!text.empty()) {
        const std::string_view suffixes = "KMGT";
        if (const std::size_t at = suffixes.find(text.back()); at != std::string_view::npos) {
            shift = 10 * static_cast<int>(at + 1);
            text.remove_suffix(1);
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    constexpr __int128 kMost = (__int128{1} << 63) - 1;
    __int128 value = 0;
    for (const char c : text) {
        const int d = digit_value(c, base);
        if (d < 0) {
            return std::nullopt;
        }
        value = value * base + d;
        if (value > kMost) {
            return std::nullopt;
        }
    }
    value <<= shift;
    if (value > kMost) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::uint64_t> expected = reference(text);
    try {
        if (carving::parse_byte_count(text) != expected) {
            std::abort();
        }
    } catch (const carving::Error& failure) {
        // what() ends at the text's first NUL byte, if it holds one.
        const std::size_t nul = text.find('\0');
        std::string quoted = "'" + std::string(text.substr(0, nul));
        if (nul == std::string_view::npos) {
            quoted += "' ";
        }
        if (expected || !std::string_view(failure.what()).starts_with(quoted)) {
            std::abort();
        }
    }
    return 0;
}
