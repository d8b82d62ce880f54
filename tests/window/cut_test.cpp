#include <QFile>
#include <QTest>
#include <QTimer>
#include <initializer_list>

#include "window_fixture.h"

namespace {

// Three RIFF files in a container, after 10 bytes of something else.
std::string three_riffs() {
    std::string bytes(10, '#');
    for (int k = 0; k < 3; ++k) {
        std::string riff =
            std::string("RIFF\x10\x00\x00\x00WAVEfmt ", 16) + std::string(20 + k, 'a' + k);
        bytes += riff;
    }
    return bytes;
}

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
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_TRUE(dialogs.errors()[0].text.contains("'2O'"));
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
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_FALSE(QFile::exists(piece("10.wav")));
    EXPECT_EQ(form->status_text(), "Find complit!");
}

TEST_F(CutTest, AFailingPieceEndsTheBatchAndKeepsWhatWasDone) {
    prepare({"0", "2", "4", "zz", "8"});
    form->Button3->click();
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_TRUE(dialogs.errors()[0].text.contains("'zz'"));
    EXPECT_EQ(read_file(piece("0.wav")), "01");
    EXPECT_EQ(read_file(piece("2.wav")), "23");
    EXPECT_FALSE(QFile::exists(piece("4.wav")));
    EXPECT_FALSE(QFile::exists(piece("zz.wav")));
    EXPECT_EQ(form->ProgressBar1->value(), 1);
    EXPECT_EQ(form->status_text(), dir_path() + "/2.wav ok!");
}

// What a person may do while All lets events run between pieces.
TEST_F(CutTest, LoadListDuringAllEndsTheBatchWithOneNotice) {
    prepare({"0", "2", "4", "6", "8", "10"});
    const QString list = write_file("list.txt", "1\n3\n5\n7\n");
    QTimer::singleShot(0, form.get(), [&] {
        dialogs.answer_open(list);
        dialogs.answer_open(std::nullopt);
        form->Button5->click();
    });
    form->Button3->click();
    EXPECT_TRUE(dialogs.errors().empty());
    EXPECT_EQ(dialogs.notices().size(), 2u);
    EXPECT_EQ(dialogs.notices().back().text, "Файл не открыт!");
    EXPECT_EQ(list_lines(), (std::vector<std::string>{"1", "3", "5", "7"}));
    EXPECT_TRUE(QFile::exists(piece("0.wav")));
    EXPECT_FALSE(QFile::exists(piece("2.wav")));
    EXPECT_FALSE(QFile::exists(piece("3.wav")));
    EXPECT_EQ(form->status_text(), dir_path() + "/0.wav ok!");
}

TEST_F(CutTest, ClosingTheWindowDuringAllStopsTheBatch) {
    prepare({"0", "2", "4", "6"});
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    form->Button3->click();
    EXPECT_TRUE(QFile::exists(piece("0.wav")));
    EXPECT_FALSE(QFile::exists(piece("2.wav")));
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
