#include "result_table_view.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

ResultTableView::ResultTableView(QWidget* parent)
    : QAbstractScrollArea(parent), header_(new QHeaderView(Qt::Horizontal, this)) {
    header_->setSectionsClickable(false);
    header_->setHighlightSections(false);
    header_->setStretchLastSection(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        updateScrollBars();
        viewport()->update();
    });
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void ResultTableView::setModel(QAbstractItemModel* model) {
    model_ = model;
    header_->setModel(model);
    const auto changed = [this] {
        updateScrollBars();
        viewport()->update();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    layoutHeader();
    updateScrollBars();
}

int ResultTableView::rowHeight() const {
    return fontMetrics().height() + 4;
}

int ResultTableView::visibleRowCount() const {
    return std::max(1, viewport()->height() / rowHeight());
}

int ResultTableView::firstVisibleRow() const {
    return verticalScrollBar()->value();
}

void ResultTableView::updateScrollBars() {
    const int rows = model_ != nullptr ? model_->rowCount() : 0;
    verticalScrollBar()->setRange(0, std::max(0, rows - visibleRowCount()));
    verticalScrollBar()->setPageStep(visibleRowCount());
    verticalScrollBar()->setSingleStep(1);
    const int width = header_->length();
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void ResultTableView::layoutHeader() {
    const int height = header_->sizeHint().height();
    setViewportMargins(0, height, 0, 0);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), frameWidth(), area.width(), height);
}

void ResultTableView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutHeader();
    updateScrollBars();
}

void ResultTableView::scrollContentsBy(int, int) {
    header_->setOffset(horizontalScrollBar()->value());
    viewport()->update();
}

void ResultTableView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (model_ == nullptr) {
        return;
    }
    const int rows = model_->rowCount();
    const int columns = model_->columnCount();
    const int height = rowHeight();
    const int first = firstVisibleRow();
    const int last = std::min(rows, first + visibleRowCount() + 1);
    const int x_offset = horizontalScrollBar()->value();
    const QColor grid = palette().color(QPalette::Mid);

    for (int row = first; row < last; ++row) {
        const int top = (row - first) * height;
        if (row == current_) {
            painter.fillRect(0, top, header_->length() - x_offset, height,
                             palette().brush(hasFocus() ? QPalette::Highlight : QPalette::Button));
        }
        painter.setPen(row == current_ && hasFocus() ? palette().color(QPalette::HighlightedText)
                                                     : palette().color(QPalette::Text));
        for (int column = 0; column < columns; ++column) {
            const int left = header_->sectionViewportPosition(column);
            const QRect cell(left + 3, top, header_->sectionSize(column) - 6, height);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                             model_->index(row, column).data().toString());
        }
    }
    // Grid lines: one under every row shown, one after every column.
    painter.setPen(grid);
    const int bottom = (last - first) * height;
    for (int row = first; row < last; ++row) {
        const int y = (row - first + 1) * height - 1;
        painter.drawLine(0, y, header_->length() - x_offset - 1, y);
    }
    for (int column = 0; column < columns; ++column) {
        const int x = header_->sectionViewportPosition(column) + header_->sectionSize(column) - 1;
        painter.drawLine(x, 0, x, bottom - 1);
    }
}

void ResultTableView::setCurrentRow(int row) {
    const int rows = model_ != nullptr ? model_->rowCount() : 0;
    if (rows == 0) {
        return;
    }
    current_ = std::clamp(row, 0, rows - 1);
    if (current_ < firstVisibleRow()) {
        verticalScrollBar()->setValue(current_);
    } else if (current_ >= firstVisibleRow() + visibleRowCount()) {
        verticalScrollBar()->setValue(current_ - visibleRowCount() + 1);
    }
    viewport()->update();
}

void ResultTableView::keyPressEvent(QKeyEvent* event) {
    const int page = visibleRowCount();
    switch (event->key()) {
        case Qt::Key_Up:
            setCurrentRow(current_ - 1);
            break;
        case Qt::Key_Down:
            setCurrentRow(current_ + 1);
            break;
        case Qt::Key_PageUp:
            setCurrentRow(current_ - page);
            break;
        case Qt::Key_PageDown:
            setCurrentRow(current_ + page);
            break;
        case Qt::Key_Home:
            setCurrentRow(0);
            break;
        case Qt::Key_End:
            setCurrentRow(std::numeric_limits<int>::max());
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}

void ResultTableView::mousePressEvent(QMouseEvent* event) {
    const int row = firstVisibleRow() + static_cast<int>(event->position().y()) / rowHeight();
    if (model_ != nullptr && row < model_->rowCount()) {
        setCurrentRow(row);
    }
    QAbstractScrollArea::mousePressEvent(event);
}
