/*
 * Presents ResultRows as a two-column Qt table model, with the Type text and the position in
 * decimal. published_ is the row count that views have been told of. Rows appended to ResultRows
 * stay unseen until publish_appended_rows raises it between beginInsertRows and endInsertRows.
 * Counts are capped at int's maximum.
 */
#include "result_table_model.h"

#include <algorithm>
#include <limits>

namespace {

// Qt counts rows in int; rows past that are kept but cannot be shown.
int shown_row_count(std::size_t rows) {
    return static_cast<int>(std::min<std::size_t>(rows, std::numeric_limits<int>::max()));
}

}  // namespace

ResultTableModel::ResultTableModel(const ResultRows& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), published_(shown_row_count(rows.size())) {}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : published_;
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    // The tooltip is the whole text, for a view that had to cut it short.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() ||
        index.row() >= published_) {
        return {};
    }
    // index.row() is below published_, which never exceeds rows_.size(), so the lookup stays in
    // range.
    const auto row = rows_[static_cast<std::size_t>(index.row())];
    if (index.column() == 0) {
        return QString::fromUtf8(row.type.data(), static_cast<qsizetype>(row.type.size()));
    }
    return QString::number(row.position);
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) {
        return {};
    }
    return section == 0 ? QStringLiteral("Type") : QStringLiteral("Pos");
}

void ResultTableModel::publish_appended_rows() {
    const int total = shown_row_count(rows_.size());
    if (total > published_) {
        // With published_ 10 and total 15, rows 10 to 14 are announced as inserted.
        beginInsertRows({}, published_, total - 1);
        published_ = total;
        endInsertRows();
    }
}
