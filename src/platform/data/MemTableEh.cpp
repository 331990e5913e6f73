/*
 * Holds a copy of another dataset's visible rows and carries edits back to it. LoadRows ties each
 * copied row to its source record through `origin`; posts and deletes then pass through StoreRow
 * and RemoveRow, which either write to the provider at once or queue a change in `changes_`.
 * ApplyUpdates replays that queue in order through the same WriteToProvider. AsStored reads the
 * provider's current row back, so it has to run right after the write.
 */
#include "MemTableEh.h"

#include <algorithm>

void TMemTableEh::CreateDataSet() {
    Close();
    // Makes LoadRows take the field definitions and no rows even when a driver is set. It is
    // cleared on a failure too, or a later Open would come up empty.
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

void TMemTableEh::LoadRows(std::vector<TFieldDef>& defs, std::vector<Record>& rows, Arenas& arenas) {
    // A load forgets the pending edits; CancelUpdates relies on this when it closes and reopens.
    changes_.clear();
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
    // Rows are immutable once stored, so the copy shares them, and the arenas that hold them,
    // until one side posts.
    arenas = provider->arenas_;
    rows.reserve(provider->view_.size());
    // `view_` holds indexes into `rows_`: with a view of 4, 1 the first copy comes from rows_[4]
    // and the second from rows_[1].
    for (int index : provider->view_) {
        const Record& source = provider->rows_[index];
        Record& copy = rows.emplace_back();
        copy.cells = source.cells;
        copy.own = source.own;
        copy.origin = static_cast<std::int64_t>(source.id);
        copy.id = NextRecordId();
    }
}

void TMemTableEh::StoreRow(const Record* old, Record& posted) {
    if (!driver_) return;
    CachedChange change{old ? Change::Modified : Change::Inserted, posted.id, static_cast<TBookmark>(posted.origin),
                        posted.own};
    if (!cachedUpdates_) {
        const TBookmark written = WriteToProvider(change);
        posted = AsStored(posted, written);
        return;
    }
    // A record has at most one waiting change: a second edit replaces the values and keeps the
    // first one's kind and place in the queue.
    auto pending = std::find_if(changes_.begin(), changes_.end(), [&](auto& c) { return c.record == posted.id; });
    if (pending == changes_.end())
        changes_.push_back(change);
    else
        pending->values = change.values;  // an appended row that is edited again stays an append
}

void TMemTableEh::RemoveRow(const Record& record) {
    if (!driver_) return;
    CachedChange change{Change::Deleted, record.id, static_cast<TBookmark>(record.origin), nullptr};
    if (!cachedUpdates_) {
        WriteToProvider(change);
        return;
    }
    auto pending = std::find_if(changes_.begin(), changes_.end(), [&](auto& c) { return c.record == record.id; });
    // A row appended and deleted before ApplyUpdates never reaches the driver; an edited one
    // leaves just its delete.
    bool appendedHere = pending != changes_.end() && pending->kind == Change::Inserted;
    if (pending != changes_.end()) changes_.erase(pending);
    if (!appendedHere) changes_.push_back(change);
}

void TMemTableEh::StoredValuesTaken(const Record& record) {
    // An edit still waiting to be applied replays the whole row: it carries the stored values too.
    for (CachedChange& change : changes_)
        if (change.record == record.id && change.values) change.values = record.own;
}

TDataSet::Record TMemTableEh::AsStored(const Record& record, TBookmark written) {
    // What the store filled in (an appended row's id) comes back, so the next edit of this row
    // does not write its empty id over the stored one.
    TDataSet* provider = Provider();
    Row stored = qlk::data::Unpack(record.cells, FieldCount());
    // Fields are matched by name, and one the provider lacks keeps this table's value.
    for (int i = 0; i < FieldCount(); ++i)
        if (TField* source = provider->FindField(Fields()->Fields(i)->FieldName())) stored[i] = source->Value();
    return OwnRecord(stored, static_cast<std::int64_t>(written), record.id);
}

TBookmark TMemTableEh::WriteToProvider(const CachedChange& change) {
    TDataSet* provider = Provider();
    if (change.kind != Change::Inserted && change.source == 0) return 0;  // never came from the driver
    if (change.kind == Change::Deleted) {
        provider->GotoBookmark(change.source);
        provider->Delete();
        return 0;
    }
    if (change.kind == Change::Modified && change.source) {
        provider->GotoBookmark(change.source);
        provider->Edit();
    } else {
        provider->Append();
    }
    for (int i = 0; i < FieldCount(); ++i)
        if (TField* target = provider->FindField(Fields()->Fields(i)->FieldName()))
            target->SetValue(qlk::data::CellAt(change.values.get(), i).ToVariant());
    provider->Post();
    return provider->GetBookmark();
}

void TMemTableEh::ApplyUpdates() {
    bool tookBack = false;
    while (!changes_.empty()) {
        // Written before it leaves the queue: if the second of three changes throws, the first is
        // gone and the second and third still wait.
        const TBookmark written = WriteToProvider(changes_.front());
        const CachedChange change = changes_.front();
        changes_.erase(changes_.begin());
        if (change.kind != Change::Inserted) continue;
        for (Record& record : rows_)
            if (record.id == change.record) {
                // The row now has the provider's record as its origin, so a later edit modifies
                // that record.
                record = AsStored(record, written);
                tookBack = true;
            }
    }
    if (tookBack) Notify(DataChange::Reset);
}

void TMemTableEh::CancelUpdates() {
    Close();
    Open();
}
