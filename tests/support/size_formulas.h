#pragma once

#include <cstddef>
#include <cstdint>

#include "carving/carve/own_end_rules.h"

// The size formulas of kinds of one's own (own_end_rules.h) as tests write
// them.
namespace test_files {

inline carving::SizeField le(std::uint64_t offset, std::size_t width) {
    return {.offset = offset, .width = width, .big_endian = false};
}

inline carving::SizeField be(std::uint64_t offset, std::size_t width) {
    return {.offset = offset, .width = width, .big_endian = true};
}

// The field times `times`, plus `plus`, as field:OFF:W:ORDER:*TIMES:+PLUS
// reads (a term for the amount only where it is not 0).
inline carving::SizeFieldEnd field_end(carving::SizeField field, std::uint64_t times = 1,
                                       std::int64_t plus = 0) {
    carving::SizeFieldEnd end{{{.number = times, .fields = {field}, .minus = false}}};
    if (plus != 0) {
        const std::uint64_t magnitude = plus < 0
                                            ? std::uint64_t{0} - static_cast<std::uint64_t>(plus)
                                            : static_cast<std::uint64_t>(plus);
        end.terms.push_back({.number = magnitude, .fields = {}, .minus = plus < 0});
    }
    return end;
}

}  // namespace test_files
