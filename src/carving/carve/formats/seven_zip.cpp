#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {"7z\xBC\xAF\x27\x1C"};

}  // namespace

// The start header, checked, and the next header it points to.
extern constinit const Format kSevenZipFormat{.name = "7z",
                                              .summary = "7-Zip archive",
                                              .headings = kHeadings,
                                              .correction = 0,
                                              .end_name = "7z",
                                              .begins = seven_zip_begins,
                                              .walker = seven_zip_walker};

}  // namespace carving
