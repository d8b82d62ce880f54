#include "carving/carve/formats/format.h"

namespace carving {
namespace {

// SOI and the first marker's FF.
constexpr std::string_view kHeadings[] = {"\xFF\xD8\xFF"};

}  // namespace

// SOI, marker segments and entropy-coded scans through EOI.
extern constinit const Format kJpegFormat{.name = "jpeg",
                                          .summary = "JPEG image",
                                          .headings = kHeadings,
                                          .correction = 0,
                                          .end_name = "jpeg",
                                          .begins = jpeg_begins,
                                          .walker = jpeg_walker};

}  // namespace carving
