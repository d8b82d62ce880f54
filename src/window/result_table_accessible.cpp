/*
 * Exposes ResultTableView to assistive technology. A factory, installed once, makes a
 * ResultTableAccessible for each view; it reads counts and the selection from the view and its
 * model. It builds ResultCellAccessible objects only when they are asked for, registers each with
 * QAccessible and keeps the id in cells_, keyed by child position. The whole cache is dropped when
 * full, when the model changes other than by appended rows, and when the table interface goes.
 * Child positions put the header row first, then the data rows in order.
 */
#include "result_table_accessible.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <algorithm>
#include <limits>

#include "result_table_view.h"

namespace {

// Being -1, the header row maps through child_position onto positions 0 to columns−1.
constexpr int kHeaderRow = -1;

// One cell of the table, or one column header. The table's interface owns
// it, and that goes with the view, so the view outlives every cell.
class ResultCellAccessible final : public QAccessibleInterface,
                                   public QAccessibleTableCellInterface {
  public:
    // Only the view and coordinates are held; every query checks them against the model as it is
    // now.
    ResultCellAccessible(ResultTableView& view, int row, int column)
        : view_(view), row_(row), column_(column) {}

    bool isValid() const override {
        // The model may have shrunk since the cell was made; text, rect and state all check this
        // first.
        const QAbstractItemModel* model = view_.model();
        return model != nullptr && column_ < model->columnCount() &&
               (row_ == kHeaderRow || row_ < model->rowCount());
    }
    // The cell has no QObject and is known to QAccessible only by its registered id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return table()->window(); }
    QAccessibleInterface* parent() const override { return table(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text which) const override {
        if (which != QAccessible::Name || !isValid()) {
            return {};
        }
        const QAbstractItemModel& model = *view_.model();
        return row_ == kHeaderRow ? model.headerData(column_, Qt::Horizontal).toString()
                                  : model.index(row_, column_).data().toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        if (row_ == kHeaderRow) {
            const QHeaderView& header = *view_.header();
            // The section's position inside the header is mapped to global coordinates, and the
            // cell spans the header's full height.
            return {header.mapToGlobal(QPoint(header.sectionViewportPosition(column_), 0)),
                    QSize(header.sectionSize(column_), header.height())};
        }
        const QRect cell = view_.cellRect(row_, column_);
        // Rows scrolled out of view get positions above or below the viewport.
        return {view_.viewport()->mapToGlobal(cell.topLeft()), cell.size()};
    }

    QAccessible::Role role() const override {
        return row_ == kHeaderRow ? QAccessible::ColumnHeader : QAccessible::Cell;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        if (row_ == kHeaderRow) {
            return state;
        }
        const int first = view_.firstVisibleRow();
        // Rows outside the visible window stay valid but are flagged invisible and offscreen.
        if (row_ < first || row_ >= first + view_.visibleRowCount()) {
            state.invisible = true;
            state.offscreen = true;
        }
        state.selectable = true;
        state.focusable = true;
        // Selection is only the current row, so each of its cells is selected; they count as
        // focused only while the view has focus.
        state.selected = isSelected();
        state.focused = state.selected && view_.hasFocus();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface) {
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        return nullptr;
    }

    bool isSelected() const override { return row_ != kHeaderRow && view_.currentRow() == row_; }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        if (row_ == kHeaderRow || !isValid()) {
            return {};
        }
        return {table_interface()->cell(kHeaderRow, column_)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        // QAccessible's interface for the view, made through the factory when it does not exist
        // yet.
        return QAccessible::queryAccessibleInterface(&view_);
    }

  private:
    ResultTableAccessible* table_interface() const {
        return static_cast<ResultTableAccessible*>(table());
    }

    ResultTableView& view_;
    int row_;
    int column_;
};

QAccessibleInterface* make_result_table_accessible(const QString& class_name, QObject* object) {
    // Matching the exact class name, confirmed by qobject_cast, leaves every other widget to Qt's
    // own factories.
    if (class_name == QLatin1String("ResultTableView")) {
        if (auto* view = qobject_cast<ResultTableView*>(object)) {
            return new ResultTableAccessible(view);
        }
    }
    return nullptr;
}

// Where a cell stands among the table's children, the header row first; 64-bit,
// so that it is exact for any row.
std::int64_t child_position(int row, int column, int columns) {
    // With 2 columns, header (-1,0) is 0 and (-1,1) is 1, cell (0,0) is 2, and cell (5,1) is 13.
    return (std::int64_t{row} + 1) * columns + column;
}

// Child indexes are int: a table too long for them shows its first rows only.
int clamp_to_int(std::int64_t value) {
    return static_cast<int>(std::min<std::int64_t>(value, std::numeric_limits<int>::max()));
}

}  // namespace

void install_result_table_accessibility() {
    // A function-local static is initialised only once, so the factory is installed once however
    // many views call this.
    static const bool installed = [] {
        QAccessible::installFactory(&make_result_table_accessible);
        return true;
    }();
    static_cast<void>(installed);
}

int result_table_child_index(const ResultTableView& view, int row, int column) {
    const int columns = view.model() != nullptr ? view.model()->columnCount() : 0;
    const std::int64_t index = child_position(row, column, columns);
    // -1 stands for a cell whose position does not fit int.
    return index > std::numeric_limits<int>::max() ? -1 : static_cast<int>(index);
}

ResultTableAccessible::ResultTableAccessible(ResultTableView* view)
    : QAccessibleWidget(view, QAccessible::Table) {}

ResultTableAccessible::~ResultTableAccessible() {
    // Each kept cell refers to the view, so the registered interfaces are deleted along with the
    // table interface.
    dropCells();
}

ResultTableView* ResultTableAccessible::view() const {
    return static_cast<ResultTableView*>(widget());
}

void* ResultTableAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface) {
        return static_cast<QAccessibleTableInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

int ResultTableAccessible::columnCount() const {
    return view()->model() != nullptr ? view()->model()->columnCount() : 0;
}

int ResultTableAccessible::rowCount() const {
    return view()->model() != nullptr ? view()->model()->rowCount() : 0;
}

int ResultTableAccessible::childCount() const {
    // The header row plus every data row: 3 rows by 2 columns gives 8 children.
    return clamp_to_int((std::int64_t{rowCount()} + 1) * columnCount());
}

QAccessibleInterface* ResultTableAccessible::child(int index) const {
    const int columns = columnCount();
    if (index < 0 || index >= childCount() || columns == 0) {
        return nullptr;
    }
    // Inverts child_position: index 5 with 2 columns gives row 5/2−1 = 1 and column 5%2 = 1.
    return cell(index / columns - 1, index % columns);
}

int ResultTableAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Only cells of this table count; their parent() is the interface QAccessible keeps for this
    // view.
    if (child == nullptr || child->parent() != this) {
        return -1;
    }
    auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    if (cell == nullptr) {
        return -1;
    }
    return result_table_child_index(*view(), cell->rowIndex(), cell->columnIndex());
}

QAccessibleInterface* ResultTableAccessible::childAt(int x, int y) const {
    const QPoint global(x, y);
    const QHeaderView& header = *view()->header();
    const QPoint in_header = header.mapFromGlobal(global);
    if (header.rect().contains(in_header)) {
        // Past the last section, logicalIndexAt gives -1, and cell() then returns nullptr.
        return cell(kHeaderRow, header.logicalIndexAt(in_header.x()));
    }
    const QPoint in_viewport = view()->viewport()->mapFromGlobal(global);
    if (!view()->viewport()->rect().contains(in_viewport)) {
        return nullptr;
    }
    // A point below the last row gives a row past rowCount, which cell() turns into nullptr.
    return cell(view()->rowAt(in_viewport.y()), header.logicalIndexAt(in_viewport.x()));
}

QAccessibleInterface* ResultTableAccessible::focusChild() const {
    if (!view()->hasFocus() || view()->currentRow() < 0) {
        return nullptr;
    }
    // Focus is reported on column 0 of the current row, matching the view's announcements.
    return cell(view()->currentRow(), 0);
}

QAccessibleInterface* ResultTableAccessible::cellAt(int row, int column) const {
    // cellAt covers data cells only; the header row is reachable through cell() and
    // columnHeaderCells.
    return row < 0 ? nullptr : cell(row, column);
}

QAccessibleInterface* ResultTableAccessible::cell(int row, int column) const {
    if (row < kHeaderRow || row >= rowCount() || column < 0 || column >= columnCount()) {
        return nullptr;
    }
    const std::int64_t key = child_position(row, column, columnCount());
    // A kept id hands back the same interface for a cell for as long as it is kept.
    if (const auto kept = cells_.constFind(key); kept != cells_.cend()) {
        return QAccessible::accessibleInterface(*kept);
    }
    // Room is made before the insert, so the new cell is never among those dropped. At 4096 kept,
    // all go and this one becomes the only one.
    makeRoomFor(1);
    auto* made = new ResultCellAccessible(*view(), row, column);
    // Registration gives QAccessible the object; dropCells deletes it through its id.
    cells_.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

void ResultTableAccessible::makeRoomFor(int cells) const {
    // With 4095 kept and 2 asked for, 4097 exceeds 4096, so all are dropped.
    if (cells_.size() + cells > kMostCellsKept) {
        dropCells();
    }
}

void ResultTableAccessible::dropCells() const {
    for (const QAccessible::Id id : std::as_const(cells_)) {
        QAccessible::deleteAccessibleInterface(id);
    }
    cells_.clear();
}

int ResultTableAccessible::selectedCellCount() const {
    // The whole current row counts as selected, one cell per column.
    return view()->currentRow() >= 0 ? columnCount() : 0;
}

QList<QAccessibleInterface*> ResultTableAccessible::selectedCells() const {
    QList<QAccessibleInterface*> selected;
    if (view()->currentRow() >= 0) {
        // Room for the whole row first, so that no cell of it is let go
        // before the list is handed out.
        makeRoomFor(columnCount());
        for (int column = 0; column < columnCount(); ++column) {
            selected.append(cell(view()->currentRow(), column));
        }
    }
    return selected;
}

QString ResultTableAccessible::columnDescription(int column) const {
    return view()->model() != nullptr
               ? view()->model()->headerData(column, Qt::Horizontal).toString()
               : QString();
}

int ResultTableAccessible::selectedRowCount() const {
    return view()->currentRow() >= 0 ? 1 : 0;
}

QList<int> ResultTableAccessible::selectedRows() const {
    if (view()->currentRow() < 0) {
        return {};
    }
    return {view()->currentRow()};
}

bool ResultTableAccessible::isRowSelected(int row) const {
    return row >= 0 && row == view()->currentRow();
}

bool ResultTableAccessible::selectRow(int row) {
    if (row < 0 || row >= rowCount()) {
        return false;
    }
    // setCurrentRow clamps, scrolls the row into view and announces the new selection.
    view()->setCurrentRow(row);
    return true;
}

void ResultTableAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
    // Rows are appended after every kept cell, whose index therefore stays;
    // any other change may move them all.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::RowsInserted) {
        dropCells();
    }
}
