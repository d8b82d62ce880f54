/*
 * Plans each piece's byte range from its start, its kind's end rule and the next position. The
 * constructor prepares, indexed like kinds_, each kind's size limit and either a footer search, a
 * terminator search or a format walker. plan runs the kind's walk and keeps its length, or falls
 * back to the next position with a warning, then caps the piece at the limit. Walkers read through
 * watch_, which records whether a walk asked for bytes past the data file's end, so that a broken
 * walk can become a truncated one.
 */
#include "carving/carve/piece_plan.h"

#include <algorithm>

#include "carving/files/error.h"

namespace carving {
namespace {

// Warnings of a piece whose rule finds no end it can keep.
constexpr std::string_view kEndsAtNext = "; it ends at the next position";

std::string ends_at_next(std::string sentence) {
    return sentence.append(kEndsAtNext);
}

// Why the end a walk gives is not kept, or nothing when it is.
std::optional<std::string> refusal(const WalkedEnd& walked, std::uint64_t available) {
    // The checks run in this order, so a walk with no length is reported as having no end before
    // any size or structure check. Only a walk that passes all three is kept.
    if (!walked.length) {
        return ends_at_next("has no end by its rule (" + walked.problem + ")");
    }
    // Example: a header giving 120 bytes with 100 left from the start is refused as truncated.
    if (*walked.length > available) {
        return ends_at_next("is truncated: its header gives " + std::to_string(*walked.length) +
                            " bytes, the data file holds " + std::to_string(available) +
                            " from its start");
    }
    if (walked.structure == Structure::broken) {
        return ends_at_next("does not check out: " + walked.problem);
    }
    return std::nullopt;
}

// The smaller of the kind's max= and the planner's limit.
std::optional<SizeLimit> limit_of_kind(const CarveKind& kind,
                                       const std::optional<SizeLimit>& limit) {
    // Example: max=8 under a limit of 16 takes the kind's 8, and max=32 keeps the planner's 16.
    // With no planner limit, any max= is taken.
    if (kind.max_size && (!limit || *kind.max_size < limit->most)) {
        return SizeLimit{*kind.max_size, "max= of the kind " + kind.name};
    }
    return limit;
}

}  // namespace

WalkedEnd PiecePlanner::cut_short_by_data_end(WalkedEnd walked, std::uint64_t start) const {
    // watch_ is reset just before the walk, so wanted_past_end speaks only of this walk. A start
    // at or past the data file's end keeps the broken walk.
    if (walked.structure != Structure::broken || !watch_.wanted_past_end() || start >= size_) {
        return walked;
    }
    return {.length = size_ - start,
            .structure = Structure::truncated,
            .problem = "the data file ends inside it (" + walked.problem + ")"};
}

PiecePlanner::PiecePlanner(const std::vector<CarveKind>& kinds, ByteSource& source,
                           std::optional<SizeLimit> limit)
    : kinds_(kinds), source_(source), watch_(source), size_(source.size()) {
    for (const CarveKind& kind : kinds_) {
        limits_.push_back(limit_of_kind(kind, limit));
        const auto* footer = std::get_if<LastEnd>(&kind.end);
        // A footer search needs a limit, since walk dereferences limit_of for footer kinds without
        // a check.
        if (footer != nullptr && !limits_.back()) {
            throw Error("The kind " + kind.name +
                        " ends at the last footer within its largest size: give it max=N, or "
                        "give --max-size");
        }
        footers_.push_back(footer != nullptr ? std::optional(LastFooterSearch(*footer))
                                             : std::nullopt);
        const auto* terminator = std::get_if<TerminatorEnd>(&kind.end);
        terminators_.push_back(terminator != nullptr ? std::optional(TerminatorSearch(*terminator))
                                                     : std::nullopt);
        const auto* format = std::get_if<FormatEnd>(&kind.end);
        walkers_.push_back(format != nullptr ? format->format->walker(watch_) : nullptr);
        if (walkers_.back() && limits_.back()) {
            walkers_.back()->limit_to(limits_.back()->most);
        }
    }
}

WalkedEnd PiecePlanner::walk(const KindPosition& at) {
    const CarveKind& kind = kinds_[at.kind];
    const KindEnd& end = kind.end;
    // A kind of one's own has one heading.
    const PieceAt piece{at.position, at.heading,
                        kind.headings.empty() ? 0 : kind.headings.front().size()};
    if (walkers_[at.kind]) {
        watch_.reset();
        return cut_short_by_data_end(walkers_[at.kind]->walk(at.position), at.position);
    }
    if (const auto* field = std::get_if<SizeFieldEnd>(&end)) {
        return size_field_end(source_, piece, *field);
    }
    if (const auto* fixed = std::get_if<FixedEnd>(&end)) {
        return fixed_end(source_, piece, *fixed);
    }
    if (footers_[at.kind]) {
        return footers_[at.kind]->end(source_, piece, *limit_of(at.kind));
    }
    return terminators_[at.kind]->end(source_, piece, limit_of(at.kind));
}

std::optional<PlannedPiece> PiecePlanner::plan(const KindPosition& at,
                                               std::optional<std::uint64_t> next) {
    PlannedPiece piece{.start = at.position,
                       .end = at.position,
                       .kind = at.kind,
                       .reason = "next",
                       .structure = Structure::unchecked,
                       .warnings = {}};
    const KindEnd& rule = kinds_[at.kind].end;
    if (walkers_[at.kind] && walkers_[at.kind]->part_of(at.position)) {
        return std::nullopt;
    }
    bool ends_at_next_position = true;
    if (!std::holds_alternative<NextPositionEnd>(rule)) {
        const WalkedEnd walked = walk(at);
        // Clamped so that a start past the data file's end gives 0 rather than wrapping around.
        const std::uint64_t available = size_ - std::min(at.position, size_);
        // A length beyond what is left marks the piece truncated, even though refusal then ends it
        // at the next position.
        piece.structure = walked.length > available ? Structure::truncated : walked.structure;
        if (auto why = refusal(walked, available)) {
            piece.warnings.push_back(std::move(*why));
        } else {
            piece.end = at.position + *walked.length;
            piece.reason = end_rule_name(rule);
            ends_at_next_position = false;
            // A walk the data file cuts short is kept as far as the file goes, with reason
            // file-end instead of the rule's name.
            if (walked.structure == Structure::truncated) {
                piece.reason = "file-end";
                piece.warnings.push_back("is truncated: " + walked.problem);
            }
        }
    }
    if (ends_at_next_position) {
        // With no known next position there is no end to give, so the piece is dropped.
        if (!next) {
            return std::nullopt;
        }
        end_at_next(piece, *next);
    }
    // The cap runs last, so it applies to walked ends and next-position ends alike, and it
    // replaces a file-end reason with max-size.
    cap(piece);
    return piece;
}

void PiecePlanner::end_at_next(PlannedPiece& piece, std::uint64_t next) const {
    // Example: start 100, next 2000, size 1500 gives end 1500, reason file-end and the warning
    // "holds 1400 of its 1900 bytes". A next below the start gives an empty piece.
    next = std::max(next, piece.start);
    piece.end = std::max(piece.start, std::min(next, size_));
    if (next > size_) {
        piece.reason = "file-end";
        piece.warnings.push_back("holds " + std::to_string(piece.length()) + " of its " +
                                 std::to_string(next - piece.start) +
                                 " bytes: the data file ended first");
    }
}

void PiecePlanner::cap(PlannedPiece& piece) const {
    const std::optional<SizeLimit>& limit = limit_of(piece.kind);
    // Example: a limit of 1000 and a length of 1500 move the end to start + 1000, and the warning
    // names both sizes.
    if (!limit || piece.length() <= limit->most) {
        return;
    }
    piece.warnings.push_back("is cut at " + std::to_string(limit->most) + " bytes (" + limit->name +
                             "); it would have held " + std::to_string(piece.length()));
    piece.end = piece.start + limit->most;
    piece.reason = "max-size";
}

}  // namespace carving
