// Names outside ASCII reach the core whole from the dialogs and the fields,
// on Windows as UTF-8; a name that cannot become a path is an error, not a
// quiet Find; and the error boxes spell paths with the platform's separators.
#include <QDir>
#include <QFile>

#include "riff_files.h"
#include "window_fixture.h"

namespace {

// Qt's own file calls, which take every name as it is on each platform.
void put_file(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
}

class NonAsciiFolder : public WindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NonAsciiFolder, FindAllAndSaveListWorkInIt) {
    const QString folder = path(QString::fromUtf8(GetParam()));
    // The window uses the prefix as typed: its folder is there already.
    ASSERT_TRUE(QDir().mkpath(folder + "/Куски"));
    const std::string bytes = test_files::three_riffs();
    put_file(folder + "/данные.bin", bytes);

    find(folder + "/данные.bin");
    EXPECT_EQ(list_lines(), (std::vector<std::string>{"10", "46", "83", "121"}));
    form->Edit5->setText(folder + "/Куски/片-");
    form->Button3->click();
    dialogs.answer_save(folder + "/список 😀.rtf");
    form->Button4->click();

    for (const auto& shown : dialogs.shown) {
        ADD_FAILURE() << shown.text.toStdString();
    }
    EXPECT_EQ(form->status_text(), "Extract complit!");
    EXPECT_EQ(bytes_of(folder + "/Куски/片-10.wav"), bytes.substr(10, 36));
    EXPECT_EQ(bytes_of(folder + "/Куски/片-83.wav"), bytes.substr(83, 38));
    EXPECT_NE(bytes_of(folder + "/список 😀.rtf"), "<missing>");
}

INSTANTIATE_TEST_SUITE_P(Scripts, NonAsciiFolder,
                         ::testing::Values("Мои программы", "数据 文件夹", "🎵 звуки"));

using FileNamesTest = WindowTest;

// A lone surrogate: what no file name on either platform spells.
const QString kNotText = QStringLiteral("bad") + QChar(0xD800) + QStringLiteral(".bin");

TEST_F(FileNamesTest, ANameThatCannotBeAPathShowsTheErrorBox) {
    find(path(kNotText));
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_TRUE(dialogs.errors()[0].text.startsWith("Cannot use the name '"));
    EXPECT_TRUE(dialogs.errors()[0].text.endsWith(
        "' as a path: it holds a character that is not Unicode text"));
    EXPECT_EQ(form->RichEdit1.count(), 0u);
}

TEST_F(FileNamesTest, ErrorBoxesSpellPathsWithThePlatformsSeparators) {
    put_file(path("data.bin"), "0123456789");
    form->Edit1->setText("\x01\x02\x03\x04");
    find(path("data.bin"));
    put_file(path("taken"), "a file where the prefix wants a folder");
    form->Edit5->setText(path("taken/"));
    form->Edit3->setText("0");
    form->Edit4->setText("2");
    form->Button1->click();
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_TRUE(
        dialogs.errors()[0].text.startsWith("Cannot create '" + path("taken/0.wav") + "': "))
        << dialogs.errors()[0].text.toStdString();
#ifdef _WIN32
    EXPECT_FALSE(dialogs.errors()[0].text.contains('/')) << dialogs.errors()[0].text.toStdString();
#endif
}

}  // namespace
