#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "carving/carve/formats/format_walks.h"
#include "carving/files/byte_source.h"

namespace carving {

// A file format carve knows: what marks a file of it, where such a file can
// begin, and how it ends. Each format is one file of this folder that defines
// its Format, and one line of the registry (registry.cpp); kinds, help texts
// and records read them from there.
struct Format {
    // Its kind's name for --kind and in records; its pieces' extension is
    // this name after a dot.
    std::string_view name;
    // What the help says of it, after its name: "RIFF WAVE sound".
    std::string_view summary;
    // The headings that mark it, any of them: 1 to 16 exact bytes each.
    std::span<const std::string_view> headings;
    // From a heading's offset to the start of its file.
    std::int64_t correction;
    // The name of its end in records, shared by formats of one structure:
    // "riff".
    std::string_view end_name;
    // Whether a file of this format can begin at `start`: a hit where none can
    // is dropped.
    bool (*begins)(ByteSource& source, std::uint64_t start);
    // Makes the walker that finds where a file that begins at a given
    // offset ends, by its own structure: one for each data file.
    std::unique_ptr<FormatWalker> (*walker)(ByteSource& source);
};

// Every built-in format, in the order help lists them.
std::span<const Format* const> built_in_formats() noexcept;

// The built-in format of that name, or nothing.
const Format* find_format(std::string_view name) noexcept;

}  // namespace carving
