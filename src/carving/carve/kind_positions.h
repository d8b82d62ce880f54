#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "carving/carve/carve_kind.h"
#include "carving/files/file_descriptor.h"
#include "carving/search/search_threads.h"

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

// Takes the positions of a scan, one at a time, as the scan goes.
class KindPositionSink {
  public:
    virtual ~KindPositionSink() = default;
    virtual void take(const KindPosition& at) = 0;
    // Every position found was taken. `complete` is false when the scan
    // stopped at bytes it could not read: positions past them were never
    // found, and the scan's error follows.
    virtual void scan_ended(bool complete) = 0;
};

// Called as the scan goes, with the offset it has reached.
using ScanProgress = std::function<void(std::uint64_t offset)>;

// Hands every position of every kind in the open data file to `sink`, in one
// pass over the bytes that can hold a kept position (read block by block,
// holes not read): ascending by position, at one position in the order of
// the kinds, and of two kinds with the same extension only the first. Each
// goes to the sink as soon as no later hit can come before it, so that memory
// stays flat however many there are. A built-in kind keeps only the hits
// where a file of its kind can begin; a position outside the file, the range
// or the alignment is not kept. What the sink throws ends the scan. Throws
// Error when the file cannot be read or changes while it is read, after every
// position before the failing bytes was handed over.
//
// On `threads`, each thread reads and scans stretches of the file of its
// own, the begins checks of their hits included; the positions are put in
// order and handed to the sink on the calling thread, the same as on one.
void scan_kind_positions(const FileDescriptor& file, const std::vector<CarveKind>& kinds,
                         const KindSearch& search, KindPositionSink& sink,
                         const ScanProgress& progress, const SearchThreads& threads = {});

// The end of what the search covers: `to` within the file, or its size.
std::uint64_t search_end(const KindSearch& search, std::uint64_t size) noexcept;

}  // namespace carving
