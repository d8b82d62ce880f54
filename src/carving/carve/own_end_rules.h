#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "carving/carve/formats/format_walks.h"
#include "carving/files/byte_source.h"

namespace carving {

// The ends a kind of one's own can have. Each piece starts at a position (the
// heading's offset + the kind's correction).

// A size field in the piece's header: `width` bytes (1, 2, 4 or 8) at
// `offset` from the piece's start, read in the given byte order; the piece's
// length is the value times `times`, plus `plus`.
struct SizeFieldEnd {
    std::uint64_t offset = 0;
    std::size_t width = 4;
    bool big_endian = false;
    std::uint64_t times = 1;
    std::int64_t plus = 0;
    friend bool operator==(const SizeFieldEnd&, const SizeFieldEnd&) = default;
};

// The first occurrence of `bytes` after the heading ends the piece, with or
// without them.
struct TerminatorEnd {
    std::vector<std::byte> bytes;
    bool included = true;
    friend bool operator==(const TerminatorEnd&, const TerminatorEnd&) = default;
};

struct FixedEnd {
    std::uint64_t length = 0;
    friend bool operator==(const FixedEnd&, const FixedEnd&) = default;
};

// Where a piece of a kind of one's own is, for its end rule.
struct PieceAt {
    std::uint64_t start;           // the position
    std::uint64_t heading;         // the offset of its heading
    std::uint64_t heading_length;  // and the heading's bytes
};

// The length the field gives, or nothing with the problem said: a field
// past the file's end, a length that overflows, ends before the heading's end
// or reaches past the file's end.
WalkedEnd size_field_end(ByteSource& source, PieceAt piece, const SizeFieldEnd& rule);
// The fixed length, or nothing where it would reach past the file's end.
WalkedEnd fixed_end(ByteSource& source, PieceAt piece, const FixedEnd& rule);

// Finds terminators for pieces asked for in ascending order of their
// headings, reading each byte of the source about once in all: it remembers
// the first occurrence it found and how far it looked. It looks no further
// than a piece may reach, and passes holes without reading them: a hole
// holds an occurrence only when the terminator is all zeros, or where one
// stands across the hole's edge.
// The most bytes a piece may hold, and the name it goes by in what is said
// of it ("--max-size").
struct SizeLimit {
    std::uint64_t most;
    std::string name;
};

class TerminatorSearch {
  public:
    explicit TerminatorSearch(TerminatorEnd rule);

    // The piece through (or up to) the first occurrence wholly after the
    // heading and within the limit's bytes of the piece's start, or nothing
    // with the problem said.
    WalkedEnd end(ByteSource& source, PieceAt piece, const std::optional<SizeLimit>& limit);

  private:
    // The first occurrence that starts in [from, before), or nothing.
    std::optional<std::uint64_t> first_from(ByteSource& source, std::uint64_t from,
                                            std::uint64_t before);
    // Looks on from looked_to_ for occurrences that start before `before`.
    void look_on(ByteSource& source, std::uint64_t before);
    // Looks through the bytes [looked_to_, end) and says how many it saw;
    // where it finds one, looked_to_ moves to it.
    std::size_t look_through(ByteSource& source, std::uint64_t end);

    TerminatorEnd rule_;
    bool all_zeros_;
    // No occurrence starts in [looked_from_, looked_to_); one starts at
    // looked_to_ when found_.
    std::uint64_t looked_from_ = 0;
    std::uint64_t looked_to_ = 0;
    bool found_ = false;
    bool looked_ = false;
};

}  // namespace carving
