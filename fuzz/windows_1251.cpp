// The Windows-1251 and UTF-8 conversions: bytes to UTF-8 and back, UTF-8 to
// Windows-1251 and back, and valid UTF-8 staying as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "carving/text/code_pages.h"
#include "carving/text/utf8.h"
#include "utf8_to_cp1251.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Every byte but the unassigned 0x98 comes back.
    const std::string utf8 = carving::cp1251_to_utf8(bytes);
    if (bytes.find('\x98') == std::string_view::npos && test_text::utf8_to_cp1251(utf8) != bytes) {
        std::abort();
    }
    // Whatever the bytes, the checked text is valid UTF-8: checking it again
    // changes nothing, and it converts back exactly when every character has
    // a Windows-1251 byte.
    std::string valid;
    carving::append_valid_utf8(valid, bytes);
    std::string again;
    carving::append_valid_utf8(again, valid);
    if (again != valid) {
        std::abort();
    }
    if (const auto cp1251 = test_text::utf8_to_cp1251(valid)) {
        if (carving::cp1251_to_utf8(*cp1251) != valid) {
            std::abort();
        }
    }
    std::size_t units = 0;
    carving::for_each_utf8_character(valid, [&](char32_t c) { units += c > 0xFFFF ? 2 : 1; });
    if (units != carving::utf16_length(valid)) {
        std::abort();
    }
    return 0;
}
