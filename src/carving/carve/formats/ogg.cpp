#include "carving/carve/formats/format.h"

namespace carving {
namespace {

constexpr std::string_view kHeadings[] = {"OggS"};

}  // namespace

// An Ogg page that begins a stream, through that stream's last page.
extern constinit const Format kOggFormat{.name = "ogg",
                                         .summary = "Ogg stream: Vorbis, Opus, FLAC, Theora...",
                                         .headings = kHeadings,
                                         .correction = 0,
                                         .end_name = "ogg",
                                         .begins = ogg_stream_begins,
                                         .walker = ogg_walker};

}  // namespace carving
