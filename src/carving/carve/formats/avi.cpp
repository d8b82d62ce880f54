#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {"AVI "};

}  // namespace

// A RIFF, RIFX, RF64 or BW64 header whose form type is AVI, 8 bytes before it.
extern constinit const Format kAviFormat{.name = "avi",
                                         .summary = "RIFF AVI video",
                                         .headings = kHeadings,
                                         .correction = -8,
                                         .end_name = "riff",
                                         .begins = riff_begins,
                                         .walker = riff_walker};

}  // namespace carving
