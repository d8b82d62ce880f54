#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {"PK\x03\x04"};

}  // namespace

// The local entries, the central directory and the end record that points
// back to the first entry.
extern constinit const Format kZipFormat{.name = "zip",
                                         .summary = "ZIP archive",
                                         .headings = kHeadings,
                                         .correction = 0,
                                         .end_name = "zip",
                                         .begins = zip_begins,
                                         .walker = zip_walker};

}  // namespace carving
