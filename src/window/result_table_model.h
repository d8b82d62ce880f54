#pragma once

#include <QAbstractTableModel>

#include "result_rows.h"

// The result table's two columns, "Type" and "Pos", over rows it does not
// own. The rows are only ever appended; after appending, call
// publish_appended_rows() so that views learn of them.
class ResultTableModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit ResultTableModel(const ResultRows& rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void publish_appended_rows();

  private:
    const ResultRows& rows_;
    int published_ = 0;
};
