#include <array>

#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr int kFlagBytes = 32;  // the flags gzip defines; the three high bits are reserved

// The magic bytes and the method (deflate), then each flag byte a header can
// have: a heading is four bytes.
constexpr auto kHeadingBytes = [] {
    std::array<char, 4 * kFlagBytes> bytes{};
    for (int flags = 0; flags < kFlagBytes; ++flags) {
        bytes[4 * flags] = '\x1F';
        bytes[4 * flags + 1] = '\x8B';
        bytes[4 * flags + 2] = '\x08';
        bytes[4 * flags + 3] = static_cast<char>(flags);
    }
    return bytes;
}();

constexpr auto kHeadings = [] {
    std::array<std::string_view, kFlagBytes> headings{};
    for (int flags = 0; flags < kFlagBytes; ++flags) {
        headings[flags] = std::string_view(kHeadingBytes.data() + 4 * flags, 4);
    }
    return headings;
}();

}  // namespace

// Member by member, each deflate stream inflated to its end, each CRC-32 and
// size checked.
extern constinit const Format kGzipFormat{.name = "gzip",
                                          .summary = "gzip compressed data",
                                          .headings = kHeadings,
                                          .correction = 0,
                                          .end_name = "gzip",
                                          .begins = gzip_begins,
                                          .walker = gzip_walker};

}  // namespace carving
