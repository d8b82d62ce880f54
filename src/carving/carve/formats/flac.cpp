#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {"fLaC"};

}  // namespace

// The FLAC signature and STREAMINFO, the metadata blocks, then the frames, each CRC checked.
extern constinit const Format kFlacFormat{.name = "flac",
                                          .summary = "FLAC sound",
                                          .headings = kHeadings,
                                          .correction = 0,
                                          .end_name = "flac",
                                          .begins = flac_begins,
                                          .walker = flac_walker};

}  // namespace carving
