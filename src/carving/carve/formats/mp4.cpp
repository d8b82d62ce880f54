#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {"ftyp"};

}  // namespace

// An ftyp box of an MP4, M4A, 3GP or QuickTime brand, 4 bytes after its size, then the top-level
// boxes.
extern constinit const Format kMp4Format{.name = "mp4",
                                         .summary = "MPEG-4 or QuickTime movie or sound",
                                         .headings = kHeadings,
                                         .correction = -4,
                                         .end_name = "mp4",
                                         .begins = mp4_begins,
                                         .walker = mp4_walker};

}  // namespace carving
