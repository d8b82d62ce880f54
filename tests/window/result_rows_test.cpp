#include "result_rows.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>
#include <limits>
#include <string>
#include <vector>

#include "result_table_model.h"
#include "result_table_view.h"
#include "window_fixture.h"

namespace {

struct Appended {
    const char* type;
    std::vector<std::int64_t> positions;
};

struct ShownRow {
    std::string type;
    std::int64_t position;
    bool operator==(const ShownRow&) const = default;
    friend void PrintTo(const ShownRow& row, std::ostream* out) {
        *out << "(" << row.type << ", " << row.position << ")";
    }
};

std::vector<ShownRow> rows_of(const ResultRows& rows) {
    std::vector<ShownRow> shown;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        shown.push_back({std::string(rows[i].type), rows[i].position});
    }
    return shown;
}

TEST(ResultRows, EachRowShowsTheTypeItWasAppendedWith) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    ResultRows rows;
    for (const Appended& appended : std::vector<Appended>{{"WAVE", {100, 500}},
                                                          {"WAVEfmt", {}},
                                                          {"WAVEfmt", {3}},
                                                          {"WAVE", {20}},
                                                          {"WAVE", {21, kMax}}}) {
        rows.append(appended.type, appended.positions);
    }
    EXPECT_EQ(rows_of(rows), (std::vector<ShownRow>{{"WAVE", 100},
                                                    {"WAVE", 500},
                                                    {"WAVEfmt", 3},
                                                    {"WAVE", 20},
                                                    {"WAVE", 21},
                                                    {"WAVE", kMax}}));
}

TEST(ResultRows, ARowsTypeStaysValidWhileMoreRowsAreAppended) {
    const std::int64_t position = 8;
    ResultRows rows;
    rows.append("WAVE", std::span(&position, 1));
    const std::string_view type = rows[0].type;
    // Types short enough to be held inside the string object, a block each:
    // enough blocks for the blocks' store to grow, and move, several times.
    for (int k = 0; k < 100; ++k) {
        rows.append(k % 2 == 0 ? "RIFF" : "WAVE", std::span(&position, 1));
    }
    ASSERT_EQ(rows[0].type.data(), type.data()) << "the text of row 0 moved";
    EXPECT_EQ(type, "WAVE");
}

// A part of the window that reads the result table as it is deleted, as a
// view or an accessibility client being taken down may.
class LastLook final : public QWidget {
  public:
    LastLook(QWidget* parent, QAbstractItemModel* model, QString& seen)
        : QWidget(parent), model_(model), seen_(seen) {}
    ~LastLook() override {
        QAbstractItemModel* const model = model_.data();
        seen_ = model == nullptr ? QStringLiteral("<the model was gone>")
                                 : model->data(model->index(0, 0), Qt::DisplayRole).toString();
    }

  private:
    QPointer<QAbstractItemModel> model_;
    QString& seen_;
};

using ResultTableLifetime = WindowTest;

// The table's model and the rows it reads live until every control is gone.
TEST_F(ResultTableLifetime, TheControlsGoBeforeTheModelAndTheRows) {
    find(write_file("data.bin", "..WAVE.."));
    ASSERT_EQ(form->ListView1->model()->rowCount(), 1);
    QString seen;
    new LastLook(form->ListView1, form->ListView1->model(), seen);
    form.reset();
    EXPECT_EQ(seen.toStdString(), "WAVE");
}

}  // namespace
