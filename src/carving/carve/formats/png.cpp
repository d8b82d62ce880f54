/*
 * Registers the PNG format: its name, its heading, and the png_begins and png_walker functions
 * that confirm a start and find where the image ends.
 */
#include "carving/carve/formats/format.h"

namespace carving {
namespace {

// Only the signature's first four bytes; png_begins then compares all eight.
constexpr std::string_view kHeadings[] = {"\x89PNG"};

}  // namespace

// The PNG signature, chunk by chunk through IEND.
extern constinit const Format kPngFormat{.name = "png",
                                         .summary = "PNG image",
                                         .headings = kHeadings,
                                         .correction = 0,
                                         .end_name = "png",
                                         .begins = png_begins,
                                         .walker = png_walker};

}  // namespace carving
