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

// A number in the piece's header: `width` bytes (1, 2, 4 or 8) at `offset`
// from the piece's start, read in the given byte order.
struct SizeField {
    std::uint64_t offset = 0;
    std::size_t width = 4;
    bool big_endian = false;
    friend bool operator==(const SizeField&, const SizeField&) = default;
};

// One term of a size formula: a number times header fields (none, one or
// more), added to the length or taken from it.
struct SizeTerm {
    std::uint64_t number = 1;
    std::vector<SizeField> fields;
    bool minus = false;
    friend bool operator==(const SizeTerm&, const SizeTerm&) = default;
};

// The piece's length as a sum of terms: RIFF's size field at 4 plus 8, or
// SQLite's page size at 16 times its page count at 28.
struct SizeFieldEnd {
    std::vector<SizeTerm> terms;
    friend bool operator==(const SizeFieldEnd&, const SizeFieldEnd&) = default;
};

// The first occurrence of `bytes` after the heading ends the piece, with or
// without them.
struct TerminatorEnd {
    std::vector<std::byte> bytes;
    bool included = true;
    friend bool operator==(const TerminatorEnd&, const TerminatorEnd&) = default;
};

// The last occurrence of `bytes` after the heading and within the kind's
// largest size ends the piece, through them: a footer looked for from the
// far end back, as in a PDF, whose updates append more "%%EOF".
struct LastEnd {
    std::vector<std::byte> bytes;
    friend bool operator==(const LastEnd&, const LastEnd&) = default;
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

// The length the formula gives, or nothing with the problem said: a field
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

// Finds the last occurrence of a footer for pieces asked for in ascending
// order, reading each byte about once in all: it remembers the last
// occurrence in the stretch it looked through last.
class LastFooterSearch {
  public:
    explicit LastFooterSearch(LastEnd rule);

    // The piece through the last occurrence wholly after the heading and
    // within the limit's bytes of the piece's start, or nothing with the
    // problem said.
    WalkedEnd end(ByteSource& source, PieceAt piece, const SizeLimit& limit);

  private:
    // The last occurrence wholly inside [from, to), looked for from `to` back.
    std::optional<std::uint64_t> last_in(ByteSource& source, std::uint64_t from, std::uint64_t to);

    LastEnd rule_;
    // The last occurrence wholly inside [looked_from_, looked_to_), if any.
    std::uint64_t looked_from_ = 0;
    std::uint64_t looked_to_ = 0;
    std::optional<std::uint64_t> last_;
    bool looked_ = false;
};

}  // namespace carving
