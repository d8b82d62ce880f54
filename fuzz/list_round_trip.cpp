// Lines written as an RTF list and read back: the same lines, for any lines
// without CR, LF or NUL that a list may hold. The input is the lines, split
// at LF, taken as UTF-8 (malformed sequences become U+FFFD first).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "carving/lists/list_file_reader.h"
#include "carving/lists/list_file_writer.h"
#include "carving/lists/position_list.h"
#include "carving/text/utf8.h"
#include "rendered_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    carving::PositionList list;
    while (!input.empty()) {
        const std::size_t end = std::min(input.find('\n'), input.size());
        std::string line;
        for (const char c : input.substr(0, end)) {
            if (c != '\r' && c != '\0') {
                line.push_back(c);
            }
        }
        std::string valid;
        carving::append_valid_utf8(valid, line);
        lines.push_back(valid);
        list.append(valid);
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    const carving::PositionList back = carving::read_list_bytes(test_text::render_list_rtf(list));
    if (back.count() != lines.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (back.line(i) != lines[i]) {
            std::abort();
        }
    }
    return 0;
}
