// The JPEG, GIF, BMP and TIFF walks, over images made by real programs
// (images/make_images.sh says how) and over bytes made to show one rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "byte_fields.h"
#include "carving/carve/formats/format_walks.h"
#include "seeded_bytes.h"
#include "shared_walks.h"
#include "test_files.h"
#include "walk_once.h"

namespace carving {
namespace {

using test_files::big;
using test_files::bytes_of;
using test_files::little;
using test_support::expect_shared_walks_agree;
using test_support::walk_once;

using Walker = std::unique_ptr<FormatWalker> (*)(ByteSource&);
using Begins = bool (*)(ByteSource&, std::uint64_t);

std::string image(const std::string& name) {
    return test_files::read_file(std::filesystem::path(NAREZNIK_IMAGE_FIXTURES) / name);
}

// The first argument is a count of bytes, as the walk at 777 in the first test relies on, and the
// second seeds them, so each test's filler is the same on every run.
const auto filler = test_support::seeded_bytes;

// One fixture image and the format functions that must recognise and walk it.
struct ImageCase {
    const char* file;
    Walker walker;
    Begins begins;
    // A byte whose change the walk must notice: a segment length, a block
    // introducer, a size field, an IFD offset.
    std::size_t corrupted;
    // Whether a walk can tell the file from one cut short by what follows.
    bool tells_truncation = true;
};

// Googletest prints a parameter through this, so a failing case is named by its file rather than
// by raw bytes.
void PrintTo(const ImageCase& image_case, std::ostream* out) {
    *out << image_case.file;
}

// The BMP cases clear tells_truncation, since a BMP's size field alone gives its length.
const ImageCase kImages[] = {
    {"baseline.jpg", jpeg_walker, jpeg_begins, 4},
    {"progressive.jpg", jpeg_walker, jpeg_begins, 4},
    {"restart.jpg", jpeg_walker, jpeg_begins, 4},
    {"exif.jpg", jpeg_walker, jpeg_begins, 4},
    {"gif87a.gif", gif_walker, gif_begins, 61},
    {"gif89a.gif", gif_walker, gif_begins, 61},
    {"animated.gif", gif_walker, gif_begins, 19},
    {"rgb24.bmp", bmp_walker, bmp_begins, 2, false},
    {"palette8.bmp", bmp_walker, bmp_begins, 2, false},
    {"rle8.bmp", bmp_walker, bmp_begins, 2, false},
    {"v5.bmp", bmp_walker, bmp_begins, 2, false},
    {"little.tif", tiff_walker, tiff_begins, 7},
    {"big.tif", tiff_walker, tiff_begins, 4},
    {"tiled.tif", tiff_walker, tiff_begins, 7},
    {"pages.tif", tiff_walker, tiff_begins, 4},
};

// Each parameter reads its fixture once per test into file_, and every walk runs over a fresh
// MemorySource of the bytes it builds.
class ImageWalks : public ::testing::TestWithParam<ImageCase> {
  protected:
    // begins must accept the start before the walker runs, so a walk is only tested where carve
    // would start one.
    WalkedEnd walk_at(const std::string& data, std::uint64_t start) const {
        MemorySource source(bytes_of(data));
        EXPECT_TRUE(GetParam().begins(source, start)) << "at " << start;
        return GetParam().walker(source)->walk(start);
    }

    const std::string file_ = image(GetParam().file);
};

// The file sits between 777 and 900 seeded bytes, so the walk must stop at the file's last byte
// and not run on into noise.
TEST_P(ImageWalks, EndExactlyWhereTheFileEndsInRandomBytes) {
    const std::string data = filler(777, 1) + file_ + filler(900, 2);
    const WalkedEnd end = walk_at(data, 777);
    EXPECT_EQ(end.length, file_.size());
    EXPECT_EQ(end.structure, Structure::checked) << end.problem;
    MemorySource source(bytes_of(data));
    // One byte into the file, the signature no longer lines up, so begins must refuse.
    EXPECT_FALSE(GetParam().begins(source, 778));
}

// A single walker is reused for three walks at 0, n and 2n, where n is the file's size, so any
// state left from one walk must not shift the next one's end.
TEST_P(ImageWalks, OneWalkerEndsEachOfTheSameFilesBackToBack) {
    const std::string data = file_ + file_ + file_;
    MemorySource source(bytes_of(data));
    const std::unique_ptr<FormatWalker> walker = GetParam().walker(source);
    for (std::uint64_t at = 0; at < data.size(); at += file_.size()) {
        const WalkedEnd end = walker->walk(at);
        EXPECT_EQ(end.length, file_.size()) << "at " << at;
        EXPECT_EQ(end.structure, Structure::checked) << "at " << at << ": " << end.problem;
    }
}

// Whether carve keeps the walk's end: a length within the data, checked.
bool kept(const WalkedEnd& end, std::uint64_t available) {
    // An absent length, a length past the data or a broken structure each make carve drop the
    // walk.
    return end.length && *end.length <= available && end.structure == Structure::checked;
}

// A BMP's size field and a TIFF whose IFDs come first say the length alone:
// a walk of them takes that length, the next file's bytes with it.
TEST_P(ImageWalks, AFileCutShortByTheNextOneIsNotKeptWhereItsStructureTells) {
    // The following file is always a different image, so a JPEG is never cut short by a copy of
    // itself.
    const std::string next =
        image(GetParam().file == std::string("baseline.jpg") ? "exif.jpg" : "baseline.jpg");
    // The first half of the file, then a whole other image, then 300 seeded bytes.
    const std::string data = file_.substr(0, file_.size() / 2) + next + filler(300, 3);
    const WalkedEnd end = walk_at(data, 0);
    if (!GetParam().tells_truncation) {
        // Where the data file ends first, what it holds.
        EXPECT_EQ(end.length, std::min<std::uint64_t>(file_.size(), data.size()));
        return;
    }
    // For formats that can tell, the half file must be refused and the reason given.
    EXPECT_FALSE(kept(end, data.size()))
        << "length " << end.length.value_or(0) << ": " << end.problem;
    EXPECT_NE(end.problem, "");
}

TEST_P(ImageWalks, OneCorruptedByteIsNoticed) {
    std::string data = file_ + filler(1000, 4);
    // XOR with 0x40 flips a single bit of the byte the case names.
    data[GetParam().corrupted] ^= 0x40;
    const WalkedEnd end = walk_at(data, 0);
    EXPECT_FALSE(kept(end, data.size())) << "length " << end.length.value_or(0);
    EXPECT_EQ(end.structure, Structure::broken);
    EXPECT_NE(end.problem, "");
}

// Googletest names may hold only letters, digits and underscores, so the dot is replaced, e.g.
// "baseline.jpg" becomes "baseline_jpg".
INSTANTIATE_TEST_SUITE_P(Fixtures, ImageWalks, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<ImageCase>& param) {
                             std::string name = param.param.file;
                             name[name.find('.')] = '_';
                             return name;
                         });

// A walk from 0 over `data` and `tail` after it: the length, and the problem
// where it breaks (checked where there is none). A checked case of no
// length ends with its data.
struct EndCase {
    // Shown with a failing expectation to tell the cases apart.
    const char* name;
    std::string data;
    std::optional<std::uint64_t> length;
    std::string problem;
};

// Each case is walked from 0 with `tail` after it, so a walk that reads past its own data shows up
// as a wrong length.
void expect_ends(WalkedEnd (*walk)(ByteSource&, std::uint64_t), const std::vector<EndCase>& cases,
                 const std::string& tail) {
    for (const EndCase& c : cases) {
        const std::string data = c.data + tail;
        MemorySource source(bytes_of(data));
        const WalkedEnd end = walk(source, 0);
        const bool checked = c.problem.empty();
        // A checked case with no length must end exactly at its data; e.g. jpeg("x") is 36 bytes,
        // so its walk must give 36 even with " after" following.
        EXPECT_EQ(end.length, checked && !c.length ? c.data.size() : c.length) << c.name;
        EXPECT_EQ(end.problem, c.problem) << c.name;
        EXPECT_EQ(end.structure, checked ? Structure::checked : Structure::broken) << c.name;
    }
}

// A JPEG of the segments given, one scan of `entropy` after them, and EOI.
std::string segment(unsigned code, const std::string& body) {
    // The two-byte length counts itself but not the marker, so segment(0xE0, "JFIF") is FF E0, a
    // length of 6, then the four letters: 8 bytes in all.
    return std::string{'\xFF', static_cast<char>(code)} + big(body.size() + 2, 2) + body;
}

const std::string kFrame = segment(0xC0, std::string("\x08\0\x10\0\x10\x01\x01\x11\0", 9));
const std::string kScan = segment(0xDA, std::string("\x01\x01\0\0\x3F\0", 6));
const std::string kEoi = "\xFF\xD9";

// Offsets follow from the sizes: SOI at 0, the JFIF segment at 2, `before` at 10, then the frame
// (13 bytes) and scan (10 bytes), so with no `before` the entropy-coded data starts at 33.
std::string jpeg(const std::string& entropy, const std::string& before = {}) {
    return "\xFF\xD8" + segment(0xE0, "JFIF") + before + kFrame + kScan + entropy + kEoi;
}

TEST(WalkJpeg, ReadsEntropyCodedDataThroughItsOwnMarkersOnly) {
    // A DHT segment whose last two bytes agree with its counts; the later case changes one count
    // so they no longer do.
    const std::string huffman = segment(0xC4, '\0' + std::string(15, '\0') + '\x02' + "ab");
    expect_ends(&walk_once<jpeg_walker>,
                {
                    {"stuffed FF 00 and restart markers",
                     jpeg(std::string("ab\xFF\0cd\xFF\xD0"
                                      "ef\xFF\xD7\xFF\0",
                                      14)),
                     {},
                     ""},
                    {"fill bytes before EOI", jpeg("data\xFF\xFF\xFF"), {}, ""},
                    {"fill bytes before a marker and a second scan",
                     jpeg("scan one\xFF\xFF" + huffman.substr(1) + kScan + "scan two", huffman),
                     {},
                     ""},
                    {"an EOI inside a segment is not the end",
                     jpeg("x", segment(0xE1, "Exif\xFF\xD8\xFF\xD9")),
                     {},
                     ""},
                    {"a TEM marker between segments", jpeg("x", "\xFF\x01"), {}, ""},
                    {"SOI in entropy-coded data",
                     jpeg("ab\xFF\xD8"
                          "cd"),
                     {},
                     "the marker FF D8 at 35 does not belong there"},
                    {"a DHT that does not add up",
                     jpeg("x", segment(0xC4, '\0' + std::string(15, '\0') + '\x03' + "ab")),
                     {},
                     "the segment FF C4 at 10 does not agree with its length"},
                    {"a frame header of two components in the size of one",
                     "\xFF\xD8" + segment(0xC0, std::string("\x08\0\x10\0\x10\x02\x01\x11\0", 9)) +
                         kScan + kEoi,
                     {},
                     "the segment FF C0 at 2 does not agree with its length"},
                    {"no frame header", "\xFF\xD8" + segment(0xFE, "hi") + kScan + "x" + kEoi, 21,
                     "it has no frame header or no scan before its EOI at 19"},
                    {"no marker after a segment",
                     "\xFF\xD8" + segment(0xE0, "JFIF") + "JFIF",
                     {},
                     "no JPEG marker at 10"},
                    {"the data file ends in the entropy-coded data",
                     jpeg("x").substr(0, 34),
                     {},
                     "the data file ends inside the entropy-coded data after the scan at 23"},
                },
                " after");
}

// The search for the marker after a scan looks through views of the source;
// an FF at a view's last byte is read with the byte after it.
TEST(WalkJpeg, AMarkerByteAtTheEndOfAViewIsReadWithTheNext) {
    // jpeg("") without its EOI: 33 bytes ending just before the entropy-coded data.
    const std::string head = jpeg("").substr(0, jpeg("").size() - 2);
    for (const std::string& across :
         {std::string("\xFF\0", 2), std::string("\xFF\xD3"), std::string("\xFF\xFF\xFF\0", 4)}) {
        // The pattern is placed so its FF lands at entropy offset kMostViewed − 1, with the rest
        // after it.
        std::string entropy(ByteSource::kMostViewed + 10, 'e');
        entropy.replace(ByteSource::kMostViewed - 1, across.size(), across);
        const std::string file = head + entropy + kEoi;
        // A second EOI after the file checks that the walk takes the file's own EOI and not a
        // later one.
        const std::string data = file + "\xFF\xD9";
        MemorySource source(bytes_of(data));
        const WalkedEnd end = walk_once<jpeg_walker>(source, 0);
        EXPECT_EQ(end.length, file.size());
        EXPECT_EQ(end.structure, Structure::checked) << end.problem;
    }
    // Fill bytes across the view's end, then EOI.
    std::string entropy(ByteSource::kMostViewed - 2, 'e');
    const std::string file = head + entropy + "\xFF\xFF\xFF\xFF" + kEoi;
    const std::string data = file + "tail";
    MemorySource source(bytes_of(data));
    EXPECT_EQ(walk_once<jpeg_walker>(source, 0).length, file.size());
}

// JPEGs nested in one another's comments, each comment ending where the
// next JPEG's first marker begins: all run along one chain to one scan.
TEST(WalkJpeg, JpegsAlongOneChainShareOneSearchOfTheirScan) {
    // Each comment body ends in FF D8 and the next segment begins with FF FE, so every such pair
    // reads as the start of another JPEG.
    std::string nested = "\xFF\xD8";
    for (int i = 0; i < 2000; ++i) {
        nested += segment(0xFE, "hidden JPEG\xFF\xD8");
    }
    nested += kFrame + kScan + std::string(100'000, 'e') + kEoi;
    // The count it returns must stay within 12 per nested JPEG, so the 2000 starts cannot each
    // search the 100,000-byte scan on their own.
    const std::uint64_t views =
        expect_shared_walks_agree(&jpeg_walker, &walk_once<jpeg_walker>, &jpeg_begins, nested);
    EXPECT_LE(views, 12 * 2000);
    // A false JPEG start inside entropy data, part of the chain, and whole images, all in one
    // buffer that shared and single walks must agree on.
    const std::string mixed = jpeg(
                                  "ab\xFF\xD8\xFF\xE0"
                                  "cd") +
                              nested.substr(0, 500) + jpeg("x") + image("exif.jpg") +
                              image("progressive.jpg");
    expect_shared_walks_agree(&jpeg_walker, &walk_once<jpeg_walker>, &jpeg_begins, mixed);
}

TEST(WalkGif, WalksBlocksThroughTheTrailer) {
    // 6 signature bytes, width and height of 2 bytes each, 3 more header bytes and a 6-byte colour
    // table: 19 bytes, so blocks start at 19.
    const std::string screen = "GIF89a" + little(2, 2) + little(2, 2) + std::string("\x80\0\0", 3) +
                               std::string(6, 'c');  // a table of two colours
    // An image descriptor of 15 bytes, from 19 to 34; a 7-byte comment and the ";" trailer then
    // bring the first case to 42.
    const std::string image_block =
        "\x2C" + std::string(8, '\0') + std::string("\0\x02\x02xy\0", 6);
    expect_ends(&walk_once<gif_walker>,
                {
                    {"an image and a comment",
                     screen + image_block +
                         "\x21\xFE\x03"
                         "abc" +
                         '\0' + ";",
                     42, ""},
                    {"a graphic control block of the wrong size",
                     screen +
                         "\x21\xF9\x05"
                         "abcde" +
                         '\0' + ";",
                     {},
                     "the extension at 19 has a block of 5 bytes where its label wants 4"},
                    {"no image", screen + ";", 20, "it has no image before its trailer at 19"},
                    {"an LZW code size of 12",
                     screen + image_block.substr(0, 10) + "\x0C\x01x" + '\0' + ";",
                     {},
                     "the image at 19 has an LZW code size of 12"},
                    {"no block", screen + image_block + "?", {}, "no GIF block at 34"},
                    {"the data file ends in sub-blocks",
                     screen + image_block.substr(0, 13),
                     {},
                     "the data file ends inside the block at 19"},
                },
                "");
}

// A BMP's two headers: a 40-byte info header of 3 × 2 pixels of `bits`.
std::string bmp(std::uint64_t size, std::uint64_t bits, std::uint64_t compression = 0,
                std::uint64_t image_size = 0, std::int64_t height = 2) {
    // 14 file-header bytes and the 40-byte info header make 54, the pixel offset written here.
    return "BM" + little(size, 4) + little(0, 4) + little(54, 4) + little(40, 4) + little(3, 4) +
           little(static_cast<std::uint64_t>(height), 4) + little(1, 2) + little(bits, 2) +
           little(compression, 4) + little(image_size, 4) + std::string(16, '\0');
}

TEST(WalkBmp, TakesTheSizeFieldWhereThePixelDataAgrees) {
    // BMP cases carry their own structure, since a walk here can give a length and still be
    // broken.
    const struct {
        const char* name;
        std::string data;
        std::optional<std::uint64_t> length;
        Structure structure;
    } cases[] = {
        // Rows of 9 bytes padded to 12.
        {"24 bits", bmp(78, 24), 78, Structure::checked},
        {"24 bits, stored top row first", bmp(78, 24, 0, 0, -2), 78, Structure::checked},
        {"a size field of 0", bmp(0, 24), 78, Structure::checked},
        {"a size field past the pixels", bmp(80, 24), 80, Structure::broken},
        {"a size field short of the pixels", bmp(60, 24), 60, Structure::broken},
        {"1 bit: rows of 4 bytes", bmp(62, 1), 62, Structure::checked},
        {"RLE8 of a stated size", bmp(64, 8, 1, 10), 64, Structure::checked},
        {"RLE8 whose size field disagrees", bmp(65, 8, 1, 10), 65, Structure::broken},
        {"RLE8 of no stated size", bmp(90, 8, 1), 90, Structure::checked},
        {"no width",
         "BM" + little(54, 4) + little(0, 4) + little(54, 4) + little(40, 4) +
             std::string(36, '\0'),
         {},
         Structure::broken},
        {"pixels inside the headers",
         "BM" + bmp(78, 24).substr(2, 8) + little(20, 4) + bmp(78, 24).substr(14),
         {},
         Structure::broken},
    };
    // Pixels end at 54 + 2 rows × 12 = 78; a size field of 0 takes that 78, while 60 or 80 are
    // kept as stated but marked broken.
    for (const auto& c : cases) {
        const std::string data = c.data + std::string(100, 'p');
        MemorySource source(bytes_of(data));
        const WalkedEnd end = walk_once<bmp_walker>(source, 0);
        EXPECT_EQ(end.length, c.length) << c.name;
        EXPECT_EQ(end.structure, c.structure) << c.name << ": " << end.problem;
    }
}

// A little-endian TIFF header and, at 8, an IFD of the entries given.
std::string ifd(const std::vector<std::string>& entries, std::uint64_t next = 0) {
    // A two-byte entry count, the entries, then the four-byte offset of the next IFD, where 0 ends
    // the chain.
    std::string bytes = little(entries.size(), 2);
    for (const std::string& entry : entries) {
        bytes += entry;
    }
    return bytes + little(next, 4);
}

// Tag, type, count and value in 12 bytes.
std::string entry(std::uint64_t tag, std::uint64_t type, std::uint64_t count, std::uint64_t value) {
    return little(tag, 2) + little(type, 2) + little(count, 4) + little(value, 4);
}

TEST(WalkTiff, EndsAtTheFarthestByteAnythingReaches) {
    // The byte-order mark, then the first IFD's offset, 8.
    const std::string header = std::string("II*\0", 4) + little(8, 4);
    // One IFD of 2 + 3 × 12 + 4 bytes: 8 to 50.
    const auto one = [&](std::uint64_t strip_at, std::uint64_t strip_bytes, std::uint64_t next = 0,
                         std::string extra = {}) {
        // The IFD itself ends at 50, so one(50, 30) reaches 80, while one(8, 30) lies wholly
        // before 50 and the IFD's end wins.
        return header +
               ifd({entry(256, 3, 1, 1), entry(273, 4, 1, strip_at), entry(279, 4, 1, strip_bytes)},
                   next) +
               extra;
    };
    // Two strips whose offsets and byte counts lie at 60 and 68, and a string
    // of 9 bytes at 76.
    const std::string two_strips =
        header + ifd({entry(270, 2, 9, 76), entry(273, 4, 2, 60), entry(279, 4, 2, 68)}) +
        "0123456789" + little(100, 4) + little(90, 4) + little(20, 4) + little(5, 4) + "a string";
    // A tail of 100 bytes follows each case; in two_strips the strip at 100 of 20 bytes reaches
    // 120, past the other strip at 90 + 5 and the string at 76, and a lone IFD of one entry ends
    // at 8 + 2 + 12 + 4 = 26.
    expect_ends(
        &walk_once<tiff_walker>,
        {
            {"a strip after the IFD", one(50, 30), 80, ""},
            {"a strip before the IFD ends", one(8, 30), 50, ""},
            {"two strips and a string", two_strips, 120, ""},
            {"a next IFD that loops back", one(50, 30, 8), 80, "the IFD at 8 overlaps another"},
            {"a next IFD past the data",
             one(50, 30, 5000),
             {},
             "the data file ends inside the IFD at 5000"},
            {"no strips", header + ifd({entry(256, 3, 1, 1)}), 26,
             "none of its IFDs holds strips, tiles or a JPEG stream"},
            {"strips without byte counts", header + ifd({entry(273, 4, 1, 30)}), 26,
             "the IFD at 8 does not give a byte count for each strip or tile"},
            {"an IFD offset into the header", std::string("II*\0", 4) + little(4, 4), 8,
             "an IFD offset of 4 points into the header"},
        },
        std::string(100, 't'));
}

}  // namespace
}  // namespace carving
