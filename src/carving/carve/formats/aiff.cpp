#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {"AIFF", "AIFC"};

}  // namespace

// A FORM header whose form type is AIFF or AIFC, 8 bytes before it.
extern constinit const Format kAiffFormat{.name = "aiff",
                                          .summary = "AIFF and AIFF-C sound, in FORM",
                                          .headings = kHeadings,
                                          .correction = -8,
                                          .end_name = "form",
                                          .begins = form_begins,
                                          .walker = form_walker};

}  // namespace carving
