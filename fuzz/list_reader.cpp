// The list reader fed whole against the same bytes fed in pieces whose sizes
// the input's first byte chooses: the lines, or the refusal, must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "carving/lists/list_file_reader.h"
#include "carving/lists/list_line_limit.h"

namespace {

// The lines, or nothing when the reader refuses the list.
std::optional<std::vector<std::string>> read(std::string_view bytes, std::size_t piece) {
    try {
        carving::ListFileParser parser;
        for (std::size_t i = 0; i < bytes.size(); i += piece) {
            parser.feed(bytes.substr(i, piece));
        }
        const carving::PositionList list = parser.finish();
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < list.count(); ++i) {
            lines.push_back(list.line(i));
            if (lines.back().find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
                std::abort();  // a line holds CR, LF or NUL
            }
        }
        return lines;
    } catch (const carving::ListLineError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = 1 + data[0] % 16;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (read(bytes, bytes.size() + 1) != read(bytes, piece)) {
        std::abort();
    }
    return 0;
}
