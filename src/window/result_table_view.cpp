/*
 * A scroll area that draws the result table itself. A QHeaderView child sits in the viewport's top
 * margin, and rows of one fixed height are painted straight from the model. The vertical scroll
 * bar counts rows, not pixels, so its value is the first visible row; the horizontal one counts
 * pixels and shifts the header's offset. current_ is the only selection: setCurrentRow scrolls it
 * into view and announces it to accessibility. Inserted model rows refresh the scroll bars and are
 * announced the same way. Nothing is painted until setModel has been called.
 */
#include "result_table_view.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <limits>

#include "result_table_accessible.h"

namespace {

constexpr int kTextMargin = 3;

}  // namespace

ResultTableView::ResultTableView(QWidget* parent)
    : QAbstractScrollArea(parent), header_(new QHeaderView(Qt::Horizontal, this)) {
    // Makes Qt build a ResultTableAccessible for this view; repeated calls from further views
    // install nothing more.
    install_result_table_accessibility();
    header_->setSectionsClickable(false);
    header_->setHighlightSections(false);
    header_->setStretchLastSection(false);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A resized column changes the header's length, and with it the horizontal scroll range.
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
    // The header shares the model, so its sections follow the model's columnCount and headerData.
    header_->setModel(model);
    const auto changed = [this] {
        updateScrollBars();
        viewport()->update();
    };
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this, changed](const QModelIndex&, int first, int last) {
                changed();
                announceInsertedRows(first, last);
            });
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
    // The header's margin sets the viewport height, which updateScrollBars reads, so the layout
    // comes first.
    layoutHeader();
    updateScrollBars();
}

int ResultTableView::rowHeight() const {
    return fontMetrics().height() + 4;
}

int ResultTableView::visibleRowCount() const {
    // At least 1, so that a viewport shorter than one row still pages and scrolls by a row.
    return std::max(1, viewport()->height() / rowHeight());
}

int ResultTableView::rowAt(int y) const {
    // y is in viewport coordinates. With rowHeight 20, first row 100 and y 45, the result is row
    // 102. It can exceed the model's row count, so callers check it.
    return firstVisibleRow() + y / rowHeight();
}

int ResultTableView::firstVisibleRow() const {
    return verticalScrollBar()->value();
}

QRect ResultTableView::cellRect(int row, int column) const {
    // The top is measured from the first visible row, so rows above it get a negative y.
    return {header_->sectionViewportPosition(column), (row - firstVisibleRow()) * rowHeight(),
            header_->sectionSize(column), rowHeight()};
}

QRect ResultTableView::textRect(int row, int column) const {
    return cellRect(row, column).adjusted(kTextMargin, 0, -kTextMargin, 0);
}

QString ResultTableView::shownText(int row, int column) const {
    // Elided to the text rect's width; viewportEvent compares this with the full text to decide on
    // a tooltip.
    const QString text = model_->index(row, column).data().toString();
    return viewport()->fontMetrics().elidedText(text, Qt::ElideRight,
                                                textRect(row, column).width());
}

void ResultTableView::updateScrollBars() {
    const int rows = model_ != nullptr ? model_->rowCount() : 0;
    // With 1000 rows and 25 visible, the range is 0 to 975, so the last page stays full.
    verticalScrollBar()->setRange(0, std::max(0, rows - visibleRowCount()));
    verticalScrollBar()->setPageStep(visibleRowCount());
    verticalScrollBar()->setSingleStep(1);
    const int width = header_->length();
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void ResultTableView::layoutHeader() {
    const int height = header_->sizeHint().height();
    // The header's height is reserved as the viewport's top margin, and the header is laid into
    // that strip just inside the frame.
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
    // Vertical scrolling needs only a repaint, because paintEvent reads the scroll value itself;
    // dx and dy are not used.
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
    // The +1 paints the partly shown row at the bottom edge.
    const int last = std::min(rows, first + visibleRowCount() + 1);
    const int x_offset = horizontalScrollBar()->value();
    const QColor grid = palette().color(QPalette::Mid);

    for (int row = first; row < last; ++row) {
        const int top = (row - first) * height;
        if (row == current_) {
            // The fill stops at the header's length minus the scroll offset, so it spans only the
            // columns. It uses the Highlight colour with focus and the Button colour without.
            painter.fillRect(0, top, header_->length() - x_offset, height,
                             palette().brush(hasFocus() ? QPalette::Highlight : QPalette::Button));
        }
        painter.setPen(row == current_ && hasFocus() ? palette().color(QPalette::HighlightedText)
                                                     : palette().color(QPalette::Text));
        for (int column = 0; column < columns; ++column) {
            painter.drawText(textRect(row, column), Qt::AlignLeft | Qt::AlignVCenter,
                             shownText(row, column));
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
        // Column lines stop at the bottom of the last painted row.
        painter.drawLine(x, 0, x, bottom - 1);
    }
}

bool ResultTableView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip || model_ == nullptr) {
        return QAbstractScrollArea::viewportEvent(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    // logicalIndexAt gives -1 past the last column, and rowAt can pass the last row; both are
    // checked below.
    const int row = rowAt(help->pos().y());
    const int column = header_->logicalIndexAt(help->pos().x());
    // Only a text cut short needs its whole text shown.
    if (row < model_->rowCount() && column >= 0) {
        const QString text = model_->index(row, column).data().toString();
        if (shownText(row, column) != text) {
            QToolTip::showText(help->globalPos(),
                               model_->index(row, column).data(Qt::ToolTipRole).toString(),
                               viewport(), cellRect(row, column));
            return true;
        }
    }
    // Returning true after hiding keeps the base handling from showing a tooltip of its own for
    // text that fits.
    QToolTip::hideText();
    event->ignore();
    return true;
}

void ResultTableView::setCurrentRow(int row) {
    // With no rows, current_ is left unchanged.
    const int rows = model_ != nullptr ? model_->rowCount() : 0;
    if (rows == 0) {
        return;
    }
    // The clamp lets End pass int's maximum and land on the last row.
    current_ = std::clamp(row, 0, rows - 1);
    if (current_ < firstVisibleRow()) {
        verticalScrollBar()->setValue(current_);
    } else if (current_ >= firstVisibleRow() + visibleRowCount()) {
        // Brings the row in at the bottom: current 50 with 20 visible rows makes 31 the first row.
        verticalScrollBar()->setValue(current_ - visibleRowCount() + 1);
    }
    viewport()->update();
    announceCurrentRow();
}

void ResultTableView::announceCurrentRow() {
    if (!QAccessible::isActive() || current_ < 0) {
        return;
    }
    QAccessibleEvent selection(this, QAccessible::Selection);
    // The event names column 0 of the current row, the same child that focusChild reports. The
    // index is -1 when it does not fit int.
    selection.setChild(result_table_child_index(*this, current_, 0));
    QAccessible::updateAccessibility(&selection);
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(result_table_child_index(*this, current_, 0));
        QAccessible::updateAccessibility(&focus);
    }
}

void ResultTableView::announceInsertedRows(int first, int last) {
    if (!QAccessible::isActive()) {
        return;
    }
    // Qt passes this event to the table interface's modelChange, which keeps its cached cells for
    // inserted rows.
    QAccessibleTableModelChangeEvent inserted(this, QAccessibleTableModelChangeEvent::RowsInserted);
    inserted.setFirstRow(first);
    inserted.setLastRow(last);
    QAccessible::updateAccessibility(&inserted);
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
    const int row = rowAt(static_cast<int>(event->position().y()));
    // rowAt can point below the last row; a click there changes nothing.
    if (model_ != nullptr && row < model_->rowCount()) {
        setCurrentRow(row);
    }
    QAbstractScrollArea::mousePressEvent(event);
}
