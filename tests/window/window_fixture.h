#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "scratch_directory.h"
#include "scripted_dialogs.h"
#include "test_files.h"

// Failure messages show a QString as its text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// A fresh window with scripted dialogs and a temporary directory for files.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { form = std::make_unique<TForm1>(dialogs); }

    // The scratch directory's path, without a trailing separator, and a path
    // in it spelled as the window's messages spell it, with the platform's
    // separators.
    QString dir_path() const { return QString::fromStdString(scratch.root().string()); }
    QString path(const QString& name) const {
        return QDir::toNativeSeparators(dir_path() + "/" + name);
    }

    QString write_file(const QString& name, const std::string& bytes) const {
        test_files::write_file(path(name).toStdString(), bytes);
        return path(name);
    }

    // The file's bytes, or "<missing>" when there is no such file.
    static std::string read_file(const QString& file_name) {
        const std::filesystem::path file = file_name.toStdString();
        return std::filesystem::exists(file) ? test_files::read_file(file) : "<missing>";
    }

    std::vector<std::string> list_lines() const {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < form->RichEdit1.count(); ++i) {
            lines.push_back(form->RichEdit1.line(i));
        }
        return lines;
    }

    struct Row {
        std::string type;
        std::int64_t position;
        bool operator==(const Row&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Row& r) {
            return out << "(" << r.type << ", " << r.position << ")";
        }
    };
    std::vector<Row> table_rows() const {
        std::vector<Row> rows;
        const auto& all = form->result_rows();
        for (std::size_t i = 0; i < all.size(); ++i) {
            rows.push_back({std::string(all[i].type), all[i].position});
        }
        return rows;
    }

    // A click as a person makes it: through the button, so failures reach the error box.
    void find(const QString& data_file) {
        dialogs.answer_open(data_file);
        form->Button2->click();
    }

    test_files::ScratchDirectory scratch;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
};
