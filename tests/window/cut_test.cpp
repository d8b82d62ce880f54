#include <QFile>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <utility>

#include "paint_pacer.h"
#include "riff_files.h"
#include "window_fixture.h"

namespace {

using test_files::three_riffs;

class CutTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->Edit5->setText(dir_path() + "/");
    }
    QString piece(const QString& name) const { return dir_path() + "/" + name; }
    // The list's lines, then a search of the ten bytes "0123456789" that finds
    // nothing: the data file is set and the size line 10 ends the list.
    void prepare(std::initializer_list<const char*> lines) {
        for (const char* line : lines) {
            form->RichEdit1.append(line);
        }
        open_data_file(write_file("data.bin", "0123456789"));
    }
    // Makes `data` the current data file through a search that finds nothing.
    void open_data_file(const QString& data) {
        form->Edit1->setText("\x01\x02\x03\x04");
        find(data);
        form->Edit1->setText("WAVE");
    }
};

TEST_F(CutTest, OneAndAllRefuseWithoutADataFile) {
    for (QPushButton* button : {form->Button1, form->Button3}) {
        dialogs.shown.clear();
        button->click();
        ASSERT_EQ(dialogs.shown.size(), 1u) << button->text().toStdString();
        EXPECT_EQ(dialogs.shown[0],
                  (ScriptedDialogs::Shown{"message", "Message", "Файл не открыт!"}));
    }
    EXPECT_EQ(form->status_text(), QString());
    EXPECT_EQ(form->ProgressBar1->maximum(), 100);
}

TEST_F(CutTest, OneCutsTheTypedRangeAndReportsThePath) {
    const std::string bytes = three_riffs();
    open_data_file(write_file("data.bin", bytes));
    form->Edit3->setText("$0A");
    form->Edit4->setText("20");
    form->Button1->click();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(read_file(piece("$0A.wav")), bytes.substr(10, 10));
    EXPECT_EQ(form->status_text(), dir_path() + "/$0A.wav ok!");
}

TEST_F(CutTest, OneWithABadAddressShowsTheErrorAndWritesNothing) {
    open_data_file(write_file("data.bin", three_riffs()));
    form->Edit3->setText("10");
    form->Edit4->setText("2O");
    form->Button1->click();
    EXPECT_EQ(dialogs.error_texts(),
              std::vector<QString>{"Adress 2: '2O' is not a valid integer value"});
    EXPECT_FALSE(QFile::exists(piece("10.wav")));
    EXPECT_EQ(form->status_text(), "Find complit!");
}

TEST_F(CutTest, AllAfterASearchCutsEveryItemToTheNext) {
    const std::string bytes = three_riffs();
    find(write_file("data.bin", bytes));
    ASSERT_EQ(list_lines(), (std::vector<std::string>{"10", "46", "83", "121"}));
    form->Button3->click();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(read_file(piece("10.wav")), bytes.substr(10, 36));
    EXPECT_EQ(read_file(piece("46.wav")), bytes.substr(46, 37));
    EXPECT_EQ(read_file(piece("83.wav")), bytes.substr(83));
    EXPECT_EQ(read_file(piece("10.wav")).substr(0, 4), "RIFF");
    EXPECT_EQ(form->status_text(), "Extract complit!");
    EXPECT_EQ(form->ProgressBar1->maximum(), 2);
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_EQ(form->Edit3->text(), "83");
    EXPECT_EQ(form->Edit4->text(), "121");
}

TEST_F(CutTest, AllWithTwoLinesCutsTheWholeFile) {
    prepare({"0"});
    form->Button3->click();
    EXPECT_EQ(read_file(piece("0.wav")), "0123456789");
    EXPECT_EQ(form->ProgressBar1->maximum(), 0);
    EXPECT_EQ(form->status_text(), "Extract complit!");
}

TEST_F(CutTest, AllWithOneLineIsRefusedWithTheErrorBox) {
    open_data_file(write_file("data.bin", "0123456789"));
    ASSERT_EQ(form->RichEdit1.count(), 1u);
    form->Button3->click();
    EXPECT_EQ(dialogs.error_texts(),
              std::vector<QString>{
                  "The position list holds 1 line; a piece needs two neighbouring lines"});
    EXPECT_FALSE(QFile::exists(piece("10.wav")));
    EXPECT_EQ(form->status_text(), "Find complit!");
}

TEST_F(CutTest, AFailingPieceEndsTheBatchAndKeepsWhatWasDone) {
    prepare({"0", "2", "4", "zz", "8"});
    form->Button3->click();
    EXPECT_EQ(dialogs.error_texts(),
              std::vector<QString>{"Adress 2: 'zz' is not a valid integer value"});
    EXPECT_EQ(read_file(piece("0.wav")), "01");
    EXPECT_EQ(read_file(piece("2.wav")), "23");
    EXPECT_FALSE(QFile::exists(piece("4.wav")));
    EXPECT_FALSE(QFile::exists(piece("zz.wav")));
    EXPECT_EQ(form->ProgressBar1->value(), 1);
    EXPECT_EQ(form->status_text(), dir_path() + "/2.wav ok!");
}

TEST_F(CutTest, AllEndsWhereTheDataFileIsReplacedUnderItsName) {
    prepare({"0", "2", "4", "6"});
    const QString other = write_file("other.bin", "abcdefghij");
    // During the first piece's events, another file is moved over the data
    // file: a rename on POSIX, on Windows a move that may replace
    // (MoveFileExW). Windows refuses to replace a file that is open, as the
    // data file is while All runs: then every piece comes from the data file.
    bool replaced = false;
    QTimer::singleShot(0, form.get(), [&] {
        std::error_code failure;
        std::filesystem::rename(other.toStdString(), (dir_path() + "/data.bin").toStdString(),
                                failure);
        replaced = !failure;
#ifndef _WIN32
        ASSERT_FALSE(failure) << failure.message();
#endif
    });
    form->Button3->click();
    if (!replaced) {
        EXPECT_EQ(dialogs.error_texts(), std::vector<QString>{});
        EXPECT_EQ(read_file(piece("0.wav")), "01");
        EXPECT_EQ(read_file(piece("2.wav")), "23");
        EXPECT_EQ(read_file(piece("4.wav")), "45");
        EXPECT_EQ(form->status_text(), "Extract complit!");
        return;
    }
    EXPECT_EQ(dialogs.error_texts(),
              std::vector<QString>{"The data file '" + dir_path() +
                                   "/data.bin' is another file than the one All was cutting "
                                   "from: it was replaced while All ran"});
    EXPECT_EQ(read_file(piece("0.wav")), "01");
    EXPECT_FALSE(QFile::exists(piece("2.wav")));
    EXPECT_EQ(form->status_text(), dir_path() + "/0.wav ok!");
    EXPECT_EQ(form->ProgressBar1->value(), 0);
}

// All shows its state only when events run, after the first piece and then
// once a frame. Whatever handler runs then must see it as One left it after
// the piece just cut: its pair in Adress 1 and 2, its status, its progress,
// its file there and the next one not yet.
struct SeenDuringAll {
    const char* name;
    int frames_a_piece;  // how far the clock moves with each piece
    std::size_t passes;  // how many passes of the event loop see a piece
    friend void PrintTo(const SeenDuringAll& c, std::ostream* out) { *out << c.name; }
};

class FieldsDuringAll : public CutTest, public ::testing::WithParamInterface<SeenDuringAll> {};

TEST_P(FieldsDuringAll, AHandlerSeesThePairBeingCut) {
    prepare({"0", "1", "2", "3", "4", "5", "6"});  // and the size line 10
    const std::chrono::nanoseconds frame = PaintPacer::frame_of(*form);
    form->use_paint_clock(
        [&, asked = 0]() mutable { return frame * GetParam().frames_a_piece * asked++; });
    std::vector<int> seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, form.get(), [&] {
        const QString start = form->Edit3->text();
        const int index = static_cast<int>(seen.size());
        if (!seen.empty() && start.toInt() == seen.back()) {
            return;  // the same pass, or a pass that saw no new piece
        }
        seen.push_back(start.toInt());
        const QString end = form->Edit4->text();
        EXPECT_EQ(end.toInt(), start.toInt() == 6 ? 10 : start.toInt() + 1) << index;
        EXPECT_EQ(form->status_text(), piece(start + ".wav") + " ok!");
        EXPECT_EQ(form->ProgressBar1->value(), start.toInt());
        EXPECT_EQ(read_file(piece(start + ".wav")),
                  std::string("0123456789").substr(start.toUInt(), end.toUInt() - start.toUInt()));
        EXPECT_FALSE(QFile::exists(piece(end + ".wav")));
    });
    watch.start(0);
    form->Button3->click();
    watch.stop();
    EXPECT_EQ(seen.size(), GetParam().passes);
    EXPECT_EQ(seen.front(), 0);
    // As One leaves it after the last piece, then All's end.
    EXPECT_EQ(form->Edit3->text(), "6");
    EXPECT_EQ(form->Edit4->text(), "10");
    EXPECT_EQ(read_file(piece("6.wav")), "6789");
    EXPECT_EQ(form->status_text(), "Extract complit!");
    EXPECT_EQ(form->ProgressBar1->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldsDuringAll,
                         ::testing::Values(SeenDuringAll{"EveryPieceAFrame", 1, 7},
                                           SeenDuringAll{"NeverAFrame", 0, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

// What a person may do while All lets events run between pieces: LoadList
// with either dialog confirmed or cancelled, during the first piece's events.
struct LoadDuringAll {
    const char* name;
    bool list_chosen;       // the list file in the first dialog
    bool data_file_chosen;  // "other.bin" ("abcdefghij") in the second
    std::vector<std::string> lines;
    std::vector<std::pair<const char*, std::string>> pieces;  // every piece file there is
    std::vector<QString> notices;
    const char* status_piece;  // the last " ok!" piece, or nullptr for "Extract complit!"
    std::pair<const char*, const char*> addresses;  // Edit3 and Edit4 at the end
    friend void PrintTo(const LoadDuringAll& c, std::ostream* out) { *out << c.name; }
};

class LoadListDuringAll : public CutTest, public ::testing::WithParamInterface<LoadDuringAll> {};

TEST_P(LoadListDuringAll, EndsTheBatchWhenTheListIsReplaced) {
    const LoadDuringAll& c = GetParam();
    prepare({"0", "2", "4", "6", "8"});
    const QString list = write_file("list.txt", "1\n3\n5\n7\n");
    const QString other = write_file("other.bin", "abcdefghij");
    QTimer::singleShot(0, form.get(), [&] {
        dialogs.answer_open(c.list_chosen ? std::optional(list) : std::nullopt);
        dialogs.answer_open(c.data_file_chosen ? std::optional(other) : std::nullopt);
        form->Button5->click();
    });
    form->Button3->click();

    EXPECT_TRUE(dialogs.errors().empty());
    std::vector<QString> notices;
    for (const auto& shown : dialogs.notices()) {
        notices.push_back(shown.text);
    }
    EXPECT_EQ(notices, c.notices);
    EXPECT_EQ(list_lines(), c.lines);
    std::vector<std::pair<std::string, std::string>> expected_pieces;
    std::vector<std::string> expected_names = {"data.bin", "list.txt", "other.bin"};
    for (const auto& [name, bytes] : c.pieces) {
        expected_pieces.emplace_back(name, bytes);
        expected_names.push_back(name);
    }
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(scratch.names(), expected_names);
    for (const auto& [name, bytes] : expected_pieces) {
        EXPECT_EQ(read_file(piece(QString::fromStdString(name))), bytes) << name;
    }
    EXPECT_EQ(form->status_text(), c.status_piece != nullptr
                                       ? dir_path() + "/" + c.status_piece + " ok!"
                                       : QStringLiteral("Extract complit!"));
    EXPECT_EQ(form->ProgressBar1->value(), 0);  // the first piece's, or back to 0 at the end
    EXPECT_EQ(form->Edit3->text(), c.addresses.first);
    EXPECT_EQ(form->Edit4->text(), c.addresses.second);
}

const std::vector<std::string> kOldList = {"0", "2", "4", "6", "8", "10"};
const std::vector<std::string> kNewList = {"1", "3", "5", "7"};
const QString kOpenNow = QStringLiteral("Теперь открой файл");
const QString kNoFile = QStringLiteral("Файл не открыт!");

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadListDuringAll,
    ::testing::Values(
        // name, list chosen, data file chosen, lines, pieces, notices, status, Edit3 and Edit4
        LoadDuringAll{"ListAndDataFileChosen", true, true, kNewList,
                      {{"0.wav", "01"}}, {kOpenNow}, "0.wav", {"0", "2"}},
        LoadDuringAll{"ListChosenDataFileCancelled", true, false, kNewList,
                      {{"0.wav", "01"}}, {kOpenNow}, "0.wav", {"0", "2"}},
        // The list stays but the data file is cleared: the next piece finds none.
        LoadDuringAll{"BothCancelled", false, false, kOldList,
                      {{"0.wav", "01"}}, {kOpenNow, kNoFile}, "0.wav", {"2", "4"}},
        // The list stays: the batch goes on along it, cutting the new data file.
        LoadDuringAll{"OnlyTheDataFileChosen", false, true, kOldList,
                      {{"0.wav", "01"}, {"2.wav", "cd"}, {"4.wav", "ef"}, {"6.wav", "gh"},
                       {"8.wav", "ij"}},
                      {kOpenNow}, nullptr, {"8", "10"}}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

// A window closed and shown again runs All to its end.
TEST_F(CutTest, AllAfterTheWindowWasClosedAndShownAgainCutsEveryPiece) {
    prepare({"0", "4"});
    form->show();
    form->close();
    form->show();
    form->Button3->click();
    EXPECT_EQ(read_file(piece("0.wav")), "0123");
    EXPECT_EQ(read_file(piece("4.wav")), "456789");
    EXPECT_EQ(form->status_text(), "Extract complit!");
}

TEST_F(CutTest, ClosingTheWindowDuringAllStopsTheBatch) {
    prepare({"0", "2", "4", "6"});
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    form->Button3->click();
    EXPECT_EQ(read_file(piece("0.wav")), "01");
    EXPECT_FALSE(QFile::exists(piece("2.wav")));
    EXPECT_EQ(form->status_text(), dir_path() + "/0.wav ok!");
}

TEST_F(CutTest, DestroyingTheWindowDuringAllIsSafe) {
    prepare({"0", "2", "4", "6"});
    QTimer::singleShot(0, [&] { form.reset(); });
    form->Button3->click();
    EXPECT_EQ(form, nullptr);
    EXPECT_TRUE(QFile::exists(piece("0.wav")));
    EXPECT_FALSE(QFile::exists(piece("2.wav")));
}

TEST_F(CutTest, AllStartedAgainDuringAllSupersedesIt) {
    prepare({"0", "2", "4", "10"});
    QTimer::singleShot(0, form.get(), [&] { form->Button3->click(); });
    form->Button3->click();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(read_file(piece("0.wav")), "01");
    EXPECT_EQ(read_file(piece("2.wav")), "23");
    EXPECT_EQ(read_file(piece("4.wav")), "456789");
    EXPECT_EQ(form->status_text(), "Extract complit!");
    EXPECT_EQ(form->ProgressBar1->value(), 0);
}

}  // namespace
