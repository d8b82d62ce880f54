#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {"\x1A\x45\xDF\xA3"};

}  // namespace

// An EBML header whose DocType is matroska or webm, then its Segment.
extern constinit const Format kMkvFormat{.name = "mkv",
                                         .summary = "Matroska or WebM movie",
                                         .headings = kHeadings,
                                         .correction = 0,
                                         .end_name = "mkv",
                                         .begins = ebml_begins,
                                         .walker = ebml_walker};

}  // namespace carving
