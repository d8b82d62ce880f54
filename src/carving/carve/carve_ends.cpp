/*
 * Turns a kind's position into a carved piece: end_of starts from the next position capped at the
 * file's size, asks walk for the length the kind's rule finds, keeps that length only when the
 * file holds it, then applies --max-size; walk dispatches on the rule's variant, with terminator
 * searches built once per kind and kept between calls.
 */
#include "carving/carve/carve_ends.h"

#include <algorithm>

namespace carving {
CarveEnds::CarveEnds(const std::vector<CarveKind>& kinds, ByteSource& source,
                     std::optional<std::uint64_t> max_size)
    : kinds_(kinds), source_(source), max_size_(max_size) {
    for (const CarveKind& kind : kinds_) {
        const auto* terminator = std::get_if<TerminatorEnd>(&kind.end);
        // Parallel to kinds_, so walk indexes it by at.kind; kinds with other rules hold nothing.
        terminators_.push_back(terminator != nullptr ? std::optional(TerminatorSearch(*terminator))
                                                     : std::nullopt);
    }
}

WalkedEnd CarveEnds::walk(const KindPosition& at) {
    const KindEnd& end = kinds_[at.kind].end;
    const PieceAt piece{at.position, at.heading};
    if (const auto* format = std::get_if<FormatEnd>(&end)) {
        return format->format->walk(source_, at.position);
    }
    if (const auto* field = std::get_if<SizeFieldEnd>(&end)) {
        return size_field_end(source_, piece, *field);
    }
    if (const auto* fixed = std::get_if<FixedEnd>(&end)) {
        return fixed_end(source_, piece, *fixed);
    }
    // Only a terminator rule reaches here: end_of never walks a next-position kind, and the other
    // rules returned above.
    return terminators_[at.kind]->end(source_, piece, max_size_);
}

CarvedPiece CarveEnds::end_of(const KindPosition& at, std::uint64_t next_position) {
    const std::uint64_t size = source_.size();
    // Position 200, next 600, size 1000 gives [200, 600); next 1500 gives [200, 1000).
    CarvedPiece piece{.start = at.position,
                      .end = std::min(std::max(next_position, at.position), size),
                      .kind = at.kind,
                      .reason = "next",
                      .structure = Structure::unchecked,
                      .warnings = {}};
    const KindEnd& rule = kinds_[at.kind].end;
    if (!std::holds_alternative<NextPositionEnd>(rule)) {
        const WalkedEnd walked = walk(at);
        piece.structure = walked.structure;
        const std::uint64_t available = size - std::min(at.position, size);
        // With 800 bytes available from position 200, a walked length of 900 keeps the
        // next-position end; 300 ends the piece at 500, even past the next position.
        if (walked.length && *walked.length > available) {
            piece.warnings.push_back("is truncated: its header gives " +
                                     std::to_string(*walked.length) +
                                     " bytes, the data file holds " + std::to_string(available) +
                                     " from its start; it ends at the next position");
        } else if (walked.length) {
            piece.end = at.position + *walked.length;
            piece.reason = end_rule_name(rule);
            if (!walked.problem.empty()) {
                piece.warnings.push_back("does not check out: " + walked.problem);
            }
        } else {
            piece.warnings.push_back("has no end by its rule (" + walked.problem +
                                     "); it ends at the next position");
        }
    }
    // The piece stopped at the data's end, not at a position inside it.
    if (piece.end == size && piece.reason == "next" && next_position > size) {
        piece.reason = "file-end";
    }
    if (max_size_ && piece.length() > *max_size_) {
        piece.warnings.push_back("is cut at " + std::to_string(*max_size_) +
                                 " bytes (--max-size); it would have held " +
                                 std::to_string(piece.length()));
        // A walked length of 300 with --max-size 100 ends at start + 100.
        piece.end = piece.start + *max_size_;
        piece.reason = "max-size";
    }
    return piece;
}

}  // namespace carving
