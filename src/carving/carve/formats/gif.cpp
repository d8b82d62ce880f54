#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {"GIF87a", "GIF89a"};

}  // namespace

// GIF87a or GIF89a, block by block through the trailer.
extern constinit const Format kGifFormat{.name = "gif",
                                         .summary = "GIF image",
                                         .headings = kHeadings,
                                         .correction = 0,
                                         .end_name = "gif",
                                         .begins = gif_begins,
                                         .walker = gif_walker};

}  // namespace carving
