/*
 * Tests for the window's Find button, run through the WindowTest fixture: each test fills the
 * Heading and Correction fields, writes a data file and calls find, then checks the result table,
 * the list lines, the progress bar, the status text and the dialogs that appeared. After a
 * finished search the list holds each hit's position and then the size of the searched file. A
 * parameterized table covers where matches may fall. Other tests cover two searches in a row, a
 * cancelled dialog, a bad correction, empty and unopenable files and refused headings. The rest
 * cover a file past 4 GiB, a position that overflows, and a read failure injected through replaced
 * system calls.
 */
#include <QFile>
#include <QTest>
#include <cerrno>
#include <exception>
#include <limits>

#include "carving/files/system_calls.h"
#include "faulty_system_calls.h"
#include "result_table_view.h"
#include "window_fixture.h"

namespace {

using FindTest = WindowTest;

// Builds total zero bytes with a 12-byte RIFF header at offset, so "WAVE" sits at offset + 8 and
// the default correction of -8 reports offset itself. For example, riff_at(100, 300) puts WAVE at
// 108, and 108 - 8 gives row 100.
std::string riff_at(std::size_t offset, std::size_t total) {
    std::string bytes(total, '\0');
    bytes.replace(offset, 12, std::string("RIFF\x24\x00\x00\x00WAVE", 12));
    return bytes;
}

// name labels the case through PrintTo and the instantiation's name lambda; heading and correction
// go into Edit1 and Edit2 as typed; rows are the positions expected after the correction is added.
struct FindCase {
    const char* name;
    std::string data;
    const char* heading;
    const char* correction;
    std::vector<std::int64_t> rows;
    friend void PrintTo(const FindCase& c, std::ostream* out) { *out << c.name; }
};

class FindCases : public WindowTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindCases, RowsLinesProgressAndStatus) {
    const auto& c = GetParam();
    form->Edit1->setText(QString::fromUtf8(c.heading));
    form->Edit2->setText(QString::fromUtf8(c.correction));
    const QString data = write_file("data.bin", c.data);
    find(data);

    EXPECT_TRUE(dialogs.shown.empty());
    std::vector<Row> expected_rows;
    std::vector<std::string> expected_lines;
    for (auto position : c.rows) {
        expected_rows.push_back({c.heading, position});
        expected_lines.push_back(std::to_string(position));
    }
    // A finished search appends the file's size after the hits, so RiffAt100 expects the lines
    // "100" and "300".
    expected_lines.push_back(std::to_string(c.data.size()));
    EXPECT_EQ(table_rows(), expected_rows);
    EXPECT_EQ(list_lines(), expected_lines);
    EXPECT_EQ(form->ListView1->model()->rowCount(), static_cast<int>(c.rows.size()));
    EXPECT_EQ(form->OpenDialog1.file_name(), data);
    EXPECT_EQ(form->status_text(), "Find complit!");
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_EQ(form->ProgressBar1->maximum(), static_cast<int>(c.data.size()));
}

// NegativePosition has WAVE at 4, and 4 - 8 gives -4. Overlapping finds both 0 and 1, so the scan
// moves one byte at a time. LongHeading matches "WAVEfmx" at 2, so only four heading characters
// count. "$10" reads as hex 16, and 2 + 16 gives 18. The Cyrillic heading is matched as its
// Windows-1251 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindCases,
    ::testing::Values(
        FindCase{"RiffAt100", riff_at(100, 300), "WAVE", "-8", {100}},
        FindCase{"NegativePosition", "RIFFWAVEfmt ", "WAVE", "-8", {-4}},
        FindCase{"Overlapping", "AAAAA", "AAAA", "0", {0, 1}},
        FindCase{"OneByte", "W", "WAVE", "-8", {}}, FindCase{"ThreeBytes", "WAV", "WAVE", "-8", {}},
        FindCase{"RunsPastTheEnd", "xxxxWAV", "WAVE", "-8", {}},
        FindCase{"LongHeadingMatchesFourCharacters", "..WAVEfmx..WAVEfmt", "WAVEfmt", "0", {2, 11}},
        FindCase{"HexCorrection", "..WAVE", "WAVE", "$10", {18}},
        FindCase{"CyrillicHeadingAsWindows1251", "x\xD4\xE0\xE9\xEB", "Файл", "0", {1}}),
    [](const auto& test) { return std::string(test.param.name); });

// Results accumulate. a.bin has WAVE at 108, reported as 100, and 900 bytes. b.bin has WAVE at 20
// with correction 0, and 20 + 4 + 276 = 300 bytes. Both runs' lines and rows appear in order.
TEST_F(FindTest, TwoSearchesAccumulate) {
    find(write_file("a.bin", riff_at(100, 900)));
    form->Edit2->setText("0");
    find(write_file("b.bin", std::string(20, '.') + "WAVE" + std::string(276, '.')));
    EXPECT_EQ(list_lines(), (std::vector<std::string>{"100", "900", "20", "300"}));
    EXPECT_EQ(table_rows(), (std::vector<Row>{{"WAVE", 100}, {"WAVE", 20}}));
    EXPECT_EQ(form->ListView1->model()->rowCount(), 2);
}

TEST_F(FindTest, CancelledDialogChangesNothing) {
    dialogs.answer_open(std::nullopt);
    form->Button2->click();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(form->OpenDialog1.file_name().isEmpty());
    EXPECT_EQ(form->RichEdit1.count(), 0u);
    // The progress maximum keeps its initial 100, showing the search never started.
    EXPECT_EQ(form->ProgressBar1->maximum(), 100);
}

// The correction is rejected before any result is added, yet the chosen file name is already
// recorded.
TEST_F(FindTest, BadCorrectionShowsTheErrorAndKeepsTheFile) {
    form->Edit2->setText("-8x");
    const QString data = write_file("data.bin", riff_at(0, 50));
    find(data);
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_EQ(dialogs.errors()[0].text, "'-8x' is not a valid integer value");
    EXPECT_EQ(form->OpenDialog1.file_name(), data);
    EXPECT_EQ(form->RichEdit1.count(), 0u);
    EXPECT_EQ(form->status_text(), QString());
}

// A zero-length file sets the maximum to 0 but adds no size line and no "Find complit!" status.
TEST_F(FindTest, EmptyFileOnlySetsTheProgressMaximum) {
    find(write_file("empty.bin", ""));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(form->ProgressBar1->maximum(), 0);
    EXPECT_EQ(form->RichEdit1.count(), 0u);
    EXPECT_EQ(form->status_text(), QString());
}

// A file that cannot be opened raises no dialog; only the chosen name is kept.
TEST_F(FindTest, UnopenableFileEndsQuietly) {
    const QString missing = path("no-such-file");
    find(missing);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(form->OpenDialog1.file_name(), missing);
    EXPECT_EQ(form->RichEdit1.count(), 0u);
    EXPECT_EQ(form->ProgressBar1->maximum(), 100);
}

// The heading is checked before the open dialog runs: fewer than four characters gets one notice,
// and characters outside Windows-1251 get another.
TEST_F(FindTest, HeadingThatCannotBeASignatureIsRefusedWithANotice) {
    const QString too_short = "Заголовок должен состоять из четырёх символов!";
    const QString outside_the_code_page =
        "Заголовок можно набрать только буквами кодовой страницы Windows-1251!";
    const struct {
        const char* heading;
        const QString& notice;
    } cases[] = {{"WAV", too_short},
                 {"", too_short},
                 {"日本語です", outside_the_code_page},
                 {"WAVä", outside_the_code_page}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        // Cleared per case so each heading is judged by its own single notice.
        dialogs.shown.clear();
        form->Edit1->setText(QString::fromUtf8(c.heading));
        form->Button2->click();  // no dialog answer scripted: the dialog must not run
        ASSERT_EQ(dialogs.notices().size(), 1u);
        EXPECT_EQ(dialogs.notices()[0].caption, "Message");
        EXPECT_EQ(dialogs.notices()[0].text.toStdString(), c.notice.toStdString());
        EXPECT_TRUE(dialogs.errors().empty());
    }
    EXPECT_TRUE(form->OpenDialog1.file_name().isEmpty());
    EXPECT_EQ(form->RichEdit1.count(), 0u);
}

}  // namespace

namespace {

// Offsets, sizes and positions are 64-bit: a sparse file past 4 GiB with a
// signature near its end is found where it stands, and the progress bar
// scales its range down to what the widget holds.
TEST_F(FindTest, FindsASignaturePastFourGibibytes) {
    // 4 GiB plus 4096 bytes, beyond both 32-bit and int range; the signature goes 100 bytes before
    // the end.
    constexpr qint64 kSize = (qint64{4} << 30) + 4096;
    constexpr qint64 kOffset = kSize - 100;
    QFile file(path("large.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // resize extends the file without writing data; where that fails, the test is skipped rather
    // than failed.
    if (!file.resize(kSize)) {
        GTEST_SKIP() << "the file system here holds no sparse file of 4 GiB";
    }
    ASSERT_TRUE(file.seek(kOffset));
    ASSERT_EQ(file.write("WAVE", 4), 4);
    file.close();

    find(path("large.bin"));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(table_rows(), (std::vector<Row>{{"WAVE", kOffset - 8}}));
    EXPECT_EQ(list_lines(),
              (std::vector<std::string>{std::to_string(kOffset - 8), std::to_string(kSize)}));
    // The widget's int maximum is clamped to INT_MAX, while form->progress() keeps the full 64-bit
    // size.
    EXPECT_EQ(form->ProgressBar1->maximum(), std::numeric_limits<int>::max());
    EXPECT_EQ(form->progress().maximum(), kSize);
    EXPECT_EQ(form->status_text(), "Find complit!");
}

}  // namespace

namespace {

// correction + offset past the 64-bit range ends the search at that
// occurrence with the error box; the occurrences before it stay listed, and
// the table learns of them once, from code that may throw: not while the
// error unwinds the stack (a throw then would end the program).
TEST_F(FindTest, PositionOutsideTheRangeEndsTheSearchKeepingEarlierHits) {
    // Records, for each rowsInserted signal, the row count so far and std::uncaught_exceptions at
    // that moment.
    std::vector<std::pair<int, int>> publications;  // rows shown, exceptions in flight
    QObject::connect(form->ListView1->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int, int last) {
                         publications.push_back({last + 1, std::uncaught_exceptions()});
                     });
    // This is INT64_MAX - 7. The hits at 2 and 6 give ...802 and ...806, but the hit at 12 would
    // give ...812, which overflows, so the search stops there.
    form->Edit2->setText("9223372036854775800");
    find(write_file("data.bin", "..WAVEWAVE..WAVE"));
    // A single publication of both rows, made while no exception was unwinding.
    EXPECT_EQ(publications, (std::vector<std::pair<int, int>>{{2, 0}}));
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_EQ(dialogs.errors()[0].text,
              "The position 9223372036854775800 + 12 lies outside the 64-bit range");
    EXPECT_EQ(table_rows(),
              (std::vector<Row>{{"WAVE", 9223372036854775802}, {"WAVE", 9223372036854775806}}));
    EXPECT_EQ(list_lines(),
              (std::vector<std::string>{"9223372036854775802", "9223372036854775806"}));
    EXPECT_EQ(form->ListView1->model()->rowCount(), 2);
    // Progress stops at 6, short of the 16-byte file, and no size line is appended.
    EXPECT_EQ(form->ProgressBar1->value(), 6);
    EXPECT_EQ(form->status_text(), QString());
}

}  // namespace

namespace {

// A read that fails at 1 MiB, with an occurrence at 100,000: the error box
// names the offset, the occurrence is in the table and the list, and the
// status does not go on saying that Find searches.
TEST_F(FindTest, AReadThatFailsIsNamedAndKeepsEarlierHits) {
    // 2 MiB of 'x' with one WAVE before the failing 1 MiB offset and one after it, which must
    // never be reached.
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    std::string bytes(2 * kMiB, 'x');
    bytes.replace(100000, 4, "WAVE");
    bytes.replace(1500000, 4, "WAVE");
    const QString data = write_file("data.bin", bytes);
    carving::test_support::FaultySystemCalls calls;
    calls.reads_fail_at = kMiB;
    {
        const carving::ReplacedSystemCalls replaced(calls);
        find(data);
    }
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_EQ(dialogs.errors()[0].text,
              "Cannot read '" + data + "' at offset 1048576: Input/output error");
    // 100000 - 8 gives 99992; the failed search appends no size line.
    EXPECT_EQ(table_rows(), (std::vector<Row>{{"WAVE", 99992}}));
    EXPECT_EQ(form->ListView1->model()->rowCount(), 1);
    EXPECT_EQ(list_lines(), (std::vector<std::string>{"99992"}));
    EXPECT_EQ(form->status_text(), QString());
}

}  // namespace
