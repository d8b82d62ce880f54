#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace carving {

// One range of the data file to be cut into a piece: bytes [start, end).
struct PieceRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    // Adress 1 as typed ("100", "$64", "  7"): the piece is named after it.
    std::string name;

    std::uint64_t length() const noexcept { return end - start; }
};

// Reads the two address texts into a range. Throws Error naming the field
// when an address is no integer text, Adress 1 is negative or Adress 2 lies
// before Adress 1. An integer text holds no separator or dot, so the name
// can never lead a piece path out of its prefix.
PieceRange read_piece_range(const std::string& start_text, const std::string& end_text);

// Why the command line cannot end its pieces' names in `extension`, or
// nothing when it can: an extension holding a path separator (a slash, and
// on Windows a backslash too) could lead a piece out of its prefix's folder.
// (The window takes its fields as typed.)
std::optional<std::string> extension_fault(std::string_view extension);

// Why `name` cannot be a kind's folder of pieces (PieceTarget::kind_folder),
// or nothing when it can: it must be one name, not empty, "." or "..", with
// no path separator.
std::optional<std::string> kind_folder_fault(std::string_view name);

}  // namespace carving
