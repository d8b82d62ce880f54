/*
 * Works out where a piece of a user-defined kind ends, under four end rules: a size formula read
 * from header fields, a fixed length, the first terminator after the heading, and the last footer
 * within a size limit. The size and fixed rules are plain functions that check the length against
 * the source's size. The two searches are objects that remember what they looked through between
 * calls, so pieces asked for in ascending order of heading read each byte about once.
 * TerminatorSearch walks the data extents from next_data and decides holes without reading them,
 * while LastFooterSearch views blocks from the far end back.
 */
#include "carving/carve/own_end_rules.h"

#include <algorithm>
#include <limits>
#include <string>

#include "carving/carve/formats/byte_order.h"
#include "carving/files/error.h"

namespace carving {
namespace {

// The failed outcome: no length, and the problem text kept for whoever reports the piece.
WalkedEnd no_end(std::string problem) {
    return {
        .length = std::nullopt, .structure = Structure::unchecked, .problem = std::move(problem)};
}

WalkedEnd length_within(ByteSource& source, PieceAt piece, std::uint64_t length) {
    // min(piece.start, size) keeps the subtraction from wrapping when the start lies past the
    // file's end: the room is then 0, so any nonzero length fails. Example: size 100, start 90:
    // length 10 fits, length 11 does not.
    if (length > source.size() - std::min(piece.start, source.size())) {
        return no_end("its length (" + std::to_string(length) +
                      ") reaches past the end of the file");
    }
    return {.length = length, .structure = Structure::unchecked, .problem = {}};
}

// The field's number, or nothing where it lies past the file's end.
std::optional<std::uint64_t> field_value(ByteSource& source, PieceAt piece,
                                         const SizeField& field) {
    // The comparison keeps start + offset from wrapping past 2^64; a wrapping field gets an empty
    // span and so counts as lying past the end, like a short read.
    const auto bytes = piece.start <= std::numeric_limits<std::uint64_t>::max() - field.offset
                           ? view_exactly(source, piece.start + field.offset, field.width)
                           : std::span<const std::byte>();
    if (bytes.empty()) {
        return std::nullopt;
    }
    return field.big_endian ? read_big_endian(bytes, 0, field.width)
                            : read_little_endian(bytes, 0, field.width);
}

}  // namespace

// Example: RIFF's rule is two terms, {1 × field 4:4:le} and {8}; a field holding 1000 gives added
// 1008, taken 0, length 1008.
WalkedEnd size_field_end(ByteSource& source, PieceAt piece, const SizeFieldEnd& rule) {
    // The terms added and those taken away, apart, so that no sum on the way
    // needs a sign.
    std::uint64_t added = 0;
    std::uint64_t taken = 0;
    // A term with no fields is just its number, so a constant like +8 needs no special case.
    for (const SizeTerm& term : rule.terms) {
        std::uint64_t product = term.number;
        for (const SizeField& field : term.fields) {
            const std::optional<std::uint64_t> value = field_value(source, piece, field);
            if (!value) {
                return no_end("its size field lies past the end of the file");
            }
            if (__builtin_mul_overflow(product, *value, &product)) {
                return no_end("its size field gives a length beyond 64 bits");
            }
        }
        // The reference picks which running total this term grows, so one overflow check serves
        // both signs.
        std::uint64_t& total = term.minus ? taken : added;
        if (__builtin_add_overflow(total, product, &total)) {
            return no_end("its size field gives a length beyond 64 bits");
        }
    }
    // Example: terms 10 - 20 give taken 20 over added 10, a negative length, which is refused
    // rather than wrapped.
    if (taken > added) {
        return no_end("its size field gives a length outside 0 to 2^64 - 1");
    }
    const std::uint64_t length = added - taken;
    const std::uint64_t heading_end = piece.heading + piece.heading_length;
    // Example: start 100, heading 100, heading_length 8: any length under 8 is refused. When a
    // positive correction puts the start at or past the heading's end, every length passes this
    // check.
    if (heading_end > piece.start && length < heading_end - piece.start) {
        return no_end("its size field gives a length (" + std::to_string(length) +
                      ") that ends before its heading does");
    }
    return length_within(source, piece, length);
}

WalkedEnd fixed_end(ByteSource& source, PieceAt piece, const FixedEnd& rule) {
    return length_within(source, piece, rule.length);
}

// all_zeros_ is computed from rule_ after the move, which needs rule_ declared before all_zeros_,
// as it is.
TerminatorSearch::TerminatorSearch(TerminatorEnd rule)
    : rule_(std::move(rule)),
      all_zeros_(std::all_of(rule_.bytes.begin(), rule_.bytes.end(),
                             [](std::byte b) { return b == std::byte{0}; })) {}

std::optional<std::uint64_t> TerminatorSearch::first_from(ByteSource& source, std::uint64_t from,
                                                          std::uint64_t before) {
    // A call whose `from` lies inside the stretch already looked through reuses it, since no
    // occurrence starts in [looked_from_, looked_to_); any other `from` starts the look afresh
    // there.
    if (!looked_ || from < looked_from_ || from > looked_to_) {
        looked_ = true;
        looked_from_ = looked_to_ = from;
        found_ = false;
    }
    if (!found_) {
        look_on(source, before);
    }
    // A found occurrence at or past `before` is not returned but stays remembered, so a later
    // piece with a farther limit gets it without looking again.
    return found_ && looked_to_ < before ? std::optional(looked_to_) : std::nullopt;
}

void TerminatorSearch::look_on(ByteSource& source, std::uint64_t before) {
    const std::uint64_t n = rule_.bytes.size();
    while (!found_ && looked_to_ < before) {
        const Extent data = source.next_data(looked_to_);
        // The hole between looked_to_ and the next data is at least n bytes: with an all-zero
        // terminator one starts right at looked_to_. Otherwise the look jumps to n - 1 bytes short
        // of the data, so an occurrence straddling the hole's end is still seen. Example: n 4,
        // data at 100: looked_to_ becomes 97.
        if (data.begin >= looked_to_ + n) {
            // A hole that holds the terminator wholly, or, where it is not
            // all zeros, none that starts before its last n - 1 bytes.
            found_ = all_zeros_;
            looked_to_ = all_zeros_ ? looked_to_ : data.begin - (n - 1);
            continue;
        }
        // Through n - 1 bytes of the hole after the data, for an occurrence
        // across its edge, and no further than an occurrence may end.
        const std::uint64_t end = std::min({data.end + (n - 1), before + (n - 1), source.size(),
                                            looked_to_ + ByteSource::kMostViewed});
        if (end < looked_to_ + n) {
            looked_to_ = before;  // the source ends: nothing more can start
            return;
        }
        const std::size_t viewed = look_through(source, end);
        if (found_) {
            return;
        }
        // A view short of the source's size: the file shrank, nothing more can start.
        looked_to_ = viewed < end - looked_to_ ? before : end - (n - 1);
    }
}

std::size_t TerminatorSearch::look_through(ByteSource& source, std::uint64_t end) {
    // On a hit, looked_to_ moves to the occurrence's start and found_ is set; the block must begin
    // at looked_to_ for that sum to be right.
    const auto found_in = [&](std::span<const std::byte> block) {
        const auto hit =
            std::search(block.begin(), block.end(), rule_.bytes.begin(), rule_.bytes.end());
        if (hit != block.end()) {
            looked_to_ += static_cast<std::uint64_t>(hit - block.begin());
            found_ = true;
        }
        return found_;
    };
    std::span<const std::byte> block;
    try {
        block = source.view(looked_to_, static_cast<std::size_t>(end - looked_to_));
    } catch (const ReadError& failure) {
        // The terminator may stand wholly before the page that cannot be read.
        if (failure.offset() <= looked_to_ ||
            !found_in(
                source.view(looked_to_, static_cast<std::size_t>(failure.offset() - looked_to_)))) {
            throw;
        }
        // The 0 is never used as a count: found_ is set, and look_on returns at once.
        return 0;
    }
    found_in(block);
    return block.size();
}

WalkedEnd TerminatorSearch::end(ByteSource& source, PieceAt piece,
                                const std::optional<SizeLimit>& limit) {
    const std::uint64_t n = rule_.bytes.size();
    std::uint64_t reach = source.size();
    // reach is the file's end, or start + limit when that comes sooner; the first test keeps reach
    // - piece.start from wrapping.
    if (limit && piece.start <= reach && limit->most < reach - piece.start) {
        reach = piece.start + limit->most;
    }
    // An occurrence starting before `before` ends by reach. Example: reach 1000, n 4: before 997,
    // so the latest start 996 ends at 1000.
    const std::uint64_t before = reach >= n ? reach - n + 1 : 0;
    const std::optional<std::uint64_t> hit =
        first_from(source, piece.heading + piece.heading_length, before);
    if (!hit) {
        return no_end(limit ? "no terminator within " + std::to_string(limit->most) + " bytes (" +
                                  limit->name + ")"
                            : "no terminator before the end of the file");
    }
    // Example: hit 500, n 2, start 100: through gives 402, until gives 400.
    const std::uint64_t length = *hit + (rule_.included ? n : 0) - piece.start;
    return {.length = length, .structure = Structure::unchecked, .problem = {}};
}

LastFooterSearch::LastFooterSearch(LastEnd rule) : rule_(std::move(rule)) {}

std::optional<std::uint64_t> LastFooterSearch::last_in(ByteSource& source, std::uint64_t from,
                                                       std::uint64_t to) {
    const std::uint64_t n = rule_.bytes.size();
    // Fewer than n bytes left between `from` and `end` cannot hold an occurrence, which ends the
    // loop.
    for (std::uint64_t end = to; end >= from + n;) {
        const std::uint64_t begin =
            end - std::min<std::uint64_t>(end - from, ByteSource::kMostViewed);
        const std::span<const std::byte> block =
            source.view(begin, static_cast<std::size_t>(end - begin));
        // find_end gives the last occurrence in the block, and blocks go from the far end back, so
        // the first hit is the last in [from, to).
        const auto hit =
            std::find_end(block.begin(), block.end(), rule_.bytes.begin(), rule_.bytes.end());
        if (hit != block.end()) {
            return begin + static_cast<std::uint64_t>(hit - block.begin());
        }
        if (begin == from) {
            break;
        }
        // The next view ends where an occurrence across this one's start would.
        end = begin + n - 1;
    }
    return std::nullopt;
}

WalkedEnd LastFooterSearch::end(ByteSource& source, PieceAt piece, const SizeLimit& limit) {
    const std::uint64_t n = rule_.bytes.size();
    const std::uint64_t from = piece.heading + piece.heading_length;
    const std::uint64_t size = source.size();
    // to is start + limit, or the file's size when that comes first; the first test keeps size -
    // piece.start from wrapping.
    const std::uint64_t to =
        piece.start <= size && limit.most < size - piece.start ? piece.start + limit.most : size;
    std::optional<std::uint64_t> last;
    // Reuse needs `from` inside the stretch looked through before and a `to` at least as far;
    // looked_from_ stays, so last_ remains the last occurrence in [looked_from_, to).
    if (looked_ && from >= looked_from_ && from <= looked_to_ && to >= looked_to_) {
        // Only what lies past the stretch looked through last is new: an
        // occurrence across its end, or wholly after it.
        const std::uint64_t newer = std::max(from, looked_to_ - std::min(looked_to_, n - 1));
        const std::optional<std::uint64_t> found = last_in(source, newer, to);
        last_ = found ? found : last_;
        looked_to_ = to;
        // The remembered occurrence counts only when it starts at or after this piece's heading
        // end.
        last = last_ && *last_ >= from ? last_ : std::nullopt;
    } else {
        last = last_ = last_in(source, from, to);
        looked_from_ = from;
        looked_to_ = to;
        looked_ = true;
    }
    if (!last) {
        return no_end("no footer within " + std::to_string(limit.most) + " bytes (" + limit.name +
                      ")");
    }
    // The length runs through the footer's n bytes.
    return {.length = *last + n - piece.start, .structure = Structure::unchecked, .problem = {}};
}

}  // namespace carving
