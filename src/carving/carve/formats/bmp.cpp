#include "carving/carve/formats/format.h"

namespace carving {
namespace {

// The little-endian size of each DIB header a BMP may have, which follows
// the 14-byte file header.
constexpr std::string_view kHeadings[] = {
    std::string_view("\x0C\0\0\0", 4), std::string_view("\x28\0\0\0", 4),
    std::string_view("\x34\0\0\0", 4), std::string_view("\x38\0\0\0", 4),
    std::string_view("\x40\0\0\0", 4), std::string_view("\x6C\0\0\0", 4),
    std::string_view("\x7C\0\0\0", 4)};

}  // namespace

// "BM", its headers, and the size field checked against the pixel data.
extern constinit const Format kBmpFormat{.name = "bmp",
                                         .summary = "BMP image",
                                         .headings = kHeadings,
                                         .correction = -14,
                                         .end_name = "bmp",
                                         .begins = bmp_begins,
                                         .walker = bmp_walker};

}  // namespace carving
