/*
 * Tests the format walkers for RIFF/RIFX/RF64, FORM, Ogg and PNG, mostly over byte strings held in
 * memory. Each test builds files byte by byte with small helpers and checks the length, structure
 * and problem text a walk reports from a start. The SharedWalks tests build data where many starts
 * share one chain of chunks or pages. They check that one walker asked at every start agrees with
 * a walk from each start alone, within a bound on the views reported. WalksOverFiles runs walks on
 * sparse or fault-injected files on disk, checking what is read and how a failed read is reported.
 */
#include "carving/carve/formats/format_walks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "byte_fields.h"
#include "carving/carve/formats/crc32.h"
#include "carving/files/error.h"
#include "faulty_system_calls.h"
#include "scratch_directory.h"
#include "shared_walks.h"
#include "sparse_file.h"
#include "test_files.h"
#include "walk_once.h"

namespace carving {
namespace {

using test_support::expect_shared_walks_agree;
using test_support::walk_once;

using test_files::big;
using test_files::bytes_of;
using test_files::little;

// Walks `data` from `start` with a function that takes a source and a start, such as walk_once of
// a walker.
WalkedEnd walk(WalkedEnd (*walker)(ByteSource&, std::uint64_t), const std::string& data,
               std::uint64_t start = 0) {
    MemorySource source(bytes_of(data));
    return walker(source, start);
}

// One RIFF input with its expected length (none where no end can be given) and structure.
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

// kChunks is 27 bytes: WAVE 4, fmt header 8, data 4, data header 8, data 3. The pad ends the list
// on an even 28. A size of 28 gives 8 + 28 = 36. A size of 27 also gives 36 when a zero byte
// follows, but 35 when 0x7f or the file's end follows. A size of 20 ends at 28 with the list
// running past it (broken). A size of 100 gives 108 with the data cut short (truncated). The RF64
// row's ds64 gives RIFF size 48 (length 56) but a data size of 0xFFFFFFFF past the end.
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
        {"truncated", "RIFF" + little(100, 4) + kChunks, 108, Structure::truncated},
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
        const WalkedEnd end = walk(&walk_once<riff_walker>, c.data);
        EXPECT_EQ(end.length, c.length) << c.name;
        EXPECT_EQ(end.structure, c.structure) << c.name << ": " << end.problem;
        // A problem text is expected exactly when the structure is not checked.
        EXPECT_EQ(end.problem.empty(), c.structure == Structure::checked) << c.name;
    }
}

TEST(WalkRiff, ReadsTheDs64DataSizeOfAnRf64) {
    // The ds64 chunk gives a RIFF size of 54 and a data size of 6. That is 12 + 8 + 28 for ds64,
    // plus 8 + 6 for data, which is 62.
    const std::string data = "RF64" + little(0xFFFFFFFF, 4) + "WAVEds64" + little(28, 4) +
                             little(54, 8) + little(6, 8) + little(0, 8) + little(0, 4) + "data" +
                             little(0xFFFFFFFF, 4) + "abcdef";
    const WalkedEnd end = walk(&walk_once<riff_walker>, data);
    EXPECT_EQ(end.length, 62u);
    EXPECT_EQ(end.structure, Structure::checked) << end.problem;
}

TEST(WalkRiff, AChunkIdOfFourZeroBytesBreaksTheListThere) {
    // The length still comes from the header: 8 + 68 = 76 and 8 + 80 = 88, which is each string's
    // size. The break is where the first chunk id would be, at 12, or at 12 + 8 + 4 = 24 after
    // fmt.
    const std::string zeros(64, '\0');
    const struct {
        std::string data;
        std::uint64_t breaks_at;
    } cases[] = {
        // Zeros all through the size the header gives, in steps of eight.
        {"RIFF" + little(68, 4) + "WAVE" + zeros, 12},
        {"RIFF" + little(80, 4) + "WAVEfmt " + little(4, 4) + "abcd" + zeros, 24},
        {"RIFX" + big(68, 4) + "WAVE" + zeros, 12},
        {"FORM" + big(68, 4) + "AIFF" + zeros, 12},
    };
    for (const auto& c : cases) {
        const WalkedEnd end =
            walk(c.data[1] == 'O' ? &walk_once<form_walker> : &walk_once<riff_walker>, c.data);
        EXPECT_EQ(end.length, c.data.size()) << c.data.substr(0, 4);
        EXPECT_EQ(end.structure, Structure::broken) << c.data.substr(0, 4);
        EXPECT_EQ(end.problem, "its chunk list breaks at " + std::to_string(c.breaks_at) +
                                   ", where a chunk's id is four zero bytes");
    }
}

TEST(WalkForm, WalksBigEndianChunksWithTheirPads) {
    // COMM holds 3 bytes plus a pad and SSND holds 2, so the FORM size is chunks.size() and the
    // trailing "zz" is left out.
    const std::string chunks = "AIFFCOMM" + big(3, 4) + "abc" + '\0' + "SSND" + big(2, 4) + "xy";
    const WalkedEnd end =
        walk(&walk_once<form_walker>, "FORM" + big(chunks.size(), 4) + chunks + "zz");
    EXPECT_EQ(end.length, chunks.size() + 8);
    EXPECT_EQ(end.structure, Structure::checked) << end.problem;
    // An id that is not FORM gives no length.
    EXPECT_FALSE(walk(&walk_once<form_walker>, "FORN" + big(4, 4) + "AIFF").length);
}

// Builds one Ogg page. The 27-byte header is capture pattern, version 0, flags, granule, serial,
// page number and CRC at offset 22. The lacing table and body follow. The CRC is taken over the
// page with its CRC field zero and then written at 22.
std::string ogg_page(unsigned flags, std::uint32_t serial, std::uint32_t number,
                     const std::string& body) {
    std::string page = "OggS";
    page += '\0';
    page += static_cast<char>(flags);
    page += little(0, 8) + little(serial, 4) + little(number, 4) + little(0, 4);
    std::string lacing;
    // Lacing splits the body into 255-byte segments, ending with one under 255. For example, 600
    // gives 255, 255, 90, and exactly 255 gives 255, 0. The break comes before the subtraction, so
    // `left` cannot wrap below zero.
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

// What one walker says of each start where an Ogg stream begins, in
// ascending order as carve asks: a part of the file before, or the walk.
struct OggStart {
    // Offset of a byte where ogg_stream_begins holds.
    std::uint64_t at;
    // The earlier start whose file this start lies inside, when the walker reports one.
    std::optional<std::uint64_t> part_of;
    // Otherwise, the walk's length, structure and problem.
    std::optional<std::uint64_t> length;
    Structure structure;
    std::string problem;
};

// Uses one walker for every start, in ascending order. It asks part_of first and walks only starts
// that lie in no earlier file.
std::vector<OggStart> ogg_starts(const std::string& data) {
    MemorySource source(bytes_of(data));
    const std::unique_ptr<FormatWalker> walker = ogg_walker(source);
    std::vector<OggStart> starts;
    for (std::uint64_t at = 0; at < data.size(); ++at) {
        if (!ogg_stream_begins(source, at)) {
            continue;
        }
        if (const std::optional<std::uint64_t> part_of = walker->part_of(at)) {
            starts.push_back({at, part_of, {}, Structure::checked, {}});
            continue;
        }
        WalkedEnd end = walker->walk(at);
        starts.push_back({at, {}, end.length, end.structure, std::move(end.problem)});
    }
    return starts;
}

void expect_ogg_starts(const std::string& data, const std::vector<OggStart>& expected) {
    const std::vector<OggStart> starts = ogg_starts(data);
    // Asserts the count first, so the loop below never indexes past either vector.
    ASSERT_EQ(starts.size(), expected.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE("start " + std::to_string(expected[i].at));
        EXPECT_EQ(starts[i].at, expected[i].at);
        EXPECT_EQ(starts[i].part_of, expected[i].part_of);
        if (!expected[i].part_of) {
            EXPECT_EQ(starts[i].length, expected[i].length);
            EXPECT_EQ(starts[i].structure, expected[i].structure);
            EXPECT_EQ(starts[i].problem, expected[i].problem);
        }
    }
}

// Pages of one serial, the first beginning the stream and the last ending it.
std::string ogg_stream(std::uint32_t serial, std::size_t pages) {
    std::string stream;
    for (std::uint32_t n = 0; n < pages; ++n) {
        // Flag 2 marks the first page and 4 the last, so a one-page stream carries 6. Bodies of 40
        // + n bytes, filled with a letter from the serial, keep pages of different streams
        // distinct.
        stream += ogg_page((n == 0 ? 2 : 0) | (n + 1 == pages ? 4 : 0), serial, n,
                           std::string(40 + n, static_cast<char>('a' + serial % 26)));
    }
    return stream;
}

// Expects a start found to lie inside the file at `of`.
OggStart part(std::uint64_t at, std::uint64_t of) {
    return {at, of, std::nullopt, Structure::checked, {}};
}

// Expects a walk. A missing length means a broken structure and a length means checked.
OggStart walked(std::uint64_t at, std::optional<std::uint64_t> length, std::string problem = {}) {
    const Structure structure = length ? Structure::checked : Structure::broken;
    return {at, std::nullopt, length, structure, std::move(problem)};
}

// Each row lists every start that begins a stream. Chained streams form one file, and later stream
// starts are only parts of it. When b1 loses 5 bytes, the chain stops after a, the walk from b0
// fails the CRC of the cut page, and the last a walks alone from its shifted offset.
TEST(WalkOgg, AFileRunsThroughTheLastStreamOfItsGroupAndChain) {
    const std::string a = ogg_stream(7, 3);
    const std::string b0 = ogg_page(2, 9, 0, "b begins"), b1 = ogg_page(4, 9, 1, "b ends");
    // Two streams multiplexed: both first pages, then their pages mixed,
    // the second's last page after the first's.
    const std::string head7 = ogg_page(2, 7, 0, "head"), head9 = ogg_page(2, 9, 0, "other");
    const std::string mux = head7 + head9 + ogg_page(0, 7, 1, std::string(600, 'a')) +
                            ogg_page(4, 7, 2, "last") + ogg_page(0, 9, 1, "other") +
                            ogg_page(4, 9, 2, "other ends");
    const std::string one_page = ogg_page(6, 3, 0, "a stream of one page");
    const std::string tail = "filler after the file";
    const std::string x7 = ogg_page(0, 7, 1, "x"), again7 = ogg_page(2, 7, 0, "again");
    // head9 begins after x7, a non-first page of serial 7 in the same group.
    const std::size_t late = head7.size() + x7.size();  // head9 after x7
    const struct {
        const char* name;
        std::string data;
        std::vector<OggStart> starts;
    } cases[] = {
        {"one stream", a + tail, {walked(0, a.size())}},
        {"a chain of two, and of the first again",
         a + b0 + b1 + a + tail,
         {walked(0, 2 * a.size() + b0.size() + b1.size()), part(a.size(), 0),
          part(a.size() + b0.size() + b1.size(), 0)}},
        {"a multiplexed group", mux + tail, {walked(0, mux.size()), part(head7.size(), 0)}},
        {"a group chained to a stream of one page",
         mux + one_page,
         {walked(0, mux.size() + one_page.size()), part(head7.size(), 0), part(mux.size(), 0)}},
        {"a chain whose second link breaks ends before it",
         a + b0 + b1.substr(0, b1.size() - 5) + a,
         {walked(0, a.size()),
          walked(a.size(), {},
                 "the page at " + std::to_string(a.size() + b0.size()) + " fails its CRC check"),
          walked(a.size() + b0.size() + b1.size() - 5, a.size())}},
        {"a stream that begins after its group's first pages",
         head7 + x7 + head9 + ogg_page(4, 7, 2, "y"),
         {walked(0, {},
                 "a stream begins at " + std::to_string(late) +
                     ", after the pages that begin its group"),
          walked(late, {},
                 "the page at " + std::to_string(late + head9.size()) +
                     " belongs to no stream begun at " + std::to_string(late))}},
        {"a serial that begins twice in a group",
         head7 + again7 + b1 + ogg_page(4, 7, 1, "last"),
         {walked(0, {}, "a second stream of serial 7 begins at " + std::to_string(head7.size())),
          walked(head7.size(), {},
                 "the page at " + std::to_string(head7.size() + again7.size()) +
                     " belongs to no stream begun at " + std::to_string(head7.size()))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_ogg_starts(c.data, c.starts);
    }
}

TEST(WalkOgg, AGroupOfMoreStreamsThanItHoldsIsNoFile) {
    std::string group;
    // 65 first pages, one serial each, then their 65 last pages.
    for (std::uint32_t serial = 0; serial < 65; ++serial) {
        group += ogg_page(2, serial, 0, "begins");
    }
    for (std::uint32_t serial = 0; serial < 65; ++serial) {
        group += ogg_page(4, serial, 1, "ends");
    }
    const WalkedEnd end = walk(&walk_once<ogg_walker>, group);
    EXPECT_EQ(end.structure, Structure::broken);
    EXPECT_EQ(end.problem, "more than 64 streams begin at 0");
    // Every page here has the same size, so serial 0's last page, at 65 × second, is the first
    // page not begun at or after `second`.
    const std::uint64_t second = ogg_page(2, 0, 0, "begins").size();
    EXPECT_EQ(walk(&walk_once<ogg_walker>, group, second).problem,
              "the page at " + std::to_string(65 * second) + " belongs to no stream begun at " +
                  std::to_string(second));
}

TEST(WalkOgg, ABadCrcATruncatedOrBrokenChainEndsTheWalkWithItsProblem) {
    const std::string first = ogg_page(2, 7, 0, "head");
    std::string bad = first + ogg_page(0, 7, 1, "body") + ogg_page(4, 7, 2, "last");
    // Flips a byte past the second page's 27-byte header, so that page's CRC fails.
    bad[first.size() + 30] ^= 1;
    // The second page is cut at 20 bytes, inside its header.
    const std::string cut_short = first + ogg_page(0, 7, 1, "body").substr(0, 20);
    const struct {
        std::string data;
        std::string problem;
        Structure structure = Structure::broken;
    } cases[] = {
        {bad, "the page at " + std::to_string(first.size()) + " fails its CRC check"},
        {cut_short, "the data file ends inside the page at " + std::to_string(first.size()),
         Structure::truncated},
        {first + ogg_page(0, 7, 1, "body") + "Og",
         "the data file ends inside the page at " +
             std::to_string(first.size() + ogg_page(0, 7, 1, "body").size()),
         Structure::truncated},
        {first + "filler" + ogg_page(4, 7, 1, "last"),
         "no Ogg page at " + std::to_string(first.size()) + ", where the stream goes on"},
        {first + "junk",
         "no Ogg page at " + std::to_string(first.size()) + ", where the stream goes on"},
        {ogg_page(0, 7, 0, "not first"), "no Ogg page that begins a stream"},
    };
    for (const auto& c : cases) {
        const WalkedEnd end = walk(&walk_once<ogg_walker>, c.data);
        EXPECT_EQ(end.structure, c.structure) << c.problem;
        // A truncated file holds what the data file holds of it.
        EXPECT_EQ(end.length, c.structure == Structure::truncated
                                  ? std::optional<std::uint64_t>(c.data.size())
                                  : std::nullopt);
        EXPECT_EQ(end.problem, c.problem);
    }
}

std::string png_chunk(const std::string& type, const std::string& data) {
    // A PNG chunk: big-endian data length, type, data, and a CRC over type and data only.
    return big(data.size(), 4) + type + data + big(png_crc32(bytes_of(type + data)), 4);
}

// Signature 8 bytes, then IHDR of 12 + 13 = 25 bytes, so IDAT begins at 33.
const std::string kPng = "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", std::string(13, '\1')) +
                         png_chunk("IDAT", std::string(3000, 'x')) + png_chunk("IEND", "");

TEST(WalkPng, WalksChunkByChunkThroughIend) {
    const WalkedEnd end = walk(&walk_once<png_walker>, "ab" + kPng + "filler", 2);
    EXPECT_EQ(end.length, kPng.size());
    EXPECT_EQ(end.structure, Structure::checked) << end.problem;
}

TEST(WalkPng, ABadCrcOrATruncatedFileEndsTheWalkWithItsProblem) {
    std::string bad = kPng;
    // Byte 40 is the last letter of the IDAT type. The flip keeps it a letter, so the CRC check is
    // what fails.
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
        const WalkedEnd end = walk(&walk_once<png_walker>, c.data);
        // The data file cuts the file short: it holds what there is of it.
        const bool truncated = c.problem.starts_with("the data file ends");
        EXPECT_EQ(end.structure, truncated ? Structure::truncated : Structure::broken);
        EXPECT_EQ(end.length,
                  truncated ? std::optional<std::uint64_t>(c.data.size()) : std::nullopt);
        EXPECT_EQ(end.problem, c.problem);
    }
}

TEST(FormatBeginnings, KeepOnlyWhereAFileOfTheKindCanBegin) {
    const std::string ogg = ogg_page(2, 1, 0, "x");
    // Both Ogg pages have equal sizes (one-byte bodies), so the PNG signature sits at 12 + 2 ×
    // ogg.size().
    const std::string data = "RIFF....FORM" + ogg + ogg_page(0, 1, 1, "y") + "\x89PNG\r\n\x1a\n";
    MemorySource source(bytes_of(data));
    EXPECT_TRUE(riff_begins(source, 0));
    EXPECT_FALSE(riff_begins(source, 1));
    EXPECT_TRUE(form_begins(source, 8));
    EXPECT_TRUE(ogg_stream_begins(source, 12));
    // The second page lacks the flag that begins a stream.
    EXPECT_FALSE(ogg_stream_begins(source, 12 + ogg.size()));
    EXPECT_TRUE(png_begins(source, 12 + 2 * ogg.size()));
    EXPECT_FALSE(png_begins(source, 13 + 2 * ogg.size()));
}

// Headers nested in one another, each list running along the same chain of
// chunks: each header's "JUNK" chunk of 12 bytes holds the next header. The
// i-th header's file ends `shrink` × i bytes before the end (where a chunk
// ends there; at its list's first chunk where that comes first).
std::string nested_riffs(std::size_t count, std::uint64_t shrink, const char* id = "RIFF") {
    // Each header takes 20 bytes. Its 12-byte JUNK body covers the next header's id, size and form
    // type, so the next chunk is the next header's JUNK. The last JUNK covers the 12 trailing
    // zeros.
    const std::uint64_t total = 20 * count + 12;
    // RIFX sizes are big-endian.
    const bool big_endian = id[3] == 'X';
    const auto size_bytes = [&](std::uint64_t value) {
        return big_endian ? big(value, 4) : little(value, 4);
    };
    std::string data;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t start = 20 * i;
        // With shrink 0, every header runs to `total`. A larger shrink moves the end back but
        // never below the header's own 12 bytes. For example, count 3 and shrink 20 give total 72
        // and ends 72, 52 and 52.
        const std::uint64_t end = std::max(total - std::min(total, shrink * i), start + 12);
        data += id + size_bytes(end - start - 8) + "WAVE" + "JUNK" + size_bytes(12);
    }
    return data + std::string(12, '\0');
}

TEST(SharedWalks, RiffListsAlongOneChainAreWalkedOnce) {
    constexpr std::size_t kHeaders = 3000;
    for (const std::uint64_t shrink : {0, 20, 60}) {
        SCOPED_TRACE(shrink);
        const std::uint64_t views = expect_shared_walks_agree(
            &riff_walker, &walk_once<riff_walker>, &riff_begins, nested_riffs(kHeaders, shrink));
        // The bound of 12 views per header keeps the shared walks close to one pass, where walking
        // each start alone would be quadratic.
        EXPECT_LE(views, 12 * kHeaders);
    }
    expect_shared_walks_agree(&riff_walker, &walk_once<riff_walker>, &riff_begins,
                              nested_riffs(300, 20, "RIFX"));
}

TEST(SharedWalks, RiffWalksAgreeWithWalksAloneWhereverChainsMeetOrPart) {
    std::string mixed;
    for (const RiffCase& c : riff_cases()) {
        mixed += c.data;
    }
    // A bare RIFF of size 4 separates two nested runs with different shrinks.
    mixed += nested_riffs(50, 40) + "RIFF" + little(4, 4) + "WAVE" + nested_riffs(20, 0);
    expect_shared_walks_agree(&riff_walker, &walk_once<riff_walker>, &riff_begins, mixed);
    // Random headers and chunks: lists that start inside others' chunks,
    // sizes past the end, odd sizes with and without their pads.
    std::mt19937 random(17);
    std::string noise;
    while (noise.size() < 20000) {
        const auto roll = random() % 10;
        const std::uint32_t size = random() % 64;
        // 30% headers with sizes that may run past the data, 10% zero runs (chunk ids of zero),
        // and 60% JUNK chunks whose odd sizes come without pads.
        noise += roll < 3   ? "RIFF" + little(size + random() % 400, 4) + "WAVE"
                 : roll < 4 ? std::string(static_cast<std::size_t>(size), '\0')
                            : "JUNK" + little(size, 4) + std::string(size, 'j');
    }
    expect_shared_walks_agree(&riff_walker, &walk_once<riff_walker>, &riff_begins, noise);
}

// One chain of chunks longer than a chain keeps marks for, with headers
// hidden in it whose files end at every kind of place: walks that look behind
// the chain's front find the chunks again from fewer marks.
TEST(SharedWalks, RiffChainsBeyondTheirMarksStillAgree) {
    std::string chain;
    std::mt19937 random(23);
    std::vector<std::uint64_t> headers;
    for (int i = 0; i < 300'000; ++i) {
        // Every 6000 chunks, one 12-byte JUNK chunk holds a RIFF header, whose offset
        // (chain.size() + 8) is recorded.
        if (i % 6000 == 3000) {
            headers.push_back(chain.size() + 8);
            chain += "JUNK" + little(12, 4) + "RIFF" + little(0, 4) + "WAVE";
        } else {
            chain += "JUNK" + little(0, 4);
        }
    }
    for (const std::uint64_t at : headers) {
        // Ends on a chunk, one byte past one, or between two.
        const std::uint64_t end = at + 12 + 8 * (random() % ((chain.size() - at) / 8 - 2)) +
                                  (random() % 3 == 0 ? random() % 8 : 0);
        // Writes the header's size as end - at - 8.
        chain.replace(at + 4, 4, little(end - at - 8, 4));
    }
    expect_shared_walks_agree(&riff_walker, &walk_once<riff_walker>, &riff_begins, chain);
}

// Pages that each begin a stream, none ended: each is read once for the walks
// of all, which find more streams than a group may hold until the last 64.
TEST(SharedWalks, UnendedOggStreamsAreWalkedInOnePass) {
    // Each page begins its own serial and none ends, so every start reaches the data's end.
    constexpr std::uint32_t kPages = 1500;
    std::string pages;
    for (std::uint32_t i = 0; i < kPages; ++i) {
        pages += ogg_page(2, i, 0, "never ends");
    }
    const std::uint64_t views =
        expect_shared_walks_agree(&ogg_walker, &walk_once<ogg_walker>, &ogg_stream_begins, pages);
    // Bounds the views at 12 per page.
    EXPECT_LE(views, 12 * kPages);
}

TEST(SharedWalks, OggWalksAgreeWithWalksAloneAcrossStreamsChainsAndBreaks) {
    std::string bad_crc = ogg_page(0, 5, 3, "bad");
    bad_crc[30] ^= 1;
    const std::string hidden = ogg_page(2, 40, 0, "hidden") + ogg_page(4, 40, 1, "hidden ends");
    // Mixes interleaved streams, a one-page stream, a serial begun again, a page whose body holds
    // a whole stream, a page with a bad CRC, junk between streams and a stream never ended.
    const std::string data =
        ogg_page(2, 1, 0, "a") + ogg_page(2, 2, 0, "b") + ogg_page(0, 1, 1, "a") +
        ogg_page(6, 3, 0, "one page") + ogg_page(4, 2, 1, "b ends") + ogg_page(2, 1, 0, "a again") +
        ogg_page(4, 1, 2, "a ends") + ogg_page(2, 4, 0, hidden) + ogg_page(2, 5, 0, "c") +
        ogg_page(4, 4, 1, "d ends") + bad_crc + ogg_page(4, 5, 4, "c ends") + "junk" +
        ogg_page(2, 6, 0, "e") + ogg_page(4, 6, 1, "e ends") + ogg_page(2, 7, 0, "f");
    expect_shared_walks_agree(&ogg_walker, &walk_once<ogg_walker>, &ogg_stream_begins, data);
}

// Four bytes that, between `prefix` and `suffix`, give the PNG CRC `target`.
// The CRC of them is affine in their 32 bits: solve over GF(2).
std::string forged_crc_bytes(const std::string& prefix, const std::string& suffix,
                             std::uint32_t target) {
    // CRC of the data with `word` as the four bytes in the middle.
    const auto crc_with = [&](std::uint32_t word) {
        return png_crc32(bytes_of(prefix + little(word, 4) + suffix));
    };
    // CRC with a zero word. XORing it out leaves a part that is linear in the word's bits.
    const std::uint32_t base = crc_with(0);
    // basis[b]: a column with its highest bit b, and the bits of the word that make it.
    std::array<std::pair<std::uint32_t, std::uint32_t>, 32> basis{};
    // Eliminates `value` against the basis from its highest bit down. It tracks in `word` which
    // word bits were XORed in, and returns the remainder and those bits.
    const auto reduce = [&](std::uint32_t value, std::uint32_t word) {
        for (int b = 31; b >= 0 && value != 0; --b) {
            if ((value >> b & 1) != 0 && basis[b].first != 0) {
                value ^= basis[b].first;
                word ^= basis[b].second;
            }
        }
        return std::pair(value, word);
    };
    // Each unit word's column is crc_with(1 << i) ^ base. Columns that do not reduce to zero join
    // the basis at their highest set bit.
    for (int i = 0; i < 32; ++i) {
        const auto [value, word] =
            reduce(crc_with(std::uint32_t{1} << i) ^ base, std::uint32_t{1} << i);
        if (value != 0) {
            basis[31 - __builtin_clz(value)] = {value, word};
        }
    }
    // target ^ base reduces to zero when some word reaches the target. That word is the XOR of the
    // unit words taken.
    const auto [left, word] = reduce(target ^ base, 0);
    EXPECT_EQ(left, 0u);
    return little(word, 4);
}

// PNGs nested in one another, each one's first chunk ending where the next
// one's first chunk begins (its CRC forged to read as the end of the next
// signature): every walk runs along the same chain to the one IEND.
std::string nested_pngs(std::size_t count) {
    // The last four signature bytes, 0D 0A 1A 0A big-endian, are the target CRC.
    const std::string signature = "\x89PNG\r\n\x1a\n";
    std::string data;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string filler = "hidden " + std::to_string(i);
        const std::string type = "tEXt";
        // The CRC covers the type "tEXt" and the body, so the forged bytes sit between the filler
        // and the signature's first four bytes.
        const std::string forged =
            forged_crc_bytes(type + filler, signature.substr(0, 4), 0x0D0A1A0A);
        const std::string body = filler + forged + signature.substr(0, 4);
        // Only the first PNG writes the whole signature. Each later one starts with the previous
        // chunk's CRC, which completes its signature.
        data += (i == 0 ? signature : signature.substr(4)) + big(body.size(), 4) + type + body;
    }
    // The last tEXt chunk's CRC, then one IEND that ends every nested PNG.
    return data + signature.substr(4) + png_chunk("IEND", "");
}

TEST(SharedWalks, PngChunksAlongOneChainAreCheckedOnce) {
    constexpr std::size_t kPngs = 2000;
    const std::string nested = nested_pngs(kPngs);
    const std::uint64_t views =
        expect_shared_walks_agree(&png_walker, &walk_once<png_walker>, &png_begins, nested);
    // 12 views per PNG bounds the work over the one chain of chunks.
    EXPECT_LE(views, 12 * kPngs);
    EXPECT_EQ(walk(&walk_once<png_walker>, nested).structure, Structure::checked);
    std::string broken = nested_pngs(30);
    // Flips a byte 20 from the end, inside the nested chain.
    broken[broken.size() - 20] ^= 1;
    // A PNG in a chunk of another, and one in the other's IDAT ahead of its IEND.
    const std::string holding = "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", std::string(13, '\1')) +
                                png_chunk("tEXt", kPng) + png_chunk("IDAT", "x" + kPng) +
                                png_chunk("IEND", "");
    expect_shared_walks_agree(&png_walker, &walk_once<png_walker>, &png_begins,
                              kPng + "ab" + holding + kPng + broken + kPng.substr(0, 50) + kPng);
}

// Data files on disk: holes are not read, and a read that fails is the
// walk's only where the walk needs the bytes.
class WalksOverFiles : public ::testing::Test {
  protected:
    // Opens a file in the test's scratch directory, accepting regular files only.
    FileDescriptor open(const std::string& name) const {
        return FileDescriptor::open_for_reading(scratch_.path(name), AcceptedFiles::regular_files);
    }

    const test_files::ScratchDirectory scratch_;
};

TEST_F(WalksOverFiles, AnRf64OverATebibyteHoleBreaksWhereTheHoleBegins) {
    constexpr std::uint64_t kSize = std::uint64_t{1} << 40;
    // The ds64 gives a RIFF size of kSize - 8, so the length is 1 TiB. The data size is kSize -
    // 80. The header ends at 48, where the hole's zeros begin.
    const std::string header = "RF64" + little(0xFFFFFFFF, 4) + "WAVEds64" + little(28, 4) +
                               little(kSize - 8, 8) + little(kSize - 80, 8) + little(0, 8) +
                               little(0, 4);
    // Skips rather than fails where a 1 TiB sparse file cannot be written.
    if (!test_files::try_write_sparse_file(scratch_.path("rf64.bin"), kSize, {{0, header}})) {
        GTEST_SKIP() << "the file system here cannot hold a sparse file of 1 TiB";
    }
    test_support::FaultySystemCalls calls;
    calls.reads_fail_at = std::uint64_t{1} << 20;  // in the hole: a walk that reads it fails
    const ReplacedSystemCalls replaced(calls);
    const FileDescriptor file = open("rf64.bin");
    FileSource source(file);
    EXPECT_TRUE(riff_begins(source, 0));
    const WalkedEnd end = walk_once<riff_walker>(source, 0);
    EXPECT_EQ(end.length, kSize);
    EXPECT_EQ(end.structure, Structure::broken);
    EXPECT_EQ(end.problem, "its chunk list breaks at 48, where a chunk's id is four zero bytes");
    // At most one 4096-byte page is read, so the walk does not read through the hole.
    EXPECT_LE(calls.read_by_pread, 4096u);
}

TEST_F(WalksOverFiles, APngChunkOverAHoleIsCheckedWithoutReadingIt) {
    constexpr std::uint64_t kHole = std::uint64_t{64} << 20;
    const std::string zeros(kHole, '\0');
    const std::string head =
        "\x89PNG\r\n\x1a\n" + png_chunk("IHDR", std::string(13, '\1')) + big(kHole, 4) + "IDAT";
    const std::string tail =
        big(png_crc32(bytes_of(zeros), png_crc32(bytes_of("IDAT"))), 4) + png_chunk("IEND", "");
    const std::uint64_t size = head.size() + kHole + tail.size();
    const std::string path = scratch_.path("sparse.png");
    test_files::write_sparse_file(path, size, {{0, head}, {head.size() + kHole, tail}});
    // Skips where at least half the hole was allocated, as such a file keeps no hole.
    if (test_files::allocated_bytes(path) >= kHole / 2) {
        GTEST_SKIP() << "the file system here keeps no holes";
    }
    test_support::FaultySystemCalls calls;
    // Reads in the middle of the hole fail, so a walk that reads the zeros fails.
    calls.reads_fail_at = head.size() + kHole / 2;
    const ReplacedSystemCalls replaced(calls);
    const FileDescriptor file = open("sparse.png");
    FileSource source(file);
    // When the first data after 4096 is reported at 4096 itself, no hole is reported, and the test
    // skips.
    if (source.next_data(4096).begin == 4096) {
        GTEST_SKIP() << "the file system here does not tell where its holes are";
    }
    const WalkedEnd end = walk_once<png_walker>(source, 0);
    EXPECT_EQ(end.length, size);
    EXPECT_EQ(end.structure, Structure::checked) << end.problem;
    // At most four pages are read, with the IDAT's CRC taken without reading its zeros.
    EXPECT_LE(calls.read_by_pread, 4u * 4096);
}

TEST_F(WalksOverFiles, AReadFailingPastWhatAWalkNeedsIsNotTheWalks) {
    const std::string riff = "RIFF" + little(28, 4) + kChunks + '\0';
    const std::string ogg = ogg_page(2, 7, 0, "head") + ogg_page(4, 7, 1, "last");
    // The files lie past 100000 bytes of filler. 20000 'y' bytes follow them, so reads can fail
    // beyond what the walks need.
    const std::string data = std::string(100'000, 'x') + riff + ogg + kPng;
    test_files::write_file(scratch_.path("data.bin"), data + std::string(20'000, 'y'));
    const std::uint64_t at_ogg = 100'000 + riff.size();
    const std::uint64_t at_png = at_ogg + ogg.size();
    test_support::FaultySystemCalls calls;
    // One page past the last file.
    calls.reads_fail_at = data.size() + 4096;  // a page after the last file
    const ReplacedSystemCalls replaced(calls);
    const FileDescriptor file = open("data.bin");
    FileSource source(file);
    EXPECT_TRUE(riff_begins(source, 100'000));
    EXPECT_EQ(walk_once<riff_walker>(source, 100'000).length, riff.size());
    EXPECT_EQ(walk_once<ogg_walker>(source, at_ogg).length, ogg.size());
    EXPECT_EQ(walk_once<png_walker>(source, at_png).length, kPng.size());
}

TEST_F(WalksOverFiles, AReadFailingWhereAWalkNeedsTheBytesNamesTheirPage) {
    // The data chunk runs 12 to 8020, so the LIST chunk's header is the next thing the walk reads.
    const std::string riff = "RIFF" + little(9000, 4) + "WAVEdata" + little(8000, 4) +
                             std::string(8000, 'd') + "LIST" + little(980, 4);
    test_files::write_file(scratch_.path("data.bin"), riff + std::string(2000, 'l'));
    test_support::FaultySystemCalls calls;
    calls.reads_fail_at = 8020;  // in the header of the LIST chunk, at 8020
    const ReplacedSystemCalls replaced(calls);
    const FileDescriptor file = open("data.bin");
    FileSource source(file);
    // The walk must throw. Reaching FAIL means it returned without reading the failing bytes.
    try {
        walk_once<riff_walker>(source, 0);
        FAIL() << "the walk read past the bad byte";
    } catch (const ReadError& failure) {
        // The error names offset 4096, the start of the page holding 8020, not 8020 itself.
        EXPECT_EQ(failure.offset(), 4096u);
        EXPECT_EQ(std::string(failure.what()), "Cannot read '" + scratch_.path("data.bin") +
                                                   "' at offset 4096: " + system_reason(EIO));
    }
}

}  // namespace
}  // namespace carving
