#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "carving/carve/carve_kind.h"
#include "carving/files/file_descriptor.h"

namespace carving {

// Where a piece of a kind starts: the position (its heading's offset + the
// kind's correction), the heading's offset, and the kind's index.
struct KindPosition {
    std::uint64_t position;
    std::uint64_t heading;
    std::size_t kind;
    friend bool operator==(const KindPosition&, const KindPosition&) = default;
};

// Which part of the data file is searched, and which positions are kept.
struct KindSearch {
    std::uint64_t from = 0;           // positions before this are not kept
    std::optional<std::uint64_t> to;  // nor those at or after this (nothing: the file's end)
    std::uint64_t align = 1;          // only positions that are a multiple of this
};

// Called as the scan goes, with the offset it has reached.
using ScanProgress = std::function<void(std::uint64_t offset)>;

// Every position of every kind in the open data file, in one pass over its
// bytes (read block by block, holes not read), ascending by position; at one position in the order
// of the kinds, and of two kinds with the same extension only the first. A built-in kind keeps only
// the hits where a file of its kind can begin; a position outside the file, the range or the
// alignment is not kept. Throws Error when the file cannot be read or changes while it is read.
std::vector<KindPosition> find_kind_positions(const FileDescriptor& file,
                                              const std::vector<CarveKind>& kinds,
                                              const KindSearch& search,
                                              const ScanProgress& progress);

// The end of what the search covers: `to` within the file, or its size.
std::uint64_t search_end(const KindSearch& search, std::uint64_t size) noexcept;

}  // namespace carving
