/*
 * Round trips and failure paths for SaveList (Button4) and LoadList (Button5). LoadList runs two
 * open dialogs in order, first for the list and then for the data file, with the notice "Теперь
 * открой файл" between them. Tests therefore queue their answers with answer_open in that same
 * order. The checks cover the lines loaded, the data file recorded and the pieces All cuts from a
 * loaded list, plus the errors for directories, data files picked by mistake and saves that cannot
 * be created.
 */
#include "richedit_lists.h"
#include "system_words.h"
#include "window_fixture.h"

namespace {

using ListFileWindowTest = WindowTest;

TEST_F(ListFileWindowTest, SavedListLoadsBackAndCutsTheSamePieces) {
    using namespace std::string_literals;
    // The buffer is 5 dots, a 12-byte RIFF header, 7 dots, a second header and "tail", 40 bytes in
    // all. The hits are reported at 5 and 24, so the list reads 5, 24, 40.
    const std::string riff = "RIFF\0\0\0\0WAVE"s;
    const std::string bytes = std::string(5, '.') + riff + std::string(7, '.') + riff + "tail";
    const QString data = write_file("data.bin", bytes);
    find(data);
    const auto searched = list_lines();
    ASSERT_EQ(searched.size(), 3u);

    dialogs.answer_save(path("list.rtf"));
    form->Button4->click();
    // SaveList writes the list as RTF.
    EXPECT_TRUE(read_file(path("list.rtf")).starts_with("{\\rtf"));

    // A fresh form shares the same scripted dialogs, so its list and data file can come only from
    // the saved file and the answers below.
    TForm1 later(dialogs);
    dialogs.answer_open(path("list.rtf"));
    dialogs.answer_open(data);
    later.Button5->click();
    ASSERT_EQ(later.RichEdit1.count(), searched.size());
    for (std::size_t i = 0; i < searched.size(); ++i) {
        EXPECT_EQ(later.RichEdit1.line(i), searched[i]);
    }
    EXPECT_EQ(later.OpenDialog1.file_name(), data);
    EXPECT_EQ(dialogs.notices().size(), 1u);
    EXPECT_EQ(dialogs.notices()[0].text, "Теперь открой файл");

    later.Edit5->setText(dir_path() + "/");
    later.Button3->click();
    // All cuts each piece from one list line to the next: 5 to 24 gives 19 bytes, and 24 to the
    // end at 40 gives the rest.
    EXPECT_EQ(read_file(path(QString::fromStdString(searched[0]) + ".wav")), bytes.substr(5, 19));
    EXPECT_EQ(read_file(path(QString::fromStdString(searched[1]) + ".wav")), bytes.substr(24));
    EXPECT_EQ(later.status_text(), "Extract complit!");
}

TEST_F(ListFileWindowTest, LoadListAlwaysAsksForTheDataFileAgain) {
    // The list holds "7", then find appends -6 (WAVE at 2, minus 8) and the size 8.
    form->RichEdit1.append("7");
    find(write_file("data.bin", "..WAVE.."));
    const auto rows = table_rows();

    // Cancelled both times: the list stays, the notice comes, the data file is cleared.
    dialogs.answer_open(std::nullopt);
    dialogs.answer_open(std::nullopt);
    form->Button5->click();
    EXPECT_EQ(list_lines(), (std::vector<std::string>{"7", "-6", "8"}));
    EXPECT_EQ(dialogs.shown,
              (std::vector<ScriptedDialogs::Shown>{{"message", "Message", "Теперь открой файл"}}));
    EXPECT_TRUE(form->OpenDialog1.file_name().isEmpty());
    // Both queued answers were consumed, so the data dialog ran even though the list dialog was
    // cancelled.
    EXPECT_TRUE(dialogs.script_used_up());
    EXPECT_EQ(dialogs.open_offered.back(), QString());

    // A list loaded replaces the list but leaves the result table alone.
    dialogs.answer_open(write_file("list.txt", "1\r\n2\r\n"));
    dialogs.answer_open(std::nullopt);
    form->Button5->click();
    EXPECT_EQ(list_lines(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(table_rows(), rows);
    EXPECT_TRUE(form->OpenDialog1.file_name().isEmpty());
}

TEST_F(ListFileWindowTest, ListsOfARichEditControlLoadAsItShowsThem) {
    const QString data = write_file("data.bin", std::string(900, '.'));
    for (const char* name : test_files::kRichEditLists) {
        SCOPED_TRACE(name);
        dialogs.answer_open(
            QString::fromStdString(test_files::richedit_list(name, ".rtf").string()));
        dialogs.answer_open(data);
        form->Button5->click();
        EXPECT_EQ(list_lines(), test_files::richedit_list_lines(name));
    }
    // A list appended line by line ends with an empty paragraph: taken for
    // a line, it would end All with an error at the last pair.
    dialogs.answer_open(
        QString::fromStdString(test_files::richedit_list("appended_positions", ".rtf").string()));
    dialogs.answer_open(data);
    form->Button5->click();
    form->Edit5->setText(dir_path() + "/");
    form->Button3->click();
    EXPECT_TRUE(dialogs.error_texts().empty());
    EXPECT_EQ(read_file(path("100.wav")), std::string(400, '.'));
    EXPECT_EQ(read_file(path("500.wav")), std::string(400, '.'));
    EXPECT_EQ(form->status_text(), "Extract complit!");
}

TEST_F(ListFileWindowTest, FailedLoadShowsTheErrorAndSkipsTheRest) {
    form->RichEdit1.append("7");
    // Reading the list fails, so there is no notice and no second dialog; the directory's name is
    // still recorded and the list keeps "7".
    dialogs.answer_open(dir_path());  // a directory cannot be read as a list
    form->Button5->click();
    EXPECT_EQ(dialogs.error_texts(),
              std::vector<QString>{"Cannot open '" + dir_path() +
                                   "': it is a directory, not a regular file"});
    EXPECT_TRUE(dialogs.notices().empty());
    EXPECT_EQ(form->OpenDialog1.file_name(), dir_path());
    EXPECT_EQ(list_lines(), (std::vector<std::string>{"7"}));
}

TEST_F(ListFileWindowTest, DataFileChosenAsAListLeavesTheList) {
    // One dialog serves lists and data files, so a data file is easy to pick
    // by mistake: it fails at its first NUL byte or its first overlong line.
    using namespace std::string_literals;
    form->RichEdit1.append("7");
    // The first file fails on the NUL in its header. The second fails on its 40,000-character
    // line, above the limit of 32767.
    const std::vector<std::pair<QString, QString>> cases = {
        {write_file("sound.wav", "RIFF\x24\0\0\0WAVE"s), "line 1 holds a NUL byte"},
        {write_file("text.bin", "1\n" + std::string(40'000, 'A')),
         "line 2 is longer than 32767 characters"},
    };
    for (const auto& [data, reason] : cases) {
        dialogs.answer_open(data);
        form->Button5->click();
        ASSERT_EQ(dialogs.errors().size(), 1u);
        EXPECT_EQ(dialogs.errors()[0].text, "'" + data + "' is no list file: " + reason);
        EXPECT_TRUE(dialogs.notices().empty());
        EXPECT_EQ(list_lines(), (std::vector<std::string>{"7"}));
        // Cleared so the next case's single error is counted alone.
        dialogs.shown.clear();
    }
}

TEST_F(ListFileWindowTest, SaveListCancelledOrFailing) {
    form->RichEdit1.append("7");
    // A cancelled save dialog shows nothing.
    dialogs.answer_save(std::nullopt);
    form->Button4->click();
    EXPECT_TRUE(dialogs.shown.empty());

    // The folder to save in is the file that is not there.
    const QString unwritable = path("no-such-dir/list.rtf");
    dialogs.answer_save(unwritable);
    form->Button4->click();
    // The reason text comes from test_files, so the expected message follows the platform's
    // wording for a missing path.
    EXPECT_EQ(dialogs.error_texts(),
              std::vector<QString>{"Cannot create '" + unwritable + "': " +
                                   QString::fromStdString(test_files::missing_file_reason())});
}

}  // namespace
