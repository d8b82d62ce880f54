#include "carving/carve/formats/format_walks.h"

#include <gtest/gtest.h>

#include <string>

#include "byte_fields.h"
#include "carving/carve/formats/crc32.h"

namespace carving {
namespace {

using test_files::big;
using test_files::bytes_of;
using test_files::little;

WalkedEnd walk(WalkedEnd (*walker)(ByteSource&, std::uint64_t), const std::string& data,
               std::uint64_t start = 0) {
    MemorySource source(bytes_of(data));
    return walker(source, start);
}

struct RiffCase {
    const char* name;
    std::string data;
    std::optional<std::uint64_t> length;
    Structure structure;
};

// "fmt " of 4 bytes and "data" of 3: a chunk list of 12 + 8 + 4 + 8 + 3 bytes
// and the data chunk's pad, which some writers count in the RIFF size and
// some leave out.
const std::string kChunks = "WAVEfmt " + little(4, 4) + "abcd" + "data" + little(3, 4) + "xyz";

std::vector<RiffCase> riff_cases() {
    return {
        {"pad counted, present", "RIFF" + little(28, 4) + kChunks + '\0' + "filler", 36,
         Structure::checked},
        {"pad left out, present as 0", "RIFF" + little(27, 4) + kChunks + '\0' + "filler", 36,
         Structure::checked},
        {"pad left out, absent: filler follows",
         "RIFF" + little(27, 4) + kChunks +
             "\x7f"
             "filler",
         35, Structure::checked},
        {"pad left out, the file ends", "RIFF" + little(27, 4) + kChunks, 35, Structure::checked},
        {"RIFX, big-endian",
         "RIFX" + big(27, 4) + "WAVEfmt " + big(4, 4) + "abcd" + "data" + big(3, 4) + "xyz" + '\0',
         36, Structure::checked},
        {"chunk list runs past the size", "RIFF" + little(20, 4) + kChunks + '\0', 28,
         Structure::broken},
        {"truncated", "RIFF" + little(100, 4) + kChunks, 108, Structure::broken},
        {"RF64 with ds64",
         "RF64" + little(0xFFFFFFFF, 4) + "WAVEds64" + little(28, 4) + little(48, 8) +
             little(0xFFFFFFFF, 8) + little(0, 8) + little(0, 4) + "data" + little(0xFFFFFFFF, 4) +
             "ab",
         56, Structure::broken},
        {"RF64 without ds64",
         "RF64" + little(0xFFFFFFFF, 4) + "WAVEfmt " + little(20, 8),
         {},
         Structure::broken},
        {"no RIFF header", "JUNK" + little(4, 4) + "WAVE", {}, Structure::broken},
        {"size below 4", "RIFF" + little(3, 4) + "WAV", {}, Structure::broken},
    };
}

TEST(WalkRiff, TakesThePadByteOnlyWhereTheChunkListEndsOnIt) {
    for (const RiffCase& c : riff_cases()) {
        const WalkedEnd end = walk(&walk_riff, c.data);
        EXPECT_EQ(end.length, c.length) << c.name;
        EXPECT_EQ(end.structure, c.structure) << c.name << ": " << end.problem;
        EXPECT_EQ(end.problem.empty(), c.structure == Structure::checked) << c.name;
    }
}

TEST(WalkRiff, ReadsTheDs64DataSizeOfAnRf64) {
    const std::string data = "RF64" + little(0xFFFFFFFF, 4) + "WAVEds64" + little(28, 4) +
                             little(54, 8) + little(6, 8) + little(0, 8) + little(0, 4) + "data" +
                             little(0xFFFFFFFF, 4) + "abcdef";
    const WalkedEnd end = walk(&walk_riff, data);
    EXPECT_EQ(end.length, 62u);
    EXPECT_EQ(end.structure, Structure::checked) << end.problem;
}

TEST(WalkForm, WalksBigEndianChunksWithTheirPads) {
    const std::string chunks = "AIFFCOMM" + big(3, 4) + "abc" + '\0' + "SSND" + big(2, 4) + "xy";
    const WalkedEnd end = walk(&walk_form, "FORM" + big(chunks.size(), 4) + chunks + "zz");
    EXPECT_EQ(end.length, chunks.size() + 8);
    EXPECT_EQ(end.structure, Structure::checked) << end.problem;
    EXPECT_FALSE(walk(&walk_form, "FORN" + big(4, 4) + "AIFF").length);
}

std::string ogg_page(unsigned flags, std::uint32_t serial, std::uint32_t number,
                     const std::string& body) {
    std::string page = "OggS";
    page += '\0';
    page += static_cast<char>(flags);
    page += little(0, 8) + little(serial, 4) + little(number, 4) + little(0, 4);
    std::string lacing;
    for (std::size_t left = body.size();; left -= 255) {
        lacing += static_cast<char>(std::min<std::size_t>(left, 255));
        if (left < 255) {
            break;
        }
    }
    page += static_cast<char>(lacing.size());
    page += lacing + body;
    return page.replace(22, 4, little(ogg_crc32(bytes_of(page)), 4));
}

TEST(WalkOgg, FollowsTheStreamThroughItsLastPage) {
    const std::string stream =
        ogg_page(2, 7, 0, "head") + ogg_page(0, 7, 1, std::string(600, 'a')) +
        ogg_page(2, 9, 0, "other") + ogg_page(4, 9, 1, "other ends") + ogg_page(4, 7, 2, "last");
    const std::string data = stream + ogg_page(2, 7, 0, "next stream");
    const WalkedEnd end = walk(&walk_ogg, data);
    EXPECT_EQ(end.length, stream.size());
    EXPECT_EQ(end.structure, Structure::checked) << end.problem;
}

TEST(WalkOgg, ABadCrcATruncatedOrBrokenChainEndsTheWalkWithItsProblem) {
    const std::string first = ogg_page(2, 7, 0, "head");
    std::string bad = first + ogg_page(0, 7, 1, "body") + ogg_page(4, 7, 2, "last");
    bad[first.size() + 30] ^= 1;
    const struct {
        std::string data;
        std::string problem;
    } cases[] = {
        {bad, "the page at " + std::to_string(first.size()) + " fails its CRC check"},
        {first + ogg_page(0, 7, 1, "body").substr(0, 20),
         "the data file ends inside the page at " + std::to_string(first.size())},
        {first + "filler" + ogg_page(4, 7, 1, "last"),
         "no Ogg page at " + std::to_string(first.size()) + ", where the stream goes on"},
        {ogg_page(0, 7, 0, "not first"), "no Ogg page that begins a stream"},
    };
    for (const auto& c : cases) {
        const WalkedEnd end = walk(&walk_ogg, c.data);
        EXPECT_FALSE(end.length);
        EXPECT_EQ(end.structure, Structure::broken);
        EXPECT_EQ(end.problem, c.problem);
    }
}

std::string png_chunk(const std::string& type, const std::string& data) {
    return big(data.size(), 4) + type + data + big(png_crc32(bytes_of(type + data)), 4);
}

const std::string kPng = "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", std::string(13, '\1')) +
                         png_chunk("IDAT", std::string(3000, 'x')) + png_chunk("IEND", "");

TEST(WalkPng, WalksChunkByChunkThroughIend) {
    const WalkedEnd end = walk(&walk_png, "ab" + kPng + "filler", 2);
    EXPECT_EQ(end.length, kPng.size());
    EXPECT_EQ(end.structure, Structure::checked) << end.problem;
}

TEST(WalkPng, ABadCrcOrATruncatedFileEndsTheWalkWithItsProblem) {
    std::string bad = kPng;
    bad[40] ^= 1;
    const struct {
        std::string data;
        std::string problem;
    } cases[] = {
        {bad, "the chunk at 33 fails its CRC check"},
        {kPng.substr(0, 100), "the data file ends inside the chunk at 33"},
        {kPng.substr(0, 33) + std::string("\0\0\0\0ID@T", 8), "no PNG chunk at 33"},
        {"\x89PNG\r\n\x1a\r", "no PNG signature"},
    };
    for (const auto& c : cases) {
        const WalkedEnd end = walk(&walk_png, c.data);
        EXPECT_FALSE(end.length);
        EXPECT_EQ(end.problem, c.problem);
    }
}

TEST(FormatBeginnings, KeepOnlyWhereAFileOfTheKindCanBegin) {
    const std::string ogg = ogg_page(2, 1, 0, "x");
    const std::string data = "RIFF....FORM" + ogg + ogg_page(0, 1, 1, "y") + "\x89PNG\r\n\x1a\n";
    MemorySource source(bytes_of(data));
    EXPECT_TRUE(riff_begins(source, 0));
    EXPECT_FALSE(riff_begins(source, 1));
    EXPECT_TRUE(form_begins(source, 8));
    EXPECT_TRUE(ogg_stream_begins(source, 12));
    EXPECT_FALSE(ogg_stream_begins(source, 12 + ogg.size()));
    EXPECT_TRUE(png_begins(source, 12 + 2 * ogg.size()));
    EXPECT_FALSE(png_begins(source, 13 + 2 * ogg.size()));
}

}  // namespace
}  // namespace carving
