#include "carving/carve/own_end_rules.h"

#include <algorithm>
#include <limits>
#include <string>

#include "carving/carve/formats/byte_order.h"

namespace carving {
namespace {

constexpr std::uint64_t kHeadingLength = 4;

WalkedEnd no_end(std::string problem) {
    return {
        .length = std::nullopt, .structure = Structure::unchecked, .problem = std::move(problem)};
}

WalkedEnd length_within(ByteSource& source, PieceAt piece, std::uint64_t length) {
    if (length > source.size() - std::min(piece.start, source.size())) {
        return no_end("its length (" + std::to_string(length) +
                      ") reaches past the end of the file");
    }
    return {.length = length, .structure = Structure::unchecked, .problem = {}};
}

}  // namespace

WalkedEnd size_field_end(ByteSource& source, PieceAt piece, const SizeFieldEnd& rule) {
    const auto field = piece.start <= std::numeric_limits<std::uint64_t>::max() - rule.offset
                           ? view_exactly(source, piece.start + rule.offset, rule.width)
                           : std::span<const std::byte>();
    if (field.empty()) {
        return no_end("its size field lies past the end of the file");
    }
    const std::uint64_t value = rule.big_endian ? read_big_endian(field, 0, rule.width)
                                                : read_little_endian(field, 0, rule.width);
    std::uint64_t scaled = 0;
    if (__builtin_mul_overflow(value, rule.times, &scaled)) {
        return no_end("its size field gives a length beyond 64 bits");
    }
    const auto plus = static_cast<std::uint64_t>(rule.plus);
    std::uint64_t length = 0;
    const bool overflow = rule.plus >= 0 ? __builtin_add_overflow(scaled, plus, &length)
                                         : __builtin_sub_overflow(scaled, -plus, &length);
    if (overflow) {
        return no_end("its size field gives a length outside 0 to 2^64 - 1");
    }
    const std::uint64_t heading_end = piece.heading + kHeadingLength;
    if (heading_end > piece.start && length < heading_end - piece.start) {
        return no_end("its size field gives a length (" + std::to_string(length) +
                      ") that ends before its heading does");
    }
    return length_within(source, piece, length);
}

WalkedEnd fixed_end(ByteSource& source, PieceAt piece, const FixedEnd& rule) {
    return length_within(source, piece, rule.length);
}

std::optional<std::uint64_t> TerminatorSearch::first_from(ByteSource& source, std::uint64_t from) {
    if (looked_ && from >= looked_from_ && (!found_ || from <= *found_)) {
        return found_;
    }
    looked_ = true;
    looked_from_ = from;
    found_.reset();
    const std::size_t n = rule_.bytes.size();
    for (std::uint64_t at = from; at < source.size();) {
        const auto block = source.view(at, ByteSource::kMostViewed);
        const auto hit =
            std::search(block.begin(), block.end(), rule_.bytes.begin(), rule_.bytes.end());
        if (hit != block.end()) {
            found_ = at + static_cast<std::uint64_t>(hit - block.begin());
            return found_;
        }
        if (block.size() < n) {
            break;
        }
        // The next block overlaps this one by n - 1 bytes, so that an
        // occurrence across the boundary is found.
        at += block.size() - (n - 1);
    }
    return found_;
}

WalkedEnd TerminatorSearch::end(ByteSource& source, PieceAt piece,
                                std::optional<std::uint64_t> most) {
    const std::optional<std::uint64_t> hit = first_from(source, piece.heading + kHeadingLength);
    const std::uint64_t n = rule_.bytes.size();
    if (!hit || (most && *hit + n - piece.start > *most)) {
        return no_end(most ? "no terminator within " + std::to_string(*most) + " bytes (--max-size)"
                           : "no terminator before the end of the file");
    }
    const std::uint64_t length = *hit + (rule_.included ? n : 0) - piece.start;
    return {.length = length, .structure = Structure::unchecked, .problem = {}};
}

}  // namespace carving
