#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "carving/carve/carve_kind.h"
#include "carving/carve/carve_positions.h"
#include "carving/carve/formats/format_walks.h"
#include "carving/files/byte_source.h"

namespace carving {

// A piece of carve: bytes [start, end) of the data file, of one kind, why it
// ends there, whether its structure checked out, and what its cutter should be
// warned of (each a sentence that follows the piece's quoted path).
struct CarvedPiece {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::size_t kind = 0;
    // "next", "file-end", "max-size" or the kind's rule: riff, form, ogg,
    // png, field, through, until, fixed.
    std::string_view reason;
    Structure structure = Structure::unchecked;
    std::vector<std::string> warnings;

    std::uint64_t length() const noexcept { return end - start; }
};

// Decides where each piece ends by its kind's rule: a rule that finds the
// end keeps its length even past the next position; one that finds none (no
// header, a broken chain, a length that reaches past the data file) ends the
// piece at the next position, with a warning; the data file's end caps every
// piece; --max-size cuts a longer piece at that length. Pieces are asked for
// in ascending order of position.
class CarveEnds {
  public:
    CarveEnds(const std::vector<CarveKind>& kinds, ByteSource& source,
              std::optional<std::uint64_t> max_size);

    CarvedPiece end_of(const KindPosition& at, std::uint64_t next_position);

  private:
    WalkedEnd walk(const KindPosition& at);

    const std::vector<CarveKind>& kinds_;
    ByteSource& source_;
    std::optional<std::uint64_t> max_size_;
    std::vector<std::optional<TerminatorSearch>> terminators_;
};

}  // namespace carving
