#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "carving/files/byte_source.h"
#include "carving/files/file_descriptor.h"
#include "carving/pieces/piece_range.h"

namespace carving {

// Where a piece ends, why, and what the one cutting it should be told.
struct PieceEnding {
    std::uint64_t end = 0;
    // The rule that set `end`, as records name it ("next", "riff",
    // "file-end", "max-size"). Each rule brings its own name, so adding a
    // rule touches nothing else; names must live as long as the program.
    std::string_view reason;
    // Each a sentence about the piece that follows its quoted path, as
    // "is cut at 16 bytes (--max-size); it would have held 36".
    std::vector<std::string> warnings;
};

// The data file as the end rules see it: its size, read once, and its bytes.
class PieceData {
  public:
    explicit PieceData(const FileDescriptor& file);

    std::uint64_t size() const noexcept { return size_; }
    // How many bytes the file holds from `offset` on.
    std::uint64_t available_from(std::uint64_t offset) const noexcept {
        return offset < size_ ? size_ - offset : 0;
    }
    // The bytes from `offset` on, as many as fit `buffer` and the file holds,
    // in one read_exact_at: a header is one call.
    std::span<const unsigned char> read(std::uint64_t offset,
                                        std::span<unsigned char> buffer) const;
    // The same bytes for the format walks, read through one window that
    // lives as long as this object, so that a walk over many chunks costs
    // one read a window. Reading changes only that window.
    ByteSource& source() const noexcept { return source_; }

  private:
    const FileDescriptor& file_;
    std::uint64_t size_;
    mutable FileSource source_;
};

// One rule of where a piece ends. It sees the piece's start and the ending
// the rules before it chose (first the next line, reason "next"), and may
// move the end, name itself as the reason and add warnings. Rules read the
// data file only through `data`; a read that fails throws its Error.
class EndRule {
  public:
    virtual ~EndRule() = default;
    virtual void apply(std::uint64_t start, const PieceData& data, PieceEnding& ending) const = 0;
};

// The rules a batch cuts by, applied in the order they were added.
class PieceEnds {
  public:
    PieceEnds& add(std::unique_ptr<EndRule> rule);
    // The piece ends at range.end ("next") unless a rule moves it.
    PieceEnding end_of(const PieceRange& range, const PieceData& data) const;

  private:
    std::vector<std::unique_ptr<EndRule>> rules_;
};

// The reason of a piece that ends at the next line.
inline constexpr std::string_view kEndsAtNextLine = "next";

}  // namespace carving
