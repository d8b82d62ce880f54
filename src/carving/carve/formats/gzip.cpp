#include "carving/carve/formats/format.h"

namespace carving {
namespace {

// The magic bytes and the method, deflate.
constexpr std::string_view kHeadings[] = {"\x1F\x8B\x08"};

}  // namespace

// Member by member, each deflate stream inflated to its end, each CRC-32 and
// size checked.
extern constinit const Format kGzipFormat{.name = "gzip",
                                          .summary = "gzip compressed data",
                                          .headings = kHeadings,
                                          .correction = 0,
                                          .end_name = "gzip",
                                          .begins = gzip_begins,
                                          .walker = gzip_walker};

}  // namespace carving
