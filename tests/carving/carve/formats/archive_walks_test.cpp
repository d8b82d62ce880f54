// The walks of archives, compressed data, documents and databases, over real
// files made by the programs that write them (tests/cli/data).

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "byte_fields.h"
#include "carving/carve/formats/byte_order.h"
#include "carving/carve/formats/crc32.h"
#include "carving/carve/formats/format_walks.h"
#include "seeded_bytes.h"
#include "shared_walks.h"
#include "test_files.h"
#include "walk_once.h"

namespace carving {
namespace {

using test_files::bytes_of;
using test_files::little;
using test_support::expect_shared_walks_agree;
using test_support::walk_once;

std::string fixture(const std::string& name) {
    const std::string bytes = test_files::read_file(std::string(NAREZNIK_TEST_DATA) + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

const auto random_bytes = test_support::seeded_bytes;

// A format's walks, as the registry has them and one start at a time.
struct Kind {
    test_support::Walker walker;
    test_support::Walk alone;
    test_support::Begins begins;
};

const Kind kZip{&zip_walker, &walk_once<zip_walker>, &zip_begins};
const Kind kSevenZip{&seven_zip_walker, &walk_once<seven_zip_walker>, &seven_zip_begins};
const Kind kGzip{&gzip_walker, &walk_once<gzip_walker>, &gzip_begins};
const Kind kPdf{&pdf_walker, &walk_once<pdf_walker>, &pdf_begins};
const Kind kSqlite{&sqlite_walker, &walk_once<sqlite_walker>, &sqlite_begins};

struct Fixture {
    const char* name;
    const Kind& kind;
    // A byte the walk checks, from the end where negative.
    std::int64_t corrupt_at;
    // Whether files of it back to back are one file (gzip's members).
    bool joins = false;
    // Whether the walk tells a file cut short by the next one; an SQLite
    // database's size is its header's alone.
    bool tells_cut = true;
};

const Fixture kFixtures[] = {
    {"deflated.zip", kZip, -30},
    {"streamed.zip", kZip, 0x23f},  // the data descriptor's size
    {"zip64.zip", kZip, -40},       // the ZIP64 locator
    {"archive.7z", kSevenZip, -5},
    {"single.gz", kGzip, 300, true},
    {"members.gz", kGzip, -10, true},
    {"ghostscript.pdf", kPdf, -17},                 // in "startxref"
    {"updated.pdf", kPdf, -4},                      // in the last "%%EOF"
    {"sqlite1024.db", kSqlite, 100, false, false},  // the b-tree's type
    {"sqlite4096.db", kSqlite, 17, false, false},   // the page size
};

WalkedEnd walk_alone(const Fixture& f, const std::string& data, std::uint64_t start) {
    MemorySource source(bytes_of(data));
    return f.kind.alone(source, start);
}

TEST(ArchiveWalks, EachFileComesBackWholeWhereverItLies) {
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.name);
        const std::string file = fixture(f.name);
        const std::string other = fixture(&f == &kFixtures[0] ? "archive.7z" : "deflated.zip");
        const std::string noise = random_bytes(3000, 5);
        MemorySource alone(bytes_of(file));
        EXPECT_TRUE(f.kind.begins(alone, 0));

        const WalkedEnd embedded = walk_alone(f, noise + file + noise, noise.size());
        EXPECT_EQ(embedded.length, file.size());
        EXPECT_EQ(embedded.structure, Structure::checked) << embedded.problem;

        const std::string twice = file + file;
        EXPECT_EQ(walk_alone(f, twice, 0).length, f.joins ? twice.size() : file.size());
        const WalkedEnd second = walk_alone(f, twice, file.size());
        EXPECT_EQ(second.length, file.size());
        EXPECT_EQ(second.structure, Structure::checked) << second.problem;

        const std::string cut = file.substr(0, file.size() * 2 / 3) + other;
        const WalkedEnd short_one = walk_alone(f, cut, 0);
        if (f.tells_cut) {
            EXPECT_FALSE(short_one.length == file.size() &&
                         short_one.structure == Structure::checked);
        }
        const WalkedEnd at_end = walk_alone(f, file.substr(0, file.size() * 2 / 3), 0);
        // The header's length past the data's end, or what the data holds.
        EXPECT_TRUE(!at_end.length || *at_end.length >= file.size() ||
                    at_end.structure != Structure::checked);
        if (at_end.structure == Structure::truncated) {
            EXPECT_EQ(at_end.length, file.size() * 2 / 3);  // what the data file holds
        }

        std::string corrupt = file;
        corrupt[f.corrupt_at < 0 ? file.size() + f.corrupt_at : f.corrupt_at] ^= 0x21;
        const WalkedEnd bad = walk_alone(f, noise + corrupt + noise, noise.size());
        EXPECT_FALSE(bad.length == file.size() && bad.structure == Structure::checked);
        EXPECT_TRUE(bad.structure == Structure::checked || !bad.problem.empty());
    }
}

// Every kind's files in one data file, back to back and between noise: each
// walker's shared walks agree with walks alone, at every start its check
// lets through.
TEST(ArchiveWalks, SharedWalksAgreeWithWalksAlone) {
    std::string data;
    for (const Fixture& f : kFixtures) {
        data += fixture(f.name) + random_bytes(100, 7) + fixture(f.name);
        data += fixture(f.name).substr(0, 200);
    }
    for (const Kind* kind : {&kZip, &kSevenZip, &kGzip, &kPdf, &kSqlite}) {
        expect_shared_walks_agree(kind->walker, kind->alone, kind->begins, data);
    }
}

// A ZIP archive of stored entries, as a writer that cannot seek back makes
// it where asked: sizes in a data descriptor without its signature.
std::string stored_zip(const std::vector<std::string>& contents, bool descriptors) {
    std::string locals;
    std::string directory;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const std::string& data = contents[i];
        const std::string name = "f" + std::to_string(i);
        const std::string crc = little(png_crc32(bytes_of(data)), 4);
        const std::string sizes = little(data.size(), 4) + little(data.size(), 4);
        const std::string fields = little(20, 2) + little(descriptors ? 8 : 0, 2) + little(0, 2) +
                                   little(0, 4) + crc + sizes;
        const std::string names = little(name.size(), 2) + little(0, 2);
        directory += "PK\x01\x02" + little(20, 2) + fields + names + little(0, 6) + little(0, 4) +
                     little(locals.size(), 4) + name;
        locals += "PK\x03\x04" +
                  (descriptors ? fields.substr(0, 10) + std::string(12, '\0') : fields) + names +
                  name + data + (descriptors ? crc + sizes : "");
    }
    return locals + directory + "PK\x05\x06" + little(0, 4) + little(contents.size(), 2) +
           little(contents.size(), 2) + little(directory.size(), 4) + little(locals.size(), 4) +
           little(0, 2);
}

TEST(ZipWalk, EndsOnlyWhereTheEndRecordPointsBackToTheStart) {
    const std::string inner = stored_zip({"hidden"}, false);
    for (const bool descriptors : {false, true}) {
        SCOPED_TRACE(descriptors);
        const std::string zip = stored_zip({"one", inner, "PK\x03\x04 three"}, descriptors);
        const WalkedEnd whole = walk_alone(kFixtures[0], zip + "tail", 0);
        EXPECT_EQ(whole.length, zip.size());
        EXPECT_EQ(whole.structure, Structure::checked) << whole.problem;
        const std::uint64_t second = 30 + 2 + 3 + (descriptors ? 12 : 0);
        const WalkedEnd later = walk_alone(kFixtures[0], zip, second);
        EXPECT_FALSE(later.length);
        const std::uint64_t directory =
            read_little_endian(bytes_of(zip), zip.size() - 6, 4);  // as the end record says
        EXPECT_EQ(later.problem, "its central directory at " + std::to_string(directory) +
                                     " belongs to an archive that begins at 0");
        // The archive stored in the second entry is one of its own.
        EXPECT_EQ(walk_alone(kFixtures[0], zip, second + 32).length, inner.size());
    }
}

TEST(ZipWalk, WalksFromEachEntryOfALongArchiveShareOnePass) {
    constexpr std::size_t kEntries = 2000;
    const std::vector<std::string> contents(kEntries, "entry");
    for (const bool descriptors : {false, true}) {
        const std::uint64_t views = expect_shared_walks_agree(kZip.walker, kZip.alone, kZip.begins,
                                                              stored_zip(contents, descriptors));
        EXPECT_LE(views, 24 * kEntries);
    }
}

TEST(ArchiveWalks, EachEndsWhereItsOwnRuleSays) {
    const std::string single = fixture("single.gz");
    std::string members = fixture("members.gz");
    members[members.size() - 3] ^= 1;  // the second member's size
    const WalkedEnd first_only = walk_alone(kFixtures[4], members, 0);
    EXPECT_EQ(first_only.length, single.size());
    EXPECT_EQ(first_only.structure, Structure::checked);

    // A size limit short of the update ends the PDF at its first "%%EOF".
    const std::string original = fixture("ghostscript.pdf");
    const std::string updated = fixture("updated.pdf");
    MemorySource source(bytes_of(updated));
    const std::unique_ptr<FormatWalker> limited = pdf_walker(source);
    limited->limit_to(updated.size() - 3);
    EXPECT_EQ(limited->walk(0).length, original.size());
    EXPECT_EQ(walk_alone(kFixtures[6], original + updated, 0).length, original.size());

    // A header whose page count SQLite did not keep up to date gives no end.
    std::string stale = fixture("sqlite1024.db");
    stale[95] ^= 1;
    const WalkedEnd database = walk_alone(kFixtures[8], stale, 0);
    EXPECT_FALSE(database.length);
    EXPECT_EQ(database.problem, "its header's page count is not kept up to date");
}

}  // namespace
}  // namespace carving
