#pragma once
// A Qt table model over a dataset, for the data grid: one column per field, one row per visible
// record. It asks the dataset only for the rows a view draws, so 100,000 rows cost nothing
// until shown.
#include <QAbstractTableModel>

#include "platform/data/DataSet.h"

class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    ~TDataSetModel() override { SetDataSet(nullptr); }

    TDataSet* DataSet() const { return dataset_; }
    void SetDataSet(TDataSet* dataset);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Moves the dataset to the row, puts it in edit state and writes the text; the dataset
    // posts when it leaves the row.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The dataset's current record moved (0-based row, -1 for none).
    void currentRowChanged(int row);

private:
    void Changed(DataChange change);
    TDataSet* dataset_ = nullptr;
    int listener_ = 0;
};
