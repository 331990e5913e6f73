/*
 * Keeps a combo or list box filled from the rows of a dataset and ties each widget row to a key
 * value. Reload takes a snapshot of the rows; the property setters and a Reset from the source
 * take a new one. A choice by the user runs from the Qt signal through UserChose and
 * SelectKeyValue to SetKeyValue, while code may enter at either of the last two. The derived
 * classes only fill their widget, move its selection and forward its signals.
 */
#include "DBLookup.h"

#include <QComboBox>
#include <QListWidget>

namespace {

// Combo and list boxes take items the same way; no change signal may reach the handlers.
template <typename Box>
void FillQuietly(Box* box, const std::vector<std::string>& items) {
    QSignalBlocker quiet(box);
    box->clear();
    for (const auto& item : items) box->addItem(QString::fromStdString(item));
}

}  // namespace

// Reload must not run here: it calls ShowItems and ShowChosen, which are still pure virtual while
// the base is built.
TDBLookupControl::TDBLookupControl(TComponent* owner, QWidget* widget) : TWinControl(owner, widget) {}

TDBLookupControl::~TDBLookupControl() {
    // The callbacks hold this, so they must be gone before the control is.
    if (listSource_) listSource_->RemoveControlListener(listener_);
}

void TDBLookupControl::SetListSource(TDataSource* source) {
    if (listSource_) listSource_->RemoveControlListener(listener_);
    listSource_ = source;
    listener_ = 0;
    if (listSource_) {
        listener_ = listSource_->AddControlListener(
            [this](DataChange change) {
                if (change == DataChange::Reset || change == DataChange::Destroyed) Reload();
            },
            [this] {
                // With the pointer cleared, neither the destructor nor SetListSource calls into
                // the source again.
                listSource_ = nullptr;
                listener_ = 0;
            });
    }
    Reload();
}

void TDBLookupControl::SetKeyField(const std::string& field) {
    keyField_ = field;
    Reload();
}

void TDBLookupControl::SetListField(const std::string& fields) {
    listField_ = fields;
    Reload();
}

void TDBLookupControl::SetListFieldIndex(int index) {
    listFieldIndex_ = index;
    Reload();
}

// Reads the list anew; the chosen key stays chosen when it is still in the list.
void TDBLookupControl::Reload() {
    // keys_, texts_ and items share one index, the dataset row, which is also the row in the
    // widget.
    keys_.clear();
    texts_.clear();
    std::vector<std::string> items;
    TDataSet* dataset = ListDataSet();
    if (dataset && dataset->Active() && !keyField_.empty()) {
        TField* key = dataset->FindField(keyField_);
        std::vector<TField*> shown;
        for (const auto& name : SplitFieldNames(listField_.empty() ? keyField_ : listField_))
            if (TField* field = dataset->FindField(name)) shown.push_back(field);
        // Without the key field no row is read and the box ends up empty.
        for (int row = 0; key && row < dataset->RecordCount(); ++row) {
            keys_.push_back(dataset->RowValue(row, key->Index()));
            std::string item;
            for (size_t i = 0; i < shown.size(); ++i)
                item += (i ? "  " : "") +
                        TField::FormatValue(shown[i]->DataType(), dataset->RowValue(row, shown[i]->Index()));
            items.push_back(item);
            // An index past the last column means the last one: with two columns, 5 becomes min(5,
            // 1) = 1.
            size_t textField = std::min<size_t>(listFieldIndex_, shown.empty() ? 0 : shown.size() - 1);
            texts_.push_back(shown.empty() ? keys_.back().ToString()
                                           : TField::FormatValue(shown[textField]->DataType(),
                                                                 dataset->RowValue(row, shown[textField]->Index())));
        }
    }
    ShowItems(items);
    // keyValue_ stays even when its row is gone, so a later reload that has the key again shows it
    // again.
    int row = RowOfKey(keyValue_);
    text_ = row >= 0 ? texts_[row] : std::string();
    ShowChosen(row);
}

int TDBLookupControl::RowOfKey(const Variant& key) const {
    if (key.IsNull()) return -1;
    // With duplicate keys the first row wins.
    for (size_t row = 0; row < keys_.size(); ++row)
        if (CompareVariants(keys_[row], key) == 0) return static_cast<int>(row);
    return -1;
}

void TDBLookupControl::SetKeyValue(const Variant& key) {
    int row = RowOfKey(key);
    keyValue_ = row >= 0 ? key : Variant();
    text_ = row >= 0 ? texts_[row] : std::string();
    // Rows count from 0 and records from 1: row 0 is record 1. Clearing the choice leaves the
    // dataset where it is.
    if (row >= 0 && ListDataSet()) ListDataSet()->SetRecNo(row + 1);
    ShowChosen(row);
}

void TDBLookupControl::SelectKeyValue(const Variant& key) {
    // Compared after the set, because an unknown key ends up as null, and that too can be a
    // change.
    Variant before = keyValue_;
    SetKeyValue(key);
    if (!(before == keyValue_) && OnChange) OnChange(this);
}

void TDBLookupControl::UserChose(int index) {
    // A widget without a current row reports -1; the earlier choice then stays.
    if (index < 0 || index >= static_cast<int>(keys_.size())) return;
    Guarded([&] { SelectKeyValue(keys_[index]); });
}

// ---- combo box ----

TDBLookupComboBox::TDBLookupComboBox(TComponent* owner) : TDBLookupControl(owner, new QComboBox) {
    SetBounds(0, 0, 145, 21);
    // activated comes only from the user, and also when the same item is picked again, so
    // OnCloseUp can fire without OnChange.
    QObject::connect(box(), &QComboBox::activated, Widget(), [this](int index) {
        UserChose(index);
        if (OnCloseUp) Guarded([this] { OnCloseUp(this); });
    });
}

QComboBox* TDBLookupComboBox::box() const { return static_cast<QComboBox*>(widget_.data()); }

void TDBLookupComboBox::DropDown() { box()->showPopup(); }

void TDBLookupComboBox::CloseUp() { box()->hidePopup(); }

void TDBLookupComboBox::ShowItems(const std::vector<std::string>& items) { FillQuietly(box(), items); }

void TDBLookupComboBox::ShowChosen(int index) {
    QSignalBlocker quiet(box());
    box()->setCurrentIndex(index);
}

// ---- list box ----

TDBLookupListBox::TDBLookupListBox(TComponent* owner) : TDBLookupControl(owner, new QListWidget) {
    SetBounds(0, 0, 121, 97);
    QObject::connect(list(), &QListWidget::currentRowChanged, Widget(), [this](int row) {
        UserChose(row);
        if (OnClick) Guarded([this] { OnClick(this); });
    });
}

QListWidget* TDBLookupListBox::list() const { return static_cast<QListWidget*>(widget_.data()); }

void TDBLookupListBox::ShowItems(const std::vector<std::string>& items) { FillQuietly(list(), items); }

void TDBLookupListBox::ShowChosen(int index) {
    // Unblocked, setCurrentRow would emit currentRowChanged and fire OnClick for a choice made by
    // code.
    QSignalBlocker quiet(list());
    list()->setCurrentRow(index);
}
