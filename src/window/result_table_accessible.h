#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <cstdint>

class ResultTableView;

// Lets screen readers see every ResultTableView as a table of cells with
// column headers. Safe to call more than once.
void install_result_table_accessibility();

// The index among the table's accessible children of a cell; row -1 names
// the column header. The headers come first, then the cells row by row, so
// that appending rows moves no index.
int result_table_child_index(const ResultTableView& view, int row, int column);

// The result table for assistive technology: row and column counts, the
// headers, the text of each cell, the current row as the selection.
//
// A cell's interface is made only when it is asked for, and at most a few
// thousand are kept at a time: a table of tens of millions of rows costs as
// little as one that a screen reader has only looked at a page of. Like every
// accessible interface, a cell is valid only until the table next changes
// what it keeps; hold the id from QAccessible::uniqueId, not the pointer.
class ResultTableAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit ResultTableAccessible(ResultTableView* view);
    ~ResultTableAccessible() override;

    void* interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // The cell interfaces kept at the moment.
    int keptCellCount() const { return static_cast<int>(cells_.size()); }
    // At most this many are kept; asking for one more lets all go first.
    static constexpr int kMostCellsKept = 4096;

    // A header cell (row -1) or a data cell; nullptr when there is none.
    QAccessibleInterface* cell(int row, int column) const;

  private:
    ResultTableView* view() const;
    // Lets every kept cell go unless `cells` more fit.
    void makeRoomFor(int cells) const;
    void dropCells() const;

    mutable QHash<std::int64_t, QAccessible::Id> cells_;
};
