#include "carving/carve/formats/format.h"

namespace carving {
namespace {

// SOI and the first marker's FF, then each marker a JPEG may open with.
constexpr std::string_view kHeadings[] = {
    "\xFF\xD8\xFF\xE0", "\xFF\xD8\xFF\xE1", "\xFF\xD8\xFF\xE2", "\xFF\xD8\xFF\xE3",
    "\xFF\xD8\xFF\xE4", "\xFF\xD8\xFF\xE5", "\xFF\xD8\xFF\xE6", "\xFF\xD8\xFF\xE7",
    "\xFF\xD8\xFF\xE8", "\xFF\xD8\xFF\xE9", "\xFF\xD8\xFF\xEA", "\xFF\xD8\xFF\xEB",
    "\xFF\xD8\xFF\xEC", "\xFF\xD8\xFF\xED", "\xFF\xD8\xFF\xEE", "\xFF\xD8\xFF\xEF",
    "\xFF\xD8\xFF\xDB", "\xFF\xD8\xFF\xC4", "\xFF\xD8\xFF\xCC", "\xFF\xD8\xFF\xDD",
    "\xFF\xD8\xFF\xFE", "\xFF\xD8\xFF\xC0", "\xFF\xD8\xFF\xC1", "\xFF\xD8\xFF\xC2",
    "\xFF\xD8\xFF\xC3", "\xFF\xD8\xFF\xC5", "\xFF\xD8\xFF\xC6", "\xFF\xD8\xFF\xC7",
    "\xFF\xD8\xFF\xC9", "\xFF\xD8\xFF\xCA", "\xFF\xD8\xFF\xCB", "\xFF\xD8\xFF\xCD",
    "\xFF\xD8\xFF\xCE", "\xFF\xD8\xFF\xCF"};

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
