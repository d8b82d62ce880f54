// The walks of sound and movie files, over files made by real programs
// (media/make_fixtures.sh says how) and over headers made here where a case
// needs bytes no program writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "byte_fields.h"
#include "carving/carve/formats/format_walks.h"
#include "seeded_bytes.h"
#include "test_files.h"
#include "walk_once.h"

namespace carving {
namespace {

using test_files::big;
using test_files::bytes_of;
using test_files::little;
using test_support::walk_once;

using Walker = std::unique_ptr<FormatWalker> (*)(ByteSource&);
using Begins = bool (*)(ByteSource&, std::uint64_t);

std::string fixture(const std::string& name) {
    return test_files::read_file(std::filesystem::path(NAREZNIK_MEDIA_DATA) / name);
}

const auto filler = test_support::seeded_bytes;

struct Fixture {
    const char* name;
    Walker walker;
    Begins begins;
    // A byte whose change the walk must notice (a frame's header, a box's
    // type, a track's end); nothing: any byte of the frames, each CRC checked.
    std::optional<std::size_t> structural_byte;
    // Whether a file cut short and followed by other bytes reads as broken:
    // a chain of MP3 frames, or a Segment of unknown size, ends wherever
    // the next bytes stop looking like its frames or elements.
    bool tells_truncation;
};

const Fixture kFixtures[] = {
    {"cbr.mp3", mpeg_audio_walker, mpeg_audio_begins, 1384, false},
    {"vbr.mp3", mpeg_audio_walker, mpeg_audio_begins, 1081, false},
    {"tone.flac", flac_walker, flac_begins, {}, true},
    {"ffmpeg.flac", flac_walker, flac_begins, {}, true},
    {"tune.mid", midi_walker, midi_begins, 213, true},
    {"movie.mp4", mp4_walker, mp4_begins, 530, true},
    {"sound.m4a", mp4_walker, mp4_begins, 1737, true},
    {"movie.mov", mp4_walker, mp4_begins, 1863, true},
    {"movie.mkv", ebml_walker, ebml_begins, 733, true},
    {"live.webm", ebml_walker, ebml_begins, 423, false},
};

struct Walked {
    bool begins;
    WalkedEnd end;
};

// Walks by one walker, as carve does, at ascending starts.
std::vector<Walked> walk_at(const Fixture& f, const std::string& data,
                            std::initializer_list<std::uint64_t> starts) {
    MemorySource source(bytes_of(data));
    const std::unique_ptr<FormatWalker> walker = f.walker(source);
    std::vector<Walked> walked;
    for (const std::uint64_t start : starts) {
        walked.push_back({f.begins(source, start), walker->walk(start)});
        const WalkedEnd alone = f.walker(source)->walk(start);
        EXPECT_EQ(alone.length, walked.back().end.length) << start;
        EXPECT_EQ(alone.problem, walked.back().end.problem) << start;
    }
    return walked;
}

void expect_whole(const Walked& walked, const std::string& file) {
    EXPECT_TRUE(walked.begins);
    EXPECT_EQ(walked.end.length, file.size());
    EXPECT_EQ(walked.end.structure, Structure::checked) << walked.end.problem;
}

bool whole_and_checked(const WalkedEnd& end, std::size_t size) {
    return end.length == size && end.structure == Structure::checked;
}

TEST(MediaWalks, FindEachFileWholeAmongOtherBytesAndBackToBack) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const std::string file = fixture(f.name);
        ASSERT_GT(file.size(), 200u);
        const std::string embedded = filler(500, 1) + file + filler(300, 2);
        const auto in_filler = walk_at(f, embedded, {0, 500});
        EXPECT_FALSE(in_filler[0].begins);
        expect_whole(in_filler[1], file);
        const auto back_to_back = walk_at(f, file + file, {0, file.size()});
        expect_whole(back_to_back[0], file);
        expect_whole(back_to_back[1], file);
    }
}

TEST(MediaWalks, AFileCutShortByTheNextIsNotTakenWhole) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const std::string file = fixture(f.name);
        const std::size_t cut = file.size() * 2 / 3;
        const auto walked = walk_at(f, file.substr(0, cut) + file, {0, cut});
        expect_whole(walked[1], file);
        if (f.tells_truncation) {
            EXPECT_NE(walked[0].end.structure, Structure::checked)
                << walked[0].end.length.value_or(0);
            EXPECT_FALSE(walked[0].end.problem.empty());
        }
        // At the end of the data file it is truncated, or ends within what is there.
        const auto alone = walk_at(f, file.substr(0, cut), {0});
        EXPECT_FALSE(whole_and_checked(alone[0].end, cut) && f.tells_truncation);
    }
}

TEST(MediaWalks, OneChangedByteOfTheStructureIsNoticed) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        std::string file = fixture(f.name);
        const std::size_t at = f.structural_byte.value_or(file.size() * 3 / 4);  // in a frame
        file[at] = static_cast<char>(file[at] ^ 0xFF);
        const auto walked = walk_at(f, file + filler(100, 3), {0});
        EXPECT_FALSE(whole_and_checked(walked[0].end, file.size())) << walked[0].end.problem;
    }
}

// Headers made here, where a case needs bytes no program above writes.

std::string box(const std::string& type, const std::string& data) {
    return big(8 + data.size(), 4) + type + data;
}

const std::string kFtyp = box("ftyp", "isom" + big(0, 4));

// An EBML element of a 1- to 4-byte ID and a size of 1 byte, or of 8 bytes
// all ones (unknown) where `unknown`.
std::string element(const std::string& id, const std::string& data, bool unknown = false) {
    return id +
           (unknown ? std::string("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)
                    : std::string(1, static_cast<char>(0x80 | data.size()))) +
           data;
}

const std::string kEbmlHeader =
    element("\x1A\x45\xDF\xA3", element("\x42\x82", "webm") + element("\x42\x87", "\x02"));
const std::string kSegmentId = "\x18\x53\x80\x67";
const std::string kClusterId = "\x1F\x43\xB6\x75";
const std::string kInfo = element("\x15\x49\xA9\x66", "");

// MPEG-1 layer III at 128 kbit/s and 44.1 kHz: 417 bytes, 418 padded.
std::string mpeg_frame(bool padded = false) {
    const std::string header = padded ? "\xFF\xFB\x92" : "\xFF\xFB\x90";
    return header + std::string(padded ? 415 : 414, '\0');
}

const std::string kId3v2 = "ID3\x03" + std::string("\0\0\0\0\0\x05", 6) + std::string("TIT2\0", 5);

std::string ape_tag() {
    const std::string items = little(3, 4) + little(0, 4) + "Artist" + '\0' + "abc";
    const auto part = [&](bool header) {
        return "APETAGEX" + little(2000, 4) + little(items.size() + 32, 4) + little(1, 4) +
               little(header ? 0xA0000000 : 0x80000000, 4) + std::string(8, '\0');
    };
    return part(true) + items + part(false);
}

std::string midi_chunk(const std::string& type, const std::string& data) {
    return type + big(data.size(), 4) + data;
}

std::string midi_header(unsigned format, unsigned tracks) {
    return midi_chunk("MThd", big(format, 2) + big(tracks, 2) + big(96, 2));
}

const std::string kTrack = midi_chunk("MTrk", std::string("\x00\xFF\x2F\x00", 4));

struct MadeCase {
    const char* name;
    Walker walker;
    std::string data;
    std::optional<std::uint64_t> length;
    Structure structure;
};

std::vector<MadeCase> made_cases() {
    const std::string frames = mpeg_frame() + mpeg_frame(true) + mpeg_frame();
    const std::string id3v2 =
        "ID3\x03" + std::string("\0\0\0\0\0\x05", 6) + std::string("TIT2\0", 5);
    const std::string id3v1 = "TAG" + std::string(125, ' ');
    const std::string webm_live = kEbmlHeader + element(kSegmentId, "", true) + kInfo +
                                  element(kClusterId, "", true) +
                                  element("\xE7", std::string(1, '\0')) + element("\xA3", "abc") +
                                  element(kClusterId, "", true) + element("\xA3", "d");
    return {
        {"mp3: tags on both sides", mpeg_audio_walker,
         kId3v2 + frames + ape_tag() + id3v1 + "\xFF\xFB junk",
         15 + frames.size() + ape_tag().size() + 128, Structure::checked},
        {"mp3: the last frame cut short", mpeg_audio_walker, kId3v2 + frames.substr(0, 1000),
         15 + frames.size(), Structure::broken},
        {"mp3: a free-format frame",
         mpeg_audio_walker,
         kId3v2 + "\xFF\xFB\x00\x00" + frames,
         {},
         Structure::broken},
        {"mp4: a 64-bit size, then a box of no top-level type", mp4_walker,
         kFtyp + box("moov", "") + big(1, 4) + "mdat" + big(20, 8) + "abcd" + box("abcd", ""),
         16 + 8 + 20, Structure::checked},
        {"mp4: size 0 runs to the data file's end", mp4_walker,
         kFtyp + box("moov", box("mvhd", "")) + big(0, 4) + "mdat" + "rest", 16 + 16 + 12,
         Structure::checked},
        {"mp4: no moov", mp4_walker, kFtyp + box("mdat", "x"), 25, Structure::broken},
        {"mp4: moov's boxes do not fill it", mp4_walker, kFtyp + box("moov", box("mvhd", "") + "x"),
         16 + 17, Structure::broken},
        {"mp4: the last box cut short", mp4_walker, kFtyp + box("moov", "") + big(100, 4) + "mdat",
         16 + 8 + 100, Structure::broken},
        {"mkv: unknown sizes end where their children do", ebml_walker, webm_live + '\0' + "junk",
         webm_live.size(), Structure::checked},
        {"mkv: a child past the Segment's size", ebml_walker,
         kEbmlHeader + element(kSegmentId, kInfo + kInfo).replace(4, 1, "\x84") + "junk",
         kEbmlHeader.size() + 5 + 4, Structure::broken},
        {"mkv: no Segment", ebml_walker, kEbmlHeader + kInfo, {}, Structure::broken},
        {"midi: a chunk of another type between", midi_walker,
         midi_header(0, 1) + midi_chunk("XFIH", "abcd") + kTrack + "junk", 14 + 12 + 12,
         Structure::checked},
        {"midi: a track without End of Track", midi_walker,
         midi_header(1, 2) + kTrack + midi_chunk("MTrk", "abcd"), 14 + 12 + 12, Structure::broken},
        {"midi: fewer tracks than counted",
         midi_walker,
         midi_header(1, 2) + kTrack + std::string("\1\2\3\4\0\0\0\0", 8),
         {},
         Structure::broken},
    };
}

TEST(MediaWalks, MadeCasesEndWhereTheirStructureSays) {
    for (const MadeCase& c : made_cases()) {
        MemorySource source(bytes_of(c.data));
        const WalkedEnd end = c.walker(source)->walk(0);
        EXPECT_EQ(end.length, c.length) << c.name;
        EXPECT_EQ(end.structure, c.structure) << c.name << ": " << end.problem;
        EXPECT_EQ(end.problem.empty(), c.structure == Structure::checked) << c.name;
    }
}

// Every version and layer, by the length its header gives: three frames
// of it in a chain, and no file begins at a frame that continues one.
TEST(MediaWalks, MpegFramesOfEveryVersionAndLayerGiveTheirLengths) {
    const struct {
        const char* header;
        std::size_t length;
    } cases[] = {
        {"\xFF\xFF\x18\x00", 48},   // MPEG-1 layer I, 32 kbit/s, 32 kHz
        {"\xFF\xFD\x52\x00", 262},  // MPEG-1 layer II, 80 kbit/s, 44.1 kHz, padded
        {"\xFF\xF5\x80\x00", 417},  // MPEG-2 layer II, 64 kbit/s, 22.05 kHz
        {"\xFF\xF3\x10\x00", 26},   // MPEG-2 layer III, 8 kbit/s, 22.05 kHz
        {"\xFF\xE3\x18\x00", 72},   // MPEG-2.5 layer III, 8 kbit/s, 8 kHz
        {"\xFF\xE7\x16\x00", 132},  // MPEG-2.5 layer I, 32 kbit/s, 12 kHz, padded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string frame(c.length, '\x55');
        frame.replace(0, 4, std::string(c.header, 4));
        const std::string chain = frame + frame + frame;
        const std::string data = chain + "junk";
        MemorySource source(bytes_of(data));
        EXPECT_TRUE(mpeg_audio_begins(source, 0));
        EXPECT_FALSE(mpeg_audio_begins(source, c.length));
        const WalkedEnd end = walk_once<mpeg_audio_walker>(source, 0);
        EXPECT_EQ(end.length, chain.size());
        EXPECT_EQ(end.structure, Structure::checked) << end.problem;
        // Nor does the first frame after an ID3v2 tag begin a file of its own.
        const std::string tagged = kId3v2 + data;
        MemorySource tagged_source(bytes_of(tagged));
        EXPECT_TRUE(mpeg_audio_begins(tagged_source, 0));
        EXPECT_FALSE(mpeg_audio_begins(tagged_source, kId3v2.size()));
    }
}

TEST(MediaWalks, FlacWithoutACountOfSamplesEndsAfterTheFrameNoneFollows) {
    std::string flac = fixture("tone.flac");
    flac[21] = static_cast<char>(flac[21] & 0xF0);  // the count's 36 bits, from bit 4 of byte 21
    flac.replace(22, 4, std::string(4, '\0'));
    const std::string data = flac + filler(200, 4);
    MemorySource source(bytes_of(data));
    const WalkedEnd end = walk_once<flac_walker>(source, 0);
    EXPECT_EQ(end.length, flac.size());
    EXPECT_EQ(end.structure, Structure::checked) << end.problem;
}

TEST(MediaWalks, BeginningsDropHeadersNoFileHas) {
    const struct {
        Begins begins;
        std::string data;
        bool begins_here;
    } cases[] = {
        {midi_begins, midi_header(0, 1), true},
        {midi_begins, midi_header(0, 2), false},
        {midi_begins, midi_header(3, 1), false},
        {midi_begins, midi_chunk("MThd", std::string(7, '\1')), false},
        {mp4_begins, kFtyp, true},
        {mp4_begins, box("ftyp", "heic" + big(0, 4)), false},
        {mp4_begins, box("ftyp", "isom"), false},
        {ebml_begins, kEbmlHeader, true},
        {ebml_begins, element("\x1A\x45\xDF\xA3", element("\x42\x82", "ogg")), false},
        {mpeg_audio_begins, "ID3\x04" + std::string("\0\x10\0\0\0\0", 6), true},
        {mpeg_audio_begins, "ID3\x04" + std::string("\0\x08\0\0\0\0", 6), false},
        {mpeg_audio_begins, "ID3\x03" + std::string("\0\0\0\0\x80\0", 6), false},
        {mpeg_audio_begins, mpeg_frame() + "junk", false},
    };
    for (const auto& c : cases) {
        MemorySource source(bytes_of(c.data));
        EXPECT_EQ(c.begins(source, 0), c.begins_here) << c.data.substr(0, 12);
    }
}

}  // namespace
}  // namespace carving
