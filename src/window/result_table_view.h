#pragma once

#include <QAbstractScrollArea>

class QAbstractItemModel;
class QHeaderView;

// A report-style table with grid lines that paints only the rows in sight.
// Unlike QTableView it keeps nothing per row (QTableView's vertical header
// holds an entry for every row), so tens of millions of rows cost nothing
// beyond the model's own data.
class ResultTableView final : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit ResultTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return model_; }
    QHeaderView* header() const { return header_; }

    int currentRow() const { return current_; }
    int firstVisibleRow() const;
    int rowHeight() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    int visibleRowCount() const;
    void setCurrentRow(int row);
    void updateScrollBars();
    void layoutHeader();

    QAbstractItemModel* model_ = nullptr;
    QHeaderView* header_ = nullptr;
    int current_ = -1;
};
