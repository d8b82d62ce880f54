#include "carving/carve/formats/format.h"

namespace carving {
namespace {

// "ID3", and the first two bytes of a frame header: the sync bits, then
// MPEG-1, 2 or 2.5, layer I, II or III, with or without a CRC.
constexpr std::string_view kHeadings[] = {
    "ID3",      "\xFF\xFB", "\xFF\xFA", "\xFF\xFD", "\xFF\xFC", "\xFF\xFF", "\xFF\xFE",
    "\xFF\xF3", "\xFF\xF2", "\xFF\xF5", "\xFF\xF4", "\xFF\xF7", "\xFF\xF6", "\xFF\xE3",
    "\xFF\xE2", "\xFF\xE5", "\xFF\xE4", "\xFF\xE7", "\xFF\xE6"};

}  // namespace

// An ID3v2 tag or a frame that begins a chain of them, the chain of MPEG audio
// frames, then APEv2 and ID3v1 tags where they stand.
extern constinit const Format kMp3Format{.name = "mp3",
                                         .summary = "MP3 or other MPEG audio",
                                         .headings = kHeadings,
                                         .correction = 0,
                                         .end_name = "mp3",
                                         .begins = mpeg_audio_begins,
                                         .walker = mpeg_audio_walker};

}  // namespace carving
