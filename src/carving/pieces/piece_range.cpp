/*
 * Turns the two typed addresses into a PieceRange, and reports faults in command-line extensions
 * and kind-folder names, with messages that name the field or value at fault.
 */
#include "carving/pieces/piece_range.h"

#include <algorithm>
#include <string_view>

#include "carving/files/error.h"
#include "carving/files/system_types.h"
#include "carving/text/integer_text.h"

namespace carving {
namespace {

// Prefixes the parser's message with the field, giving "Adress 1: " followed by that message.
std::int64_t parse_address(std::string_view field, const std::string& text) {
    try {
        return parse_integer_text(text);
    } catch (const Error& failure) {
        throw Error(std::string(field).append(": ").append(failure.what()));
    }
}

// Negative starts are caught first; an end equal to the start passes and gives an empty range. A
// start of 0 with an end of -5 gives "Adress 2 (-5) lies before Adress 1 (0)".
void check_piece_range(std::int64_t start, std::int64_t end) {
    if (start < 0) {
        throw Error("Adress 1 (" + render_decimal(start) + ") lies before the start of the file");
    }
    if (end < start) {
        throw Error("Adress 2 (" + render_decimal(end) + ") lies before Adress 1 (" +
                    render_decimal(start) + ")");
    }
}

}  // namespace

PieceRange read_piece_range(const std::string& start_text, const std::string& end_text) {
    const std::int64_t start = parse_address("Adress 1", start_text);
    const std::int64_t end = parse_address("Adress 2", end_text);
    check_piece_range(start, end);
    // Both values are known to be non-negative here, so the casts keep them. The name keeps the
    // text exactly as typed.
    return {static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end), start_text};
}

std::optional<std::string> extension_fault(std::string_view extension) {
    // An empty extension has no separator and is accepted.
    if (std::none_of(extension.begin(), extension.end(), is_path_separator)) {
        return std::nullopt;
    }
    std::string fault = "the extension '";
    fault.append(extension).append(
        "' holds a path separator, which would lead a piece out of its prefix's folder");
    return fault;
}

std::optional<std::string> kind_folder_fault(std::string_view name) {
    // "jpeg" passes, while "", ".", ".." and "a/b" are refused.
    if (!name.empty() && name != "." && name != ".." &&
        std::none_of(name.begin(), name.end(), is_path_separator)) {
        return std::nullopt;
    }
    std::string fault = "the kind's name '";
    fault.append(name).append("' cannot name a folder of its own under the prefix");
    return fault;
}

}  // namespace carving
