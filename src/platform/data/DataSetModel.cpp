/*
 * Translates between Qt's model calls and a dataset's cursor and rows, keeping no copy of the
 * data. Queries from a view read the dataset on the spot, while the dataset's change reports
 * arrive through one listener and become model signals. An edit goes the other way: it moves the
 * cursor, then writes to the field.
 */
#include "DataSetModel.h"

void TDataSetModel::SetDataSet(TDataSet* dataset) {
    if (dataset == dataset_) return;
    beginResetModel();
    if (dataset_) dataset_->RemoveListener(listener_);
    dataset_ = dataset;
    listener_ = dataset_ ? dataset_->AddListener([this](DataChange change) { Changed(change); }) : 0;
    endResetModel();
}

void TDataSetModel::Changed(DataChange change) {
    switch (change) {
    case DataChange::Destroyed:
        // The dataset is going away, so its listener is forgotten rather than removed. With the
        // pointer null, a later SetDataSet(nullptr) returns at once.
        beginResetModel();
        dataset_ = nullptr;
        listener_ = 0;
        endResetModel();
        break;
    case DataChange::Reset:
        beginResetModel();
        endResetModel();
        emit currentRowChanged(dataset_->RecNo() - 1);
        break;
    case DataChange::RecordChanged:
    case DataChange::StateChanged: {
        // RecNo is 1-based, so record 5 is model row 4; 0 for no record gives -1, which the check
        // below drops.
        int row = dataset_->RecNo() - 1;
        if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        break;
    }
    case DataChange::Scrolled: emit currentRowChanged(dataset_->RecNo() - 1); break;
    }
}

int TDataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !dataset_ ? 0 : dataset_->RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !dataset_ || !dataset_->Active() ? 0 : dataset_->FieldCount();
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
    if (!dataset_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    TField* field = dataset_->Fields()->Fields(index.column());
    std::string text = TField::FormatValue(field->DataType(), dataset_->RowValue(index.row(), index.column()));
    return QString::fromStdString(text);
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || !dataset_) return {};
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= columnCount()) return {};
    return QString::fromStdString(dataset_->Fields()->Fields(section)->FieldName());
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!dataset_ || !index.isValid() || role != Qt::EditRole) return false;
    // The cursor has to move before Edit, because the field setter writes to the current record.
    dataset_->SetRecNo(index.row() + 1);
    dataset_->Edit();
    dataset_->Fields()->Fields(index.column())->SetAsString(value.toString().toStdString());
    return true;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}
