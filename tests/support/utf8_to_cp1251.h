#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "carving/text/code_pages.h"
#include "carving/text/utf8.h"

namespace test_text {

// Every character of UTF-8 text in Windows-1251, or nothing if one is
// missing: the inverse of carving::cp1251_to_utf8, for checking it.
inline std::optional<std::string> utf8_to_cp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    bool complete = true;
    carving::for_each_utf8_character(utf8, [&](char32_t c) {
        if (const auto byte = carving::unicode_to_cp1251(c)) {
            out.push_back(static_cast<char>(*byte));
        } else {
            complete = false;
        }
    });
    if (!complete) {
        return std::nullopt;
    }
    return out;
}

}  // namespace test_text
