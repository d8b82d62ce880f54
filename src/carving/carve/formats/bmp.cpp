#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {"BM"};

}  // namespace

// "BM", its headers, and the size field checked against the pixel data.
extern constinit const Format kBmpFormat{.name = "bmp",
                                         .summary = "BMP image",
                                         .headings = kHeadings,
                                         .correction = 0,
                                         .end_name = "bmp",
                                         .begins = bmp_begins,
                                         .walker = bmp_walker};

}  // namespace carving
