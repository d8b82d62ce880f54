#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {std::string_view("II*\0", 4),
                                          std::string_view("MM\0*", 4)};

}  // namespace

// A little- or big-endian TIFF header, through the farthest byte its IFDs
// reach.
extern constinit const Format kTiffFormat{.name = "tiff",
                                          .summary = "TIFF image",
                                          .headings = kHeadings,
                                          .correction = 0,
                                          .end_name = "tiff",
                                          .begins = tiff_begins,
                                          .walker = tiff_walker};

}  // namespace carving
