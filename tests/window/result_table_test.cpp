#include <QAccessible>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "result_table_accessible.h"
#include "result_table_view.h"
#include "window_fixture.h"

namespace {

using ResultTableTest = WindowTest;

QString cell_text(QAccessibleTableInterface& table, int row, int column) {
    QAccessibleInterface* cell = table.cellAt(row, column);
    return cell != nullptr ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
}

// What a screen reader gets: the table, its headers, and a Find's rows.
TEST_F(ResultTableTest, AScreenReaderReadsTheRowsOfAFind) {
    form->Edit2->setText("0");
    find(write_file("data.bin", "WAVE..WAVE....WAVE"));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(form->ListView1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->role(), QAccessible::Table);
    EXPECT_EQ(view->text(QAccessible::Name), "Results");
    QAccessibleTableInterface* table = view->tableInterface();
    ASSERT_NE(table, nullptr);

    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->columnDescription(0), "Type");
    EXPECT_EQ(table->columnDescription(1), "Pos");
    QStringList read;
    for (int row = 0; row < table->rowCount(); ++row) {
        read << cell_text(*table, row, 0) + " " + cell_text(*table, row, 1);
    }
    EXPECT_EQ(read, (QStringList{"WAVE 0", "WAVE 6", "WAVE 14"}));
    EXPECT_EQ(table->cellAt(3, 0), nullptr);
    EXPECT_EQ(table->cellAt(0, 2), nullptr);

    // The children: the two headers, then the cells row by row.
    ASSERT_EQ(view->childCount(), 8);
    EXPECT_EQ(view->child(0)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(view->child(1)->text(QAccessible::Name), "Pos");
    QAccessibleInterface* cell = view->child(5);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), "6");
    EXPECT_EQ(cell->parent(), view);
    EXPECT_EQ(view->indexOfChild(cell), 5);
    QAccessibleTableCellInterface* place = cell->tableCellInterface();
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->rowIndex(), 1);
    EXPECT_EQ(place->columnIndex(), 1);
    ASSERT_EQ(place->columnHeaderCells().size(), 1);
    EXPECT_EQ(place->columnHeaderCells().front()->text(QAccessible::Name), "Pos");
    EXPECT_EQ(table->cellAt(1, 1), cell);  // asked twice, made once

    // The current row is the selection, both ways.
    EXPECT_TRUE(table->selectedRows().isEmpty());
    EXPECT_TRUE(table->selectRow(2));
    EXPECT_EQ(form->ListView1->currentRow(), 2);
    EXPECT_EQ(table->selectedRows(), QList<int>{2});
    EXPECT_TRUE(table->cellAt(2, 0)->state().selected);
    EXPECT_FALSE(cell->state().selected);
    EXPECT_EQ(table->selectedCellCount(), 2);
    QTest::keyClick(form->ListView1, Qt::Key_Up);
    EXPECT_EQ(table->selectedRows(), QList<int>{1});
    EXPECT_TRUE(cell->tableCellInterface()->isSelected());
    EXPECT_FALSE(table->selectRow(3));

    // Rows a later Find appends are read at once.
    find(write_file("more.bin", "..WAVE"));
    EXPECT_EQ(table->rowCount(), 4);
    EXPECT_EQ(cell_text(*table, 3, 1), "2");
    EXPECT_EQ(cell->text(QAccessible::Name), "6");
}

// A table is read a page at a time, but nothing stops a reader from walking
// all of it: cells are made on demand and let go in bulk.
TEST_F(ResultTableTest, WalkingEveryCellKeepsOnlyAFewThousand) {
    constexpr int kRows = 20000;
    form->Edit1->setText("AAAA");
    form->Edit2->setText("0");
    find(write_file("data.bin", std::string(kRows + 3, 'A')));
    auto* view =
        static_cast<ResultTableAccessible*>(QAccessible::queryAccessibleInterface(form->ListView1));
    ASSERT_EQ(view->rowCount(), kRows);
    int most_kept = 0;
    int wrong = 0;
    for (int row = 0; row < kRows; ++row) {
        wrong += cell_text(*view, row, 1) != QString::number(row);
        most_kept = std::max(most_kept, view->keptCellCount());
    }
    EXPECT_EQ(wrong, 0);
    // One cell a row: the cells fill up to the bound, are let go, fill again.
    EXPECT_EQ(most_kept, ResultTableAccessible::kMostCellsKept);
}

// A heading longer than its column is cut short with "…" and shown whole in
// the tooltip; a text that fits is shown as it is, with no tooltip.
TEST_F(ResultTableTest, ALongHeadingIsElidedAndShownWholeAsTheTooltip) {
    const QString heading = QStringLiteral("WAVE файлы из архива игры");
    form->Edit1->setText(heading);
    find(write_file("data.bin", "..WAVE.."));
    ResultTableView& view = *form->ListView1;
    const QModelIndex type = view.model()->index(0, 0);
    EXPECT_EQ(type.data().toString(), heading);
    EXPECT_EQ(type.data(Qt::ToolTipRole).toString(), heading);

    const QString shown = view.shownText(0, 0);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_TRUE(heading.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_LE(view.viewport()->fontMetrics().horizontalAdvance(shown),
              view.header()->sectionSize(0));
    EXPECT_EQ(view.shownText(0, 1), "-6");

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const auto tooltip_at = [&](int column) {
        QToolTip::hideText();  // hides after a short delay
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        const QPoint at = view.cellRect(0, column).center();
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tooltip_at(0), heading);
    EXPECT_EQ(tooltip_at(1), QString());
}

}  // namespace
