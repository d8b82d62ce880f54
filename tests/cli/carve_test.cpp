// nareznik-cli carve and find --kind, run as a script would, on containers of
// files made by real programs (tests/cli/data/make_fixtures.sh says how).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "byte_fields.h"
#include "program_run.h"
#include "scratch_directory.h"
#include "sparse_file.h"
#include "test_files.h"
#include "tsv_records.h"

namespace {

namespace fs = std::filesystem;

using test_files::Outcome;
using test_files::read_file;
using test_files::write_file;

// Reads a fixture file whole from the NAREZNIK_TEST_DATA folder, which the build names.
std::string fixture(const char* name) {
    return read_file(fs::path(NAREZNIK_TEST_DATA) / name);
}

// Bytes of no file, the same in every run.
std::string filler(std::size_t length, unsigned seed) {
    // The seed makes the bytes repeat exactly between runs, and different seeds give different
    // fillers. The % 255 + 1 keeps every byte in 1..255, so filler never holds a zero byte.
    std::mt19937 random(seed);
    std::string bytes(length, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() % 255 + 1);
    }
    return bytes;
}

// The files laid out one after another between runs of filler.
struct Container {
    // The whole data file as it grows: filler, a file, filler, and so on. carve() writes it as
    // image.bin.
    std::string bytes;
    // Each offset is where that file's first byte sits in bytes. It is the start the program must
    // report for the file.
    std::vector<std::pair<std::size_t, std::string>> files;  // offset, contents

    // The gap before each file grows by 13 bytes for every file already added, and it uses that
    // count as its seed. With the default gap the first file lands at 700 and the second at 700 +
    // first size + 713.
    void add(const std::string& contents, std::size_t gap = 700) {
        bytes += filler(gap + files.size() * 13, static_cast<unsigned>(files.size()));
        // The offset is taken after the filler is appended and before the contents, so it points
        // at the file's first byte.
        files.emplace_back(bytes.size(), contents);
        bytes += contents;
    }
};

// odd.wav as a writer that counts no pad byte and writes none leaves it: the
// RIFF size one less and the file one byte shorter.
std::string odd_wav_without_pad() {
    std::string wav = fixture("odd.wav");
    wav.pop_back();
    // Byte 4 is the lowest byte of the little-endian RIFF size that follows the 'RIFF' tag, so
    // lowering it by one matches the byte dropped from the end.
    wav[4] = static_cast<char>(wav[4] - 1);
    return wav;
}

// Each test gets its own scratch folder. The helpers build paths inside it and run the program
// with its standard output and error captured in files there.
class CarveTest : public ::testing::Test {
  protected:
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // The prefix given to carve ends in '/', so pieces are named out/<start>.<extension>. Tests
    // build expected paths by appending to this string.
    std::string out() const { return path("out") + "/"; }

    // Runs the program built as NAREZNIK_CLI with the arguments as given. Its output is captured
    // in the scratch files stdout and stderr, and the Outcome holds the exit status and both
    // texts.
    Outcome run(std::vector<std::string> arguments) const {
        return test_files::run_program(NAREZNIK_CLI, std::move(arguments), path("stdout"),
                                       path("stderr"), true);
    }

    // Carves the container written as image.bin into out/.
    Outcome carve(const Container& image, std::vector<std::string> options) const {
        // image.bin is rewritten on every call, so a test may carve several containers in turn.
        // out/ is created but not emptied, so tests that reuse it remove it first.
        write_file(dir / "image.bin", image.bytes);
        fs::create_directories(dir / "out");
        // The fixed arguments go in front, so the caller's options come after the prefix, e.g.
        // carve <dir>/image.bin --prefix <dir>/out/ --kind wav.
        options.insert(options.begin(), {"carve", path("image.bin"), "--prefix", out()});
        return run(options);
    }

    // Lists the names directly in out/, sorted as strings, so comparisons do not depend on
    // directory order. With --by-kind these are folder names. out/ must exist.
    std::vector<std::string> pieces() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "out")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // scratch is declared before dir, so it is constructed first. dir is initialised from
    // scratch.root(), which needs a built scratch.
    test_files::ScratchDirectory scratch;
    const fs::path dir = scratch.root();
};

// Asks carve for the WAV, Ogg, AIFF and PNG kinds. Several tests share it.
const std::vector<std::string> kFourKinds = {"--kind", "wav",  "--kind", "ogg",
                                             "--kind", "aiff", "--kind", "png"};

TEST_F(CarveTest, GivesEveryFileOfTheFourKindsBackByteForByte) {
    Container image;
    for (const char* name : {"sine8.wav", "sine16.aiff", "oggenc.ogg", "red.png", "float.wav",
                             "short.aiff", "sox.ogg", "gradient.png", "odd.wav"}) {
        image.add(fixture(name));
    }
    // After the nine fixtures comes odd.wav without its pad byte, and then 500 bytes of filler, so
    // the last file does not end at the data file's end.
    image.add(odd_wav_without_pad());
    image.bytes += filler(500, 99);
    const Outcome carved = carve(image, kFourKinds);
    ASSERT_EQ(carved.exit_status, 0) << carved.err;
    // A clean carve of whole files prints no warnings.
    EXPECT_EQ(carved.err, "");
    std::string expected_out;
    std::vector<std::string> expected_names;
    for (const auto& [offset, contents] : image.files) {
        // The extension is chosen by the file's first four bytes. Anything in this list that is
        // not RIFF, FORM or OggS is a PNG.
        const std::string ext = contents.starts_with("RIFF")   ? ".wav"
                                : contents.starts_with("FORM") ? ".aiff"
                                : contents.starts_with("OggS") ? ".ogg"
                                                               : ".png";
        const std::string name = std::to_string(offset) + ext;
        EXPECT_EQ(read_file(dir / "out" / name), contents) << name;
        // Standard output lists each written piece as '<path> ok!', in the order the files lie in
        // the container.
        expected_out += out() + name + " ok!\n";
        expected_names.push_back(name);
    }
    // pieces() sorts as strings, so the expected names are sorted the same way; '10000.wav' sorts
    // before '700.wav'.
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(carved.out, expected_out);
    EXPECT_EQ(pieces(), expected_names);
}

// The archives, compressed files, documents and databases of
// make_archive_fixtures.sh, each with the kind that carves it.
const std::pair<const char*, const char*> kArchiveFixtures[] = {
    {"deflated.zip", "zip"},     {"streamed.zip", "zip"}, {"zip64.zip", "zip"},
    {"archive.7z", "7z"},        {"single.gz", "gzip"},   {"members.gz", "gzip"},
    {"ghostscript.pdf", "pdf"},  {"updated.pdf", "pdf"},  {"sqlite1024.db", "sqlite"},
    {"sqlite4096.db", "sqlite"},
};

TEST_F(CarveTest, GivesEveryArchiveDocumentAndDatabaseBackByteForByte) {
    Container image;
    // Each file is added with the default gap, so the files lie in table order at rising offsets.
    for (const auto& [name, kind] : kArchiveFixtures) {
        image.add(fixture(name));
    }
    // Back to back: the next file starts where the last one ends.
    image.add(fixture("archive.7z"), 0);
    image.add(fixture("deflated.zip"), 0);
    image.bytes += filler(300, 98);
    // --format tsv gives one tab-separated record per piece, so each record can be checked column
    // by column.
    const Outcome carved = carve(image, {"--kind", "zip", "--kind", "7z", "--kind", "gzip",
                                         "--kind", "pdf", "--kind", "sqlite", "--format", "tsv"});
    ASSERT_EQ(carved.exit_status, 0) << carved.err;
    // The loop below relies on records coming in order of start. A single cursor moves forward
    // through them as the files' offsets rise.
    const auto rows = test_files::tsv_rows(carved.out);
    std::size_t row = 0;
    for (std::size_t i = 0; i < image.files.size(); ++i) {
        const auto& [offset, contents] = image.files[i];
        // Files 0 to 9 take their kind from kArchiveFixtures. File 10 is the extra archive.7z and
        // file 11 the extra deflated.zip.
        const std::string kind = i < std::size(kArchiveFixtures)    ? kArchiveFixtures[i].second
                                 : i == std::size(kArchiveFixtures) ? "7z"
                                                                    : "zip";
        const std::string start = std::to_string(offset);
        // rows[row][2] is the start column. Records whose start matches no file are passed over
        // until this file's start comes up.
        while (row < rows.size() && rows[row][2] != start) {
            ++row;  // a later ZIP entry's hit, which is no archive of its own
        }
        // If the cursor runs off the end, no record had this start, so the file was not carved.
        ASSERT_LT(row, rows.size()) << start;
        const std::string path = out() + start + "." + kind;
        // The expected record is: kind, path out/<start>.<kind>, start, end = start + size, size,
        // the kind again as end reason, 'checked' and 'ok!'.
        EXPECT_EQ(rows[row], (std::vector<std::string>{
                                 kind, path, start, std::to_string(offset + contents.size()),
                                 std::to_string(contents.size()), kind, "checked", "ok!"}));
        EXPECT_EQ(read_file(path), contents) << path;
    }
    // A gzip file's later members are part of it: one piece a gzip file.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const std::vector<std::string>& r) { return r[0] == "gzip"; }),
              2);
}

TEST_F(CarveTest, WithoutAKindCarvesWavAsTheWindowsInitialValuesSay) {
    Container image;
    image.add(fixture("sine8.wav"));
    image.add(fixture("red.png"));
    // No options follow the prefix, so no --kind is given. The container holds a WAV and a PNG,
    // and only the WAV is expected as a piece.
    const Outcome carved = carve(image, {});
    ASSERT_EQ(carved.exit_status, 0) << carved.err;
    EXPECT_EQ(pieces(), std::vector<std::string>{std::to_string(image.files[0].first) + ".wav"});
}

// Records as tsv: kind, path, start, end, length, end_reason, structure, result.
const auto rows_of = test_files::tsv_rows;

// Image fixtures come from their own folder, NAREZNIK_IMAGE_FIXTURES, which the build names.
std::string image_fixture(const char* name) {
    return read_file(fs::path(NAREZNIK_IMAGE_FIXTURES) / name);
}

TEST_F(CarveTest, GivesEveryImageBackByteForByteAndEndsOneCutShortAtTheNext) {
    Container image;
    for (const char* name :
         {"baseline.jpg", "progressive.jpg", "restart.jpg", "exif.jpg", "gif87a.gif", "gif89a.gif",
          "animated.gif", "rgb24.bmp", "palette8.bmp", "rle8.bmp", "v5.bmp", "little.tif",
          "big.tif", "tiled.tif", "pages.tif"}) {
        image.add(image_fixture(name));
    }
    // The first 400 bytes of progressive.jpg stand for a JPEG cut short. The gif89a.gif added
    // right after it is where its piece is expected to end.
    const std::string cut = image_fixture("progressive.jpg").substr(0, 400);
    image.add(cut);
    image.add(image_fixture("gif89a.gif"));
    image.bytes += filler(500, 98);
    const Outcome carved = carve(image, {"--kind", "jpeg", "--kind", "gif", "--kind", "bmp",
                                         "--kind", "tiff", "--format", "tsv"});
    ASSERT_EQ(carved.exit_status, 0) << carved.err;
    // Records are keyed by their start column, so each file can be looked up by offset whatever
    // order the records come in. A repeated start would keep only the last record.
    std::map<std::string, std::vector<std::string>> by_start;
    const auto rows = rows_of(carved.out);
    for (const auto& row : rows) {
        by_start[row[2]] = row;
    }
    for (std::size_t i = 0; i < image.files.size(); ++i) {
        const auto& [offset, contents] = image.files[i];
        // operator[] inserts an empty record for a start that has none. The size check on the next
        // line therefore turns a missing piece into a failure rather than a bad index.
        const std::vector<std::string>& row = by_start[std::to_string(offset)];
        ASSERT_EQ(row.size(), 8u) << "no piece at " << offset;
        // The cut JPEG must end at the next file's offset, with end reason 'next' and structure
        // 'broken'. i + 1 is in range because gif89a.gif follows it.
        if (contents == cut) {
            EXPECT_EQ(row[3], std::to_string(image.files[i + 1].first));
            EXPECT_EQ(row[5], "next");
            EXPECT_EQ(row[6], "broken");
            continue;
        }
        // Every whole image must end exactly at offset + size, pass the structure check, and be
        // written byte for byte to the path in column 1.
        EXPECT_EQ(row[3], std::to_string(offset + contents.size())) << row[1];
        EXPECT_EQ(row[6], "checked") << row[1];
        EXPECT_EQ(read_file(row[1]), contents) << row[1];
    }
    // And the two files inside exif.jpg: its EXIF block, a TIFF, and the
    // thumbnail that holds.
    EXPECT_EQ(rows.size(), image.files.size() + 2) << carved.out;
}

// sine8.wav with a LIST chunk whose comment holds 24 bytes that read as a
// RIFF WAVE header, "RIFF" at `inner`, whose chunk list does not check out.
std::string wav_with_riff_text(std::size_t& inner) {
    // The header's size 16 covers exactly the 16 characters after it, 'WAVEnot a file!!'.
    const std::string text = "RIFF" + test_files::little(16, 4) + "WAVEnot a file!!";
    // The LIST size is 36: 'INFO' (4), the ICMT header (8) and the text (24). The whole list is 8
    // + 36 = 44 bytes.
    const std::string list = "LIST" + test_files::little(4 + 8 + text.size(), 4) + "INFO" + "ICMT" +
                             test_files::little(text.size(), 4) + text;
    std::string wav = fixture("sine8.wav");
    // The outer RIFF size counts everything after its first 8 bytes, so appending the list raises
    // it by list.size(). Bytes 4 to 7 are overwritten in place.
    wav.replace(4, 4, test_files::little(wav.size() - 8 + list.size(), 4));
    // The text is the last thing in the result, so it starts wav.size() + 44 − 24 = wav.size() +
    // 20 bytes in.
    inner = wav.size() + list.size() - text.size();
    return wav + list;
}

// A piece whose structure does not check out is only reported, unless
// --keep-broken asks for it; a piece the data file's end cuts short is
// written. The list holds the pieces written.
TEST_F(CarveTest, BrokenPiecesAreReportedAndWrittenOnlyWithKeepBroken) {
    std::size_t inner = 0;
    const std::string wav = wav_with_riff_text(inner);
    std::string ogg = fixture("oggenc.ogg");
    ogg[ogg.size() - 100] ^= 0x40;  // a byte of the last page's body
    // The PNG is cut to 200 bytes. Its expected record gives length 200 and ends at the data
    // file's size.
    const std::string png = fixture("red.png").substr(0, 200);
    Container image;
    image.add(wav);
    image.add(ogg);
    image.add(png);  // the data file ends inside it
    // at_riff lies inside the outer WAV's bytes, so its piece is expected to overlap the outer
    // piece.
    const std::string at_wav = std::to_string(image.files[0].first);
    const std::string at_riff = std::to_string(image.files[0].first + inner);
    const std::string at_ogg = std::to_string(image.files[1].first);
    const std::string at_png = std::to_string(image.files[2].first);
    // The data file's size. It is the truncated PNG's end and the last line of each list.
    const std::string end = std::to_string(image.bytes.size());
    // The same container is carved twice, without and then with --keep-broken. out/ is removed
    // first so the existence checks see only this run's pieces.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "--keep-broken" : "without --keep-broken");
        fs::remove_all(dir / "out");
        std::vector<std::string> options = {"--kind", "all",    "--format",
                                            "tsv",    "--list", path("found.rtf")};
        if (keep) {
            options.push_back("--keep-broken");
        }
        const Outcome carved = carve(image, options);
        ASSERT_EQ(carved.exit_status, 0) << carved.err;
        // Between the two runs, only the result column of the two broken pieces changes: 'ok!'
        // when written, 'broken' when only reported.
        const std::string left = keep ? "ok!" : "broken";
        // Both broken pieces end at the next piece's start with reason 'next', so their lengths
        // are differences of starts. The truncated PNG keeps its 200 bytes and is written in both
        // runs.
        const std::vector<std::vector<std::string>> expected = {
            {"wav", out() + at_wav + ".wav", at_wav,
             std::to_string(image.files[0].first + wav.size()), std::to_string(wav.size()), "riff",
             "checked", "ok!"},
            {"wav", out() + at_riff + ".wav", at_riff, at_ogg,
             std::to_string(std::stoul(at_ogg) - std::stoul(at_riff)), "next", "broken", left},
            {"ogg", out() + at_ogg + ".ogg", at_ogg, at_png,
             std::to_string(std::stoul(at_png) - std::stoul(at_ogg)), "next", "broken", left},
            {"png", out() + at_png + ".png", at_png, end, "200", "file-end", "truncated", "ok!"},
        };
        EXPECT_EQ(rows_of(carved.out), expected);
        // The warnings say why.
        for (const std::string& why :
             {"'" + out() + at_riff + ".wav' does not check out: its chunk list",
              "'" + out() + at_ogg + ".ogg' has no end by its rule (the page at ",
              "'" + out() + at_png + ".png' is truncated: the data file ends inside the chunk "}) {
            // Each broken or truncated piece gets a warning on standard error that gives its
            // reason, whether or not it is written.
            EXPECT_NE(carved.err.find(why), std::string::npos) << carved.err;
        }
        // The outer WAV is checked and written whole even though it holds the inner RIFF text.
        EXPECT_EQ(read_file(dir / "out" / (at_wav + ".wav")), wav);
        EXPECT_EQ(read_file(dir / "out" / (at_png + ".png")), png);
        EXPECT_EQ(fs::exists(dir / "out" / (at_ogg + ".ogg")), keep);
        EXPECT_EQ(fs::exists(dir / "out" / (at_riff + ".wav")), keep);
        // The list holds the starts of the pieces written, in order, then the data file's size.
        // Without --keep-broken the inner RIFF and the Ogg are left out.
        EXPECT_EQ(run({"list", path("found.rtf")}).out,
                  keep ? at_wav + "\n" + at_riff + "\n" + at_ogg + "\n" + at_png + "\n" + end + "\n"
                       : at_wav + "\n" + at_png + "\n" + end + "\n");
    }
    // A dry run prints each piece as '<path> [start, end) '. For a broken piece it also says the
    // piece would not be written.
    const Outcome listed = carve(image, {"--kind", "all", "--dry-run"});
    EXPECT_NE(listed.out.find(out() + at_riff + ".wav [" + at_riff + ", " + at_ogg + ") "),
              std::string::npos);
    EXPECT_NE(listed.out.find("structure: broken, not written (--keep-broken writes it)\n"),
              std::string::npos)
        << listed.out;
}

// A chain (one file after another, as cat makes it) and a file whose video
// and sound streams are interleaved are each one piece, as players read them.
TEST_F(CarveTest, AChainedOrMultiplexedOggFileIsOnePiece) {
    Container image;
    // The first file is two Ogg files joined end to end. It must come out as one piece spanning
    // both.
    image.add(fixture("oggenc.ogg") + fixture("sox.ogg"));
    image.add(fixture("theora-vorbis.ogg"));
    image.add(fixture("sox.ogg"));
    // Only Ogg is asked for, so these three pieces are all of them and no warning is expected.
    const Outcome carved = carve(image, {"--kind", "ogg", "--list", path("found.rtf")});
    ASSERT_EQ(carved.exit_status, 0) << carved.err;
    EXPECT_EQ(carved.err, "");
    std::string expected_out;
    std::string expected_list;
    for (const auto& [offset, contents] : image.files) {
        const std::string name = std::to_string(offset) + ".ogg";
        EXPECT_EQ(read_file(dir / "out" / name), contents) << name;
        expected_out += out() + name + " ok!\n";
        // Each piece's start goes into the expected list, which ends with the data file's size.
        expected_list += std::to_string(offset) + "\n";
    }
    EXPECT_EQ(carved.out, expected_out);
    EXPECT_EQ(pieces().size(), 3u);
    EXPECT_EQ(run({"list", path("found.rtf")}).out,
              expected_list + std::to_string(image.bytes.size()) + "\n");
}

// --kind all takes every built-in kind, for carve and find; --by-kind puts
// each kind's pieces in a folder of the kind's name.
TEST_F(CarveTest, KindAllAndByKind) {
    Container image;
    // One file of each kind, in this order, so file i's kind is the i-th name in the vector below.
    for (const char* name : {"sine8.wav", "sine16.aiff", "oggenc.ogg", "red.png"}) {
        image.add(fixture(name));
    }
    const Outcome carved = carve(image, {"--kind", "all", "--by-kind"});
    ASSERT_EQ(carved.exit_status, 0) << carved.err;
    std::string expected_out;
    std::string expected_found;
    for (std::size_t i = 0; i < image.files.size(); ++i) {
        const std::string kind = std::vector<std::string>{"wav", "aiff", "ogg", "png"}[i];
        // With --by-kind each piece lands in out/<kind>/<start>.<kind>, and standard output prints
        // that longer path.
        const std::string name = kind + "/" + std::to_string(image.files[i].first) + "." + kind;
        EXPECT_EQ(read_file(dir / "out" / name), image.files[i].second) << name;
        expected_out += out() + name + " ok!\n";
        expected_found += std::to_string(image.files[i].first) + "\n";
    }
    EXPECT_EQ(carved.out, expected_out);
    // out/ now holds only the four kind folders, sorted.
    EXPECT_EQ(pieces(), (std::vector<std::string>{"aiff", "ogg", "png", "wav"}));
    // find with --kind all prints each file's start and then the data file's size, matching the
    // pieces carve cut.
    EXPECT_EQ(run({"find", path("image.bin"), "--kind", "all"}).out,
              expected_found + std::to_string(image.bytes.size()) + "\n");
    // A kind whose name is '..' or holds a '/' must be refused under --by-kind, with exit status 2
    // and a message quoting the name.
    for (const char* name : {"..", "a/b"}) {
        const Outcome refused =
            carve(image, {"--kind", std::string("heading=RIFF,name=") + name, "--by-kind"});
        EXPECT_EQ(refused.exit_status, 2);
        EXPECT_NE(refused.err.find("--by-kind: the kind's name '" + std::string(name) +
                                   "' cannot name a folder of its own under the prefix"),
                  std::string::npos)
            << refused.err;
    }
}

// Sound and movie fixtures are read from the NAREZNIK_MEDIA_DATA folder.
std::string media_fixture(const char* name) {
    return read_file(fs::path(NAREZNIK_MEDIA_DATA) / name);
}

TEST_F(CarveTest, GivesEverySoundAndMovieFileBackByteForByte) {
    const struct {
        const char* name;
        // Used as the --kind name, the extension and the expected end reason in the file's record.
        const char* kind;
        bool back_to_back;  // right after the file before
    } files[] = {
        {"cbr.mp3", "mp3", false},   {"tone.flac", "flac", false}, {"ffmpeg.flac", "flac", false},
        {"tune.mid", "midi", false}, {"movie.mp4", "mp4", false},  {"sound.m4a", "mp4", false},
        {"movie.mov", "mp4", false}, {"movie.mkv", "mkv", false},  {"live.webm", "mkv", false},
        {"vbr.mp3", "mp3", false},   {"cbr.mp3", "mp3", true},
    };
    Container image;
    for (const auto& file : files) {
        // A back-to-back file is appended with no filler, so it starts right where the previous
        // one ends. The others go through add() with a base gap of 300.
        if (file.back_to_back) {
            image.files.emplace_back(image.bytes.size(), media_fixture(file.name));
            image.bytes += image.files.back().second;
        } else {
            image.add(media_fixture(file.name), 300);
        }
    }
    // Trailing filler keeps the last mp3 from ending at the data file's end.
    image.bytes += filler(500, 98);
    const Outcome carved = carve(image, {"--kind", "mp3", "--kind", "flac", "--kind", "midi",
                                         "--kind", "mp4", "--kind", "mkv", "--format", "tsv"});
    ASSERT_EQ(carved.exit_status, 0) << carved.err;
    EXPECT_EQ(carved.err, "");
    const auto rows = rows_of(carved.out);
    // There must be exactly one record per file, so rows[i] belongs to files[i] and the records
    // come in container order.
    ASSERT_EQ(rows.size(), image.files.size()) << carved.out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [offset, contents] = image.files[i];
        const std::string path = out() + std::to_string(offset) + "." + files[i].kind;
        EXPECT_EQ(rows[i], (std::vector<std::string>{files[i].kind, path, std::to_string(offset),
                                                     std::to_string(offset + contents.size()),
                                                     std::to_string(contents.size()), files[i].kind,
                                                     "checked", "ok!"}));
        EXPECT_EQ(read_file(path), contents) << files[i].name;
    }
}

TEST_F(CarveTest, AFileInsideAnotherGetsItsPieceAndTheOuterKeepsItsLength) {
    // red.png overwrites the WAV's bytes from 100 on without changing the WAV's length, since
    // replace swaps png.size() bytes for png.size() bytes.
    std::string wav = fixture("sine8.wav");
    const std::string png = fixture("red.png");
    wav.replace(100, png.size(), png);
    Container image;
    image.add(wav);
    const Outcome carved = carve(image, kFourKinds);
    ASSERT_EQ(carved.exit_status, 0) << carved.err;
    const std::size_t at = image.files[0].first;
    // The outer WAV piece still runs its full length, embedded PNG and all. The PNG also gets its
    // own piece at at + 100.
    EXPECT_EQ(read_file(dir / "out" / (std::to_string(at) + ".wav")), wav);
    EXPECT_EQ(read_file(dir / "out" / (std::to_string(at + 100) + ".png")), png);
}

TEST_F(CarveTest, ATruncatedFileEndsAtTheNextPositionWithAWarning) {
    // Only the first 300 of the AIFF's bytes are added and nothing follows them, so the data file
    // ends at the cut.
    const std::string wav = fixture("sine16.aiff");
    Container image;
    image.add(wav.substr(0, 300));
    const Outcome carved = carve(image, {"--kind", "aiff"});
    ASSERT_EQ(carved.exit_status, 0) << carved.err;
    const std::string name = std::to_string(image.files[0].first) + ".aiff";
    // The warning sets the header's length, 568, against the 300 bytes present. The piece written
    // is those 300 bytes.
    EXPECT_EQ(carved.err, "nareznik-cli: warning: '" + out() + name +
                              "' is truncated: its header gives 568 bytes, the data file holds "
                              "300 from its start; it ends at the next position\n");
    EXPECT_EQ(read_file(dir / "out" / name), wav.substr(0, 300));
}

// The list replaces the old one only once the whole command has succeeded.
TEST_F(CarveTest, AFailingCarveKeepsTheOldList) {
    Container image;
    image.add(fixture("sine8.wav"));
    image.add(fixture("odd.wav"));
    const std::string first = std::to_string(image.files[0].first) + ".wav";
    const std::string second = std::to_string(image.files[1].first) + ".wav";
    const struct {
        const char* name;
        std::string list;  // in out/
        std::string folder_in_the_way;
        std::string standard_output;
        std::vector<std::string> options;
        // Says whether a list file is written before the run. If so, the test expects it
        // unchanged; if not, it expects only the first piece in out/.
        bool old_list = true;
    } cases[] = {
        {"a piece whose path is the list", first, "", path("stdout"), {}},
        {"a piece whose path is a list not yet there", second, "", path("stdout"), {}, false},
        {"a later piece that cannot be cut", "list.rtf", second, path("stdout"), {}},
        {"standard output that fails", "list.rtf", "", "/dev/full", {"--dry-run"}},
    };
    // Every case starts from an empty out/ and expects exit status 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        if (c.old_list) {
            // The old list sits in out/ under the case's name. In the first case that is the path
            // carve would give the first WAV piece.
            write_file(dir / "out" / c.list, "the old list");
        }
        if (!c.folder_in_the_way.empty()) {
            // A folder at the second piece's path leaves carve unable to write that piece after
            // the first has been cut.
            fs::create_directory(dir / "out" / c.folder_in_the_way);
        }
        write_file(dir / "image.bin", image.bytes);
        std::vector<std::string> arguments{"carve", path("image.bin"), "--prefix",
                                           out(),   "--list",          out() + c.list};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        // Standard output goes to c.standard_output. For the last case that is /dev/full, where
        // every write fails.
        const Outcome carved = test_files::run_program(NAREZNIK_CLI, arguments, c.standard_output,
                                                       path("stderr"), false);
        EXPECT_EQ(carved.exit_status, 1) << carved.err;
        if (c.old_list) {
            EXPECT_EQ(read_file(dir / "out" / c.list), "the old list");
        } else {
            // With no old list, the piece named like the list is not cut. Only the first WAV is
            // left, and no list stays behind.
            EXPECT_EQ(pieces(), std::vector<std::string>{first});
        }
    }
}

TEST_F(CarveTest, AStrayHeadingWhereNoFileOfItsKindCanBeginGivesNothing) {
    Container image;
    // Headings of all four kinds, placed where no file of their kind could start. carve must find
    // no piece at all.
    image.add("xxxxxxxxWAVE and OggS\x02 and \x89PNG and AIFF");
    const Outcome carved = carve(image, kFourKinds);
    EXPECT_EQ(carved.exit_status, 0);
    EXPECT_EQ(carved.out, "");
    // With nothing found the program still exits 0. It prints nothing on standard output and
    // explains on standard error.
    EXPECT_EQ(carved.err,
              "nareznik-cli: no piece found: no heading of the kinds asked for stands where a "
              "file of its kind can begin\n");
    EXPECT_TRUE(pieces().empty());
}

// One container of a made-up format, "BLK!" + 2-byte little-endian length of
// the body + body + "END!", at 100, 300 and 600; each end form of a kind of
// one's own, as --dry-run reports it.
TEST_F(CarveTest, OwnKindsEndByTheirRule) {
    // 800 dots, so nothing but the three containers can look like a heading.
    std::string bytes(800, '.');
    for (const std::size_t at : {100, 300, 600}) {
        // The explicit length keeps the 0x00 byte of the length field. The 10 bytes written are
        // 'BLK!', the 2-byte length 10 and 'body'. The body that length gives runs from at + 6 to
        // at + 16, where 'END!' follows.
        bytes.replace(at, 10, std::string("BLK!\x0a\x00", 6) + "body");
        bytes.replace(at + 16, 4, "END!");
    }
    // Traced for the container at 100. With no end= the piece ends at the next heading, 300, or at
    // the data file's end, 800. field:4:2:le:+10 reads 10 at 104 and adds 10, giving 120, and 10 *
    // 3 − 10 gives the same. through ends after the 4 bytes found at 116, giving 120; until stops
    // before them at 116.
    const struct {
        std::string kind;
        std::vector<std::string> ends;  // end, reason of each piece
    } cases[] = {
        {"heading=BLK!,ext=.blk", {"300", "next", "600", "next", "800", "next"}},
        {"heading=BLK!,end=field:4:2:le:+10", {"120", "field", "320", "field", "620", "field"}},
        {"heading=BLK!,end=field:4:2:le:*3:-10", {"120", "field", "320", "field", "620", "field"}},
        {"heading=BLK!,end=through:454E4421",
         {"120", "through", "320", "through", "620", "through"}},
        {"heading=BLK!,end=until:454E4421", {"116", "until", "316", "until", "616", "until"}},
        {"heading=BLK!,end=fixed:250", {"350", "fixed", "550", "fixed", "800", "next"}},
        {"hex=424C4B21,correction=-2,end=fixed:4",
         {"102", "fixed", "302", "fixed", "602", "fixed"}},
    };
    // fixed:250 gives 350 and 550, which run past the next container. From 600 it would give 850,
    // past the data file, so that piece ends at 800 with reason 'next'. The hex heading with
    // correction=-2 and fixed:4 ends at 100 − 2 + 4 = 102.
    for (const auto& c : cases) {
        Container image;
        image.bytes = bytes;
        // --dry-run writes nothing, so each record is 'unchecked' with result 'dry-run', and out/
        // stays empty.
        const Outcome carved = carve(image, {"--kind", c.kind, "--dry-run", "--format", "tsv"});
        ASSERT_EQ(carved.exit_status, 0) << c.kind << carved.err;
        const auto rows = rows_of(carved.out);
        ASSERT_EQ(rows.size(), 3u) << c.kind;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i][3], c.ends[2 * i]) << c.kind;
            EXPECT_EQ(rows[i][5], c.ends[2 * i + 1]) << c.kind;
            EXPECT_EQ(rows[i][6], "unchecked") << c.kind;
            EXPECT_EQ(rows[i][7], "dry-run") << c.kind;
        }
        EXPECT_TRUE(pieces().empty());
    }
}

// A rules file of kinds with headings of other lengths, any byte and either
// case, a size formula, the last footer within the kind's max= and a min=
// that leaves a piece out, saying why.
TEST_F(CarveTest, AKindsFileCarvesByEveryNewFormOfKind) {
    // 2000 dots as background. Each kind's bytes are placed at fixed offsets.
    std::string bytes(2000, '.');
    // A 192-byte database: 3 pages of 64 bytes, so the size formula gives exactly its length.
    std::string database(192, '\0');
    database.replace(0, 16, std::string("SQLite format 3\0", 16));
    database.replace(16, 2, std::string("\0\x40", 2));      // 64-byte pages
    database.replace(28, 4, std::string("\0\0\0\x03", 4));  // 3 of them
    bytes.replace(100, database.size(), database);
    bytes.replace(400, 8, "%PDF-1.4");
    // Three footers. From 400 with max=300, the last footer inside the limit is at 550, so the PDF
    // ends after it at 555 and the footer at 800 is not used.
    for (const std::size_t footer : {450, 550, 800}) {
        bytes.replace(footer, 5, "%%EOF");
    }
    // Lower-case 'bM' matches heading=bm only through case=any. fixed:50 gives 950, which is under
    // min=60, so the piece is skipped.
    bytes.replace(900, 2, "bM");
    bytes.replace(1200, 4, "\xFF\xD8\xFF\xE1");
    bytes.replace(1230, 2, "\xFF\xD9");
    // The file mixes a comment line, a blank line, a CRLF line end and leading spaces. All of them
    // must still be read as four kinds.
    write_file(dir / "kinds.txt",
               "# SQLite: page size times page count\n"
               "heading=SQLite format 3,ext=.db,end=field:16:2:be*field:28:4:be\n"
               "\n"
               "heading=%PDF-,ext=.pdf,max=300,end=last:2525454F46\r\n"
               "  heading=bm,case=any,ext=.bmp,min=60,end=fixed:50\n"
               "hex=FFD8FF??,ext=.jpg,end=through:FFD9\n");
    Container image;
    image.bytes = bytes;
    // No --kind is given, so the kinds come only from the file.
    const Outcome carved = carve(image, {"--kinds", path("kinds.txt"), "--format", "tsv"});
    ASSERT_EQ(carved.exit_status, 0) << carved.err;
    std::vector<std::string> found;
    for (const auto& row : rows_of(carved.out)) {
        // Each record is cut down to kind, start, end, end reason and result. The SQLite end is
        // 100 + 64 * 3 = 292.
        found.push_back(row[0] + " " + row[2] + " " + row[3] + " " + row[5] + " " + row[7]);
    }
    EXPECT_EQ(found,
              (std::vector<std::string>{"db 100 292 field ok!", "pdf 400 555 last ok!",
                                        "bmp 900 950 fixed skipped", "jpg 1200 1232 through ok!"}));
    EXPECT_NE(carved.err.find("900.bmp' is not written: its 50 bytes are fewer than its kind's "
                              "min=60"),
              std::string::npos)
        << carved.err;
    EXPECT_EQ(pieces(), (std::vector<std::string>{"100.db", "1200.jpg", "400.pdf"}));
    EXPECT_EQ(read_file(dir / "out" / "100.db"), database);
    // 155 bytes: from 400 up to the end of the footer at 550.
    EXPECT_EQ(read_file(dir / "out" / "400.pdf"), bytes.substr(400, 155));

    // A line it cannot read ends the command before anything is cut, naming it.
    write_file(dir / "kinds.txt", "png\n# fine so far\nheading=BM,min=1x\n");
    fs::remove_all(dir / "out");
    const Outcome refused = carve(image, {"--kinds", path("kinds.txt")});
    EXPECT_NE(refused.exit_status, 0);
    EXPECT_NE(refused.err.find("The rules file '" + path("kinds.txt") +
                               "', line 3: The kind 'heading=BM,min=1x': min=N: '1x'"),
              std::string::npos)
        << refused.err;
    // out/ was removed before the refused run and nothing was cut, so it is empty.
    EXPECT_TRUE(pieces().empty());
}

TEST_F(CarveTest, AlignMinSizeFromAndToChooseThePieces) {
    const std::string wav = fixture("sine8.wav");
    // 12288 bytes of filler, with sine8.wav at 1000 and at 4096 and odd.wav at 8192.
    std::string bytes = filler(4096 * 3, 5);
    bytes.replace(1000, wav.size(), wav);
    bytes.replace(4096, wav.size(), wav);
    bytes.replace(8192, fixture("odd.wav").size(), fixture("odd.wav"));
    Container image;
    image.bytes = bytes;
    // Runs a dry carve with the options and returns the starts of its records. A start is followed
    // by '-skipped' when its piece was skipped.
    const auto starts = [&](std::vector<std::string> options) {
        options.insert(options.end(), {"--dry-run", "--format", "tsv"});
        const Outcome carved = carve(image, options);
        EXPECT_EQ(carved.exit_status, 0) << carved.err;
        std::string found;
        for (const auto& row : rows_of(carved.out)) {
            found += row[2] + (row[7] == "skipped" ? "-skipped " : " ");
        }
        return found;
    };
    EXPECT_EQ(starts({}), "1000 4096 8192 ");
    // --align 4096 keeps only starts that are multiples of 4096, so 1000 is dropped.
    EXPECT_EQ(starts({"--align", "4096"}), "4096 8192 ");
    // The alignment may be given in hex. odd.wav is under 200 bytes, so it is reported but
    // skipped.
    EXPECT_EQ(starts({"--align", "0x1000", "--min-size", "200"}), "4096 8192-skipped ");
    // --from is inclusive and --to exclusive. 1001 to 8192 drops 1000 and 8192 and keeps 4096, and
    // 1000 to 1001 still keeps the piece at 1000.
    EXPECT_EQ(starts({"--from", "1001", "--to", "8192"}), "4096 ");
    EXPECT_EQ(starts({"--from", "1000", "--to", "1001"}), "1000 ");
}

TEST_F(CarveTest, MinSizeSkipsAPieceWithoutWritingIt) {
    Container image;
    image.add(fixture("sine8.wav"));
    image.add(fixture("odd.wav"));
    // The default kind carves both WAVs, but odd.wav is shorter than 200 bytes, so only
    // sine8.wav's piece is written.
    const Outcome carved = carve(image, {"--min-size", "200"});
    ASSERT_EQ(carved.exit_status, 0) << carved.err;
    EXPECT_EQ(pieces(), std::vector<std::string>{std::to_string(image.files[0].first) + ".wav"});
}

TEST_F(CarveTest, SkipExistingResumesAnInterruptedCarve) {
    Container image;
    for (const char* name : {"sine8.wav", "red.png", "oggenc.ogg"}) {
        image.add(fixture(name));
    }
    // A first full carve writes all three pieces.
    ASSERT_EQ(carve(image, kFourKinds).exit_status, 0);
    const std::string wav = out() + std::to_string(image.files[0].first) + ".wav";
    const std::string png = out() + std::to_string(image.files[1].first) + ".png";
    const std::string ogg = out() + std::to_string(image.files[2].first) + ".ogg";
    // As a kill leaves it: one piece whole, one short, one not yet begun.
    fs::resize_file(png, 100);
    fs::remove(ogg);
    std::vector<std::string> options = kFourKinds;
    options.push_back("--skip-existing");
    const Outcome resumed = carve(image, options);
    ASSERT_EQ(resumed.exit_status, 0) << resumed.err;
    // The whole WAV is reported 'kept' and left alone. The shortened PNG and the missing Ogg are
    // cut again, so a piece being present is not enough for it to be kept.
    EXPECT_EQ(resumed.out, wav + " kept\n" + png + " ok!\n" + ogg + " ok!\n");
    for (std::size_t i = 0; i < 3; ++i) {
        // After resuming, each of the three pieces matches its file byte for byte.
        EXPECT_EQ(read_file(dir / "out" / fs::path(std::vector{wav, png, ogg}[i]).filename()),
                  image.files[i].second);
    }
}

TEST_F(CarveTest, HashAndListReportWhatWasCut) {
    Container image;
    image.add(fixture("red.png"));
    const Outcome carved = carve(image, {"--kind", "png", "--hash", "sha256", "--format", "jsonl",
                                         "--list", path("found.rtf")});
    ASSERT_EQ(carved.exit_status, 0) << carved.err;
    const std::string at = std::to_string(image.files[0].first);
    // red.png is 276 bytes, so its piece ends 276 bytes after its start.
    const std::string end = std::to_string(image.files[0].first + 276);
    // sha256sum of tests/cli/data/red.png
    EXPECT_EQ(carved.out,
              "{\"kind\":\"png\",\"path\":\"" + out() + at + ".png\",\"start\":" + at +
                  ",\"end\":" + end +
                  ",\"length\":276,\"end_reason\":\"png\",\"structure\":"
                  "\"checked\",\"sha256\":"
                  "\"738e1bfc989ee7fe89608fc2b843e52a7c42a985209ca2c8ae37d760be2146d7\","
                  "\"result\":\"ok!\"}\n");
    // The list holds the one piece's start, then the data file's size.
    EXPECT_EQ(run({"list", path("found.rtf")}).out,
              at + "\n" + std::to_string(image.bytes.size()) + "\n");
}

TEST_F(CarveTest, FindKindPrintsEachRecordsKind) {
    Container image;
    image.add(fixture("sine8.wav"));
    image.add(fixture("short.aiff"));
    write_file(dir / "image.bin", image.bytes);
    // The kinds are given in a different order from the files. The records still come in offset
    // order.
    const Outcome found =
        run({"find", path("image.bin"), "--kind", "aiff", "--kind", "wav", "--format", "tsv"});
    ASSERT_EQ(found.exit_status, 0) << found.err;
    const std::string wav = std::to_string(image.files[0].first);
    const std::string aiff = std::to_string(image.files[1].first);
    const std::string size = std::to_string(image.bytes.size());
    // With tsv, find prints a header, then one line per hit: the kind, the offset where its
    // heading was found, and the position where the file begins. For both WAV and AIFF the offset
    // is 8 bytes past the position. A final 'size' row gives the data file's size in both columns.
    EXPECT_EQ(found.out, "kind\toffset\tposition\nwav\t" +
                             std::to_string(image.files[0].first + 8) + "\t" + wav + "\naiff\t" +
                             std::to_string(image.files[1].first + 8) + "\t" + aiff + "\nsize\t" +
                             size + "\t" + size + "\n");
    // Without --format each start is printed alone on a line, followed by the size.
    EXPECT_EQ(run({"find", path("image.bin"), "--kind", "aiff"}).out, aiff + "\n" + size + "\n");
}

// A kind's name is the user's text: each format escapes it as it escapes a
// path, in every record of that kind.
TEST_F(CarveTest, FindKindEscapesItsNameInEachFormat) {
    // 'RIFF' at 4 and at 10 in a 14-byte file.
    write_file(dir / "image.bin", "xxxxRIFFyyRIFF");
    // The name holds a double quote, a tab, a backslash and a 0xFF byte, which is not valid UTF-8.
    const std::string kind = "heading=RIFF,name=a\"b\tc\\\xff";
    const struct {
        const char* format;
        std::string out;
    } cases[] = {
        {"lines", "4\n10\n14\n"},
        {"tsv",
         "kind\toffset\tposition\na\"b\\tc\\\\\xff\t4\t4\na\"b\\tc\\\\\xff\t10\t10\n"
         "size\t14\t14\n"},
        {"jsonl",
         "{\"kind\":\"a\\\"b\\tc\\\\\\udcff\",\"offset\":4,\"position\":4}\n"
         "{\"kind\":\"a\\\"b\\tc\\\\\\udcff\",\"offset\":10,\"position\":10}\n"
         "{\"kind\":\"size\",\"offset\":14,\"position\":14}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const Outcome found =
            run({"find", path("image.bin"), "--kind", kind, "--format", c.format});
        EXPECT_EQ(found.exit_status, 0) << found.err;
        EXPECT_EQ(found.out, c.out);
    }
}

TEST_F(CarveTest, BadInputIsAClearErrorAndWritesNothing) {
    // Each case passes bad options to carve over a one-WAV container. It must fail with exit
    // status 2, the quoted message on standard error, nothing on standard output and no piece.
    Container image;
    image.add(fixture("sine8.wav"));
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--kind", "wma"}, "--kind: The kind 'wma': 'wma' is no key=value field"},
        {{"--kind", "heading="}, "the heading '' is not 1 to 16 characters"},
        {{"--kind", "hex=123"}, "the heading '123' is not 1 to 16 bytes in hex"},
        {{"--kind", "heading=WAVE,end=field:4"}, "a field is field:OFFSET:WIDTH:le|be"},
        {{"--kinds", "/"}, "--kinds: Cannot"},
        {{"--align", "0"}, "--align: '0' is zero"},
        {{"--align", "-4"}, "--align: '-4' is no count of bytes: a count takes no sign"},
        {{"--hash", "md5"}, "--hash: 'md5' is no hash this program knows: sha256"},
        {{"--min-size", "lots"}, "--min-size: 'lots' is no count of bytes"},
    };
    for (const auto& c : cases) {
        const Outcome carved = carve(image, c.options);
        EXPECT_EQ(carved.exit_status, 2) << c.options[0];
        EXPECT_NE(carved.err.find(c.message), std::string::npos) << carved.err;
        EXPECT_EQ(carved.out, "");
        EXPECT_TRUE(pieces().empty());
    }
    // A data file that does not exist gives exit status 1, not 2, and the message names the file.
    const Outcome missing = run({"carve", path("missing.bin"), "--prefix", out()});
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_NE(missing.err.find("missing.bin"), std::string::npos);
}

// A piece path that names the data file or the list carve keeps is refused
// however it names it, and both stay as they were: the data file or the list
// through a hard link, a list not yet written under another spelling or
// through the link it is to be saved through. A symbolic link at the piece
// path is refused as such, before either.
TEST_F(CarveTest, NeverCutsIntoTheDataFileOrTheList) {
    Container image;
    image.add(fixture("sine8.wav"));
    write_file(dir / "image.bin", image.bytes);
    // The piece path this carve would write, in dir itself. piece_spelled_otherwise names the same
    // file through './'.
    const std::string piece = path(std::to_string(image.files[0].first) + ".wav");
    const std::string piece_spelled_otherwise = path("./" + fs::path(piece).filename().string());
    const struct {
        const char* name;
        // Builds, before the run, the link or list that sits at the piece path or the list path.
        void (*set_up)(const fs::path& dir, const fs::path& piece);
        std::string list;  // --list, or none
        std::string message;
    } cases[] = {
        {"a symbolic link to the data file",
         [](const fs::path& d, const fs::path& p) { fs::create_symlink(d / "image.bin", p); }, "",
         "Cannot create '" + piece + "': it is a symbolic link, not a regular file"},
        {"a hard link to the data file",
         [](const fs::path& d, const fs::path& p) { fs::create_hard_link(d / "image.bin", p); }, "",
         "Cannot cut into '" + piece + "': it is the data file '" + path("image.bin") + "' itself"},
        {"a hard link to the list",
         [](const fs::path& d, const fs::path& p) {
             // The list exists, and the piece path becomes a second name for it.
             write_file(d / "list.rtf", "an older list");
             fs::create_hard_link(d / "list.rtf", p);
         },
         path("list.rtf"),
         "Cannot cut into '" + piece + "': it is the list file '" + path("list.rtf") + "' itself"},
        {"a list not yet written, spelled otherwise", [](const fs::path&, const fs::path&) {},
         piece_spelled_otherwise,
         "Cannot cut into '" + piece + "': it is the list file '" + piece_spelled_otherwise +
             "' itself"},
        {"a list not yet written, to be saved through a link",
         [](const fs::path& d, const fs::path& p) { fs::create_symlink(p, d / "list.rtf"); },
         path("list.rtf"),
         "Cannot cut into '" + piece + "': it is the list file '" + path("list.rtf") + "' itself"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set-up happens once per case. The removals at the end of the loop clear the piece path
        // and the list, so cases do not see each other's files.
        c.set_up(dir, piece);
        // The list's contents before the run, or empty when there is none, so the test can check
        // it was left as it was.
        const std::string list_before =
            fs::exists(dir / "list.rtf") ? read_file(dir / "list.rtf") : "";
        // path("") is the scratch folder with a trailing separator, so pieces would be written
        // straight into it.
        std::vector<std::string> arguments = {"carve", path("image.bin"), "--prefix", path("")};
        if (!c.list.empty()) {
            arguments.insert(arguments.end(), {"--list", c.list});
        }
        const Outcome carved = run(arguments);
        // Every case fails with exit 1 and exactly the one message line. image.bin and the list
        // must be unchanged.
        EXPECT_EQ(carved.exit_status, 1);
        EXPECT_EQ(carved.err, "nareznik-cli: " + c.message + "\n");
        EXPECT_EQ(read_file(dir / "image.bin"), image.bytes);
        EXPECT_EQ(fs::exists(dir / "list.rtf") ? read_file(dir / "list.rtf") : "", list_before);
        fs::remove(piece);
        fs::remove(dir / "list.rtf");
    }
    // After all cases the scratch folder must hold only image.bin.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"image.bin"});
}

// Every command that searches prints the same, and carve cuts the same
// pieces, on one thread, on the default and on more: on a sparse file whose
// files and headings stand across the seams of the threads' stretches (at
// multiples of 4 MiB on Linux and of 16 MiB on Windows), with holes between.
TEST_F(CarveTest, PrintsAndCutsTheSameOnEveryNumberOfThreads) {
    // The seams sit at multiples of 4 MiB and 16 MiB, so the offsets below are written relative to
    // them.
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    // Each file's heading ends 1, 2 or 3 bytes past a seam; the PNG's signature
    // straddles one.
    const std::vector<test_files::DataAt> data{
        {4 * kMiB - 9, fixture("sine8.wav")},
        {8 * kMiB - 2, fixture("sox.ogg")},
        {12 * kMiB - 10, fixture("short.aiff")},
        {16 * kMiB - 3, fixture("red.png")},
        {32 * kMiB - 10, fixture("float.wav")},
        {48 * kMiB - 1, fixture("gradient.png")},
        {64 * kMiB - 2, "WAVEWAVE" + fixture("odd.wav")},
        {20 * kMiB, filler(kMiB, 3)},
    };
    // A 72 MiB sparse file holding the data at the given offsets, with holes elsewhere. The
    // 'WAVEWAVE' before odd.wav adds headings for the heading=WAVE,correction=3 kind of the second
    // command.
    test_files::write_sparse_file(path("image.bin"), 72 * kMiB, data);
    // Three commands: a default find with a list, a find by five kinds as tsv, and a carve that
    // writes pieces, a list and sha256 hashes.
    const std::vector<std::vector<std::string>> commands{
        {"find", path("image.bin"), "--list", path("found.rtf")},
        {"find", path("image.bin"), "--format", "tsv", "--kind", "wav", "--kind", "ogg", "--kind",
         "aiff", "--kind", "png", "--kind", "heading=WAVE,correction=3"},
        {"carve", path("image.bin"), "--prefix", out(), "--list", path("carved.rtf"), "--format",
         "tsv", "--hash", "sha256", "--kind", "wav", "--kind", "ogg", "--kind", "aiff", "--kind",
         "png"},
    };
    fs::create_directories(dir / "out");
    // Runs every command with the given thread options. It then gathers what they printed, both
    // lists, and each piece's name and contents, and empties out/ for the next round.
    const auto results = [&](const std::vector<std::string>& threads) {
        std::vector<std::string> printed;
        for (std::vector<std::string> command : commands) {
            command.insert(command.end(), threads.begin(), threads.end());
            const Outcome outcome = run(command);
            EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
            printed.push_back(outcome.out + outcome.err);
        }
        // found.rtf and carved.rtf are overwritten by each round of commands, so this reads the
        // current round's lists.
        printed.push_back(read_file(dir / "found.rtf") + read_file(dir / "carved.rtf"));
        for (const std::string& name : pieces()) {
            printed.push_back(name + ": " + read_file(dir / "out" / name));
        }
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        return printed;
    };
    // One thread is the reference. The default and 3 and 8 threads must give identical results.
    const std::vector<std::string> one = results({"--threads", "1"});
    EXPECT_EQ(one.size(), 4u + 7u);  // three commands, the lists, seven pieces
    for (const std::vector<std::string>& threads :
         {std::vector<std::string>{}, {"--threads", "3"}, {"--threads", "8"}}) {
        EXPECT_EQ(results(threads), one) << (threads.empty() ? "default" : threads[1]);
    }
}

}  // namespace
