#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "test_files.h"

// Lists a RichEdit 2.0 control wrote (tests/carving/lists/richedit_lists): for each
// NAME, NAME.rtf as the control saved it and NAME.json with the lines it
// must read as.
namespace test_files {

inline constexpr const char* kRichEditLists[] = {
    "empty_document",     "appended_positions", "trailing_paragraph", "positions_no_trailing_mark",
    "blank_lines_inside", "negative_and_large", "cyrillic_cp1251",    "cyrillic_cp1252",
};

inline std::filesystem::path richedit_list(std::string_view name, std::string_view extension) {
    return std::filesystem::path(NAREZNIK_RICHEDIT_LISTS) /
           (std::string(name) + std::string(extension));
}

// The strings of the array `key` of a JSON object, for these files only:
// their strings hold no escape but \" and \\.
inline std::vector<std::string> json_strings(const std::string& json, std::string_view key) {
    std::vector<std::string> strings;
    std::size_t at = json.find('[', json.find(std::string("\"").append(key).append("\"")));
    if (at == std::string::npos) {
        ADD_FAILURE() << "no array " << key;
        return strings;
    }
    for (++at; at < json.size() && json[at] != ']'; ++at) {
        if (json[at] != '"') {
            continue;
        }
        std::string text;
        for (++at; at < json.size() && json[at] != '"'; ++at) {
            if (json[at] == '\\') {
                ++at;
                EXPECT_TRUE(json[at] == '"' || json[at] == '\\') << "an escape these files lack";
            }
            text += json[at];
        }
        strings.push_back(std::move(text));
    }
    return strings;
}

// The lines NAME.json says the list reads as; the control's own view of the
// file must agree, or the fixture is not what it claims.
inline std::vector<std::string> richedit_list_lines(std::string_view name) {
    const std::string json = read_file(richedit_list(name, ".json"));
    const std::vector<std::string> lines = json_strings(json, "lines");
    EXPECT_EQ(json_strings(json, "richedit_lines_view"), lines) << name;
    return lines;
}

}  // namespace test_files
