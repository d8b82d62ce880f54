#include "carving/carve/formats/format.h"

namespace carving {
namespace {

// Until headings shorter than four bytes, a file of frames alone, with no
// ID3v2 tag, is not found.
constexpr std::string_view kHeadings[] = {"ID3\x02", "ID3\x03", "ID3\x04"};

}  // namespace

// An ID3v2 tag, the chain of MPEG audio frames, then APEv2 and ID3v1 tags where they stand.
extern constinit const Format kMp3Format{.name = "mp3",
                                         .summary = "MP3 or other MPEG audio",
                                         .headings = kHeadings,
                                         .correction = 0,
                                         .end_name = "mp3",
                                         .begins = mpeg_audio_begins,
                                         .walker = mpeg_audio_walker};

}  // namespace carving
