#pragma once

// Needs the carving library's own sources on the include path.

#include <string>
#include <string_view>

#include "carving/lists/position_list.h"
#include "carving/lists/rtf/rtf_list_encoder.h"

namespace test_text {

// The whole RTF document that ListFileWriter writes for the list.
inline std::string render_list_rtf(const carving::PositionList& list) {
    std::string document;
    carving::RtfListEncoder encoder([&](std::string_view block) { document += block; });
    for (std::size_t i = 0; i < list.count(); ++i) {
        encoder.line(list.line(i));
    }
    encoder.finish();
    return document;
}

}  // namespace test_text
