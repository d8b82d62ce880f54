#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "scripted_dialogs.h"

// A fresh window with scripted dialogs and a temporary directory for files.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<TForm1>(dialogs);
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QString write_file(const QString& name, const std::string& bytes) const {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path(name);
    }

    static std::string read_file(const QString& file_name) {
        QFile file(file_name);
        if (!file.open(QIODevice::ReadOnly)) {
            return "<missing>";
        }
        return file.readAll().toStdString();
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

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
};
