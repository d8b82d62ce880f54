#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "carving/carve/carve_kind.h"
#include "carving/carve/data_end_watch.h"
#include "carving/carve/kind_positions.h"
#include "carving/carve/own_end_rules.h"
#include "carving/files/byte_source.h"

namespace carving {

// A piece as planned: bytes [start, end) of the data file, of one kind, why
// it ends there, whether its structure checked out, and what the one who
// cuts it should be told (each a sentence that follows the piece's quoted
// path).
struct PlannedPiece {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::size_t kind = 0;
    // "next", "file-end", "max-size" or the kind's rule (end_rule_name).
    std::string_view reason;
    Structure structure = Structure::unchecked;
    std::vector<std::string> warnings;

    std::uint64_t length() const noexcept { return end - start; }
};

// Decides where every piece ends, for every command that cuts by rules, from
// its start, its kind and the next position:
// - a kind that ends at the next position ends there;
// - a rule that finds the end keeps its length, even past the next position;
// - a rule that finds none, a header that claims more bytes than the data
//   file holds from its start (the common case: a streamed header written by
//   a program that could not seek back), and a structure that does not check
//   out end the piece at the next position, with a warning that says which;
//   the piece is then `broken`, or `truncated` for the header;
// - a walk whose file the data file cuts short (pages or chunks that check
//   out up to its end, or a walk that broke where it wanted bytes past that
//   end) ends there, `truncated` ("file-end", with a warning);
// - a start that is part of the file a walk found before (a later stream or
//   link of an Ogg file) gives no piece;
// - nothing reaches past the data file's end ("file-end", with a warning
//   where the next position lies past it);
// - a size limit cuts a longer piece at its length ("max-size"): the
//   planner's, or the kind's max= where that is smaller.
// The data file's size is read once, when the planner is made. Pieces are
// best asked for in ascending order of position: a format's walks and the
// terminators' search then share their work along the file.
class PiecePlanner {
  public:
    // Throws Error when a kind ends by its last footer and neither it nor
    // the planner has a size limit to look within.
    PiecePlanner(const std::vector<CarveKind>& kinds, ByteSource& source,
                 std::optional<SizeLimit> limit);

    // The piece of `at`, whose next position is `next` (nothing: not known,
    // for the scan ended before it). Nothing when the piece would end at a
    // next position that is not known, or `at` is part of an earlier piece.
    std::optional<PlannedPiece> plan(const KindPosition& at, std::optional<std::uint64_t> next);

    std::uint64_t data_size() const noexcept { return size_; }

  private:
    WalkedEnd walk(const KindPosition& at);
    // A walk that broke where it wanted bytes past the data file's end is
    // a file the data file cuts short: it runs to that end, `truncated`.
    WalkedEnd cut_short_by_data_end(WalkedEnd walked, std::uint64_t start) const;
    void end_at_next(PlannedPiece& piece, std::uint64_t next) const;
    void cap(PlannedPiece& piece) const;
    const std::optional<SizeLimit>& limit_of(std::size_t kind) const { return limits_[kind]; }

    const std::vector<CarveKind>& kinds_;
    ByteSource& source_;
    // What the formats' walkers read through.
    DataEndWatch watch_;
    std::uint64_t size_;
    // Each kind's size limit, the smaller of its own and the planner's.
    std::vector<std::optional<SizeLimit>> limits_;
    std::vector<std::optional<TerminatorSearch>> terminators_;
    std::vector<std::optional<LastFooterSearch>> footers_;
    std::vector<std::unique_ptr<FormatWalker>> walkers_;
};

}  // namespace carving
