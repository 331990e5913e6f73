#pragma once
// Lookup boxes: pick a row of a list dataset by its key. The list shows the ListField columns
// (";"-separated); the text is the ListFieldIndex-th of them; choosing an item moves the list
// dataset to that row.
#include <string>
#include <vector>

#include "platform/data/DataSource.h"
#include "platform/vcl/Controls.h"

class QComboBox;
class QListWidget;

class TDBLookupControl : public TWinControl {
public:
    TDBLookupControl(TComponent* owner, QWidget* widget);
    ~TDBLookupControl() override;

    TDataSource* ListSource() const { return listSource_; }
    void SetListSource(TDataSource* source);
    const std::string& KeyField() const { return keyField_; }
    void SetKeyField(const std::string& field);
    const std::string& ListField() const { return listField_; }
    void SetListField(const std::string& fields);
    int ListFieldIndex() const { return listFieldIndex_; }
    void SetListFieldIndex(int index);

    // Null when nothing is chosen. Setting it moves the list dataset to the row; a key that is
    // not in the list clears the choice. Fires no event.
    const Variant& KeyValue() const { return keyValue_; }
    void SetKeyValue(const Variant& key);
    // As a choice by the user: also fires OnChange when the key changes.
    void SelectKeyValue(const Variant& key);
    std::string Caption() const override { return text_; }
    std::string Text() const { return text_; }

    TNotifyEvent OnChange;
    TNotifyEvent OnCloseUp;

protected:
    virtual void ShowItems(const std::vector<std::string>& items) = 0;
    virtual void ShowChosen(int index) = 0;
    // An item chosen in the widget (0-based); -1 for none.
    void UserChose(int index);

private:
    void Reload();
    int RowOfKey(const Variant& key) const;
    TDataSet* ListDataSet() const { return listSource_ ? listSource_->DataSet() : nullptr; }

    TDataSource* listSource_ = nullptr;
    int listener_ = 0;
    std::string keyField_, listField_;
    int listFieldIndex_ = 0;
    std::vector<Variant> keys_;
    std::vector<std::string> texts_;
    Variant keyValue_;
    std::string text_;
};

class TDBLookupComboBox : public TDBLookupControl {
public:
    explicit TDBLookupComboBox(TComponent* owner);
    // Opens the list as a click on the arrow does; choosing closes it and fires OnCloseUp.
    void DropDown();
    void CloseUp();

protected:
    void ShowItems(const std::vector<std::string>& items) override;
    void ShowChosen(int index) override;

private:
    QComboBox* box() const;
};

using TDBLookupComboboxEh = TDBLookupComboBox;

class TDBLookupListBox : public TDBLookupControl {
public:
    explicit TDBLookupListBox(TComponent* owner);

protected:
    void ShowItems(const std::vector<std::string>& items) override;
    void ShowChosen(int index) override;

private:
    QListWidget* list() const;
};
