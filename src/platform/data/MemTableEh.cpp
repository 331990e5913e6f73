#include "MemTableEh.h"

#include <algorithm>

void TMemTableEh::CreateDataSet() {
    Close();
    creating_ = true;
    try {
        Open();
    } catch (...) {
        creating_ = false;
        throw;
    }
    creating_ = false;
}

TDataSet* TMemTableEh::Provider() const {
    if (!driver_ || !driver_->ProviderDataSet()) throw EDatabaseError("memory table has no data driver");
    return driver_->ProviderDataSet();
}

void TMemTableEh::LoadRows(std::vector<TFieldDef>& defs, std::vector<Record>& rows) {
    changes_.clear();
    sourceOf_.clear();
    if (creating_ || !driver_) {
        defs = fieldDefs_;
        return;
    }
    TDataSet* provider = Provider();
    provider->Open();
    for (int i = 0; i < provider->FieldCount(); ++i) {
        TField* field = provider->Fields()->Fields(i);
        defs.push_back({field->FieldName(), field->DataType(), {}});
    }
    rows.reserve(provider->view_.size());
    for (int index : provider->view_) {
        const Record& source = provider->rows_[index];
        // Rows are immutable once stored, so the copy shares them until one side posts.
        Record copy{source.values, 0, NextRecordId()};
        sourceOf_.emplace(copy.id, source.id);
        rows.push_back(std::move(copy));
    }
}

void TMemTableEh::StoreRow(const Record* old, Record& posted) {
    if (!driver_) return;
    CachedChange change{old ? Change::Modified : Change::Inserted, posted.id, 0, posted.values};
    if (auto found = sourceOf_.find(posted.id); found != sourceOf_.end()) change.source = found->second;
    if (!cachedUpdates_) {
        WriteToProvider(change);
        // Take back what the store filled in (an appended row's id), so the next edit of this
        // row does not write its empty id over the stored one.
        TDataSet* provider = Provider();
        Row stored = *posted.values;
        for (int i = 0; i < FieldCount(); ++i)
            if (TField* source = provider->FindField(Fields()->Fields(i)->FieldName())) stored[i] = source->Value();
        posted.values = std::make_shared<const Row>(std::move(stored));
        return;
    }
    auto pending = std::find_if(changes_.begin(), changes_.end(), [&](auto& c) { return c.record == posted.id; });
    if (pending == changes_.end())
        changes_.push_back(change);
    else
        pending->values = change.values;  // an appended row that is edited again stays an append
}

void TMemTableEh::RemoveRow(const Record& record) {
    if (!driver_) return;
    CachedChange change{Change::Deleted, record.id, 0, record.values};
    if (auto found = sourceOf_.find(record.id); found != sourceOf_.end()) change.source = found->second;
    if (!cachedUpdates_) return WriteToProvider(change);
    auto pending = std::find_if(changes_.begin(), changes_.end(), [&](auto& c) { return c.record == record.id; });
    bool appendedHere = pending != changes_.end() && pending->kind == Change::Inserted;
    if (pending != changes_.end()) changes_.erase(pending);
    if (!appendedHere) changes_.push_back(change);
}

void TMemTableEh::WriteToProvider(const CachedChange& change) {
    TDataSet* provider = Provider();
    if (change.kind != Change::Inserted && change.source == 0) return;  // never came from the driver
    if (change.kind == Change::Deleted) {
        provider->GotoBookmark(change.source);
        provider->Delete();
        return;
    }
    if (change.kind == Change::Modified && change.source) {
        provider->GotoBookmark(change.source);
        provider->Edit();
    } else {
        provider->Append();
    }
    for (int i = 0; i < FieldCount(); ++i)
        if (TField* target = provider->FindField(Fields()->Fields(i)->FieldName()))
            target->SetValue((*change.values)[i]);
    provider->Post();
    sourceOf_[change.record] = provider->GetBookmark();
}

void TMemTableEh::ApplyUpdates() {
    while (!changes_.empty()) {
        WriteToProvider(changes_.front());
        changes_.erase(changes_.begin());
    }
}

void TMemTableEh::CancelUpdates() {
    Close();
    Open();
}
