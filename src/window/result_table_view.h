#pragma once

#include <QAbstractScrollArea>

class QAbstractItemModel;
class QHeaderView;

// A report-style table with grid lines that paints only the rows in sight.
// Unlike QTableView it keeps nothing per row (QTableView's vertical header
// holds an entry for every row), so tens of millions of rows cost nothing
// beyond the model's own data. A text too long for its column is cut short
// with "…"; hovering over it shows the model's tooltip, the whole text.
class ResultTableView final : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit ResultTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return model_; }
    QHeaderView* header() const { return header_; }

    // The current row, -1 before the first is chosen. Choosing one scrolls
    // it into sight.
    int currentRow() const { return current_; }
    void setCurrentRow(int row);
    int firstVisibleRow() const;
    int visibleRowCount() const;
    int rowHeight() const;
    // The row painted at height y of the viewport; it may be past the last.
    int rowAt(int y) const;

    // Where a cell is painted, in viewport coordinates; it may lie outside
    // the viewport when the row is scrolled out of sight.
    QRect cellRect(int row, int column) const;
    // The cell's text as painted: cut short with "…" when it is wider than
    // its column.
    QString shownText(int row, int column) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

  private:
    void updateScrollBars();
    void layoutHeader();
    void announceCurrentRow();
    void announceInsertedRows(int first, int last);
    // The cell's text area: the cell less a margin on either side.
    QRect textRect(int row, int column) const;

    QAbstractItemModel* model_ = nullptr;
    QHeaderView* header_ = nullptr;
    int current_ = -1;
};
