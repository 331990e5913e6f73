#pragma once
// Memory tables: a copy of a driver dataset's visible rows that keeps its own edits until
// ApplyUpdates (or at once, with CachedUpdates off). Record n of the table is record n of the
// driver right after Open. Without a driver the table holds rows defined by FieldDefs.
#include <string>
#include <vector>

#include "platform/data/DataSet.h"

class TDataSetDriverEh : public TObject {
public:
    TDataSet* ProviderDataSet() const { return provider_; }
    void SetProviderDataSet(TDataSet* dataset) { provider_ = dataset; }

private:
    TDataSet* provider_ = nullptr;
};

class TMemTableEh : public TDataSet {
public:
    TDataSetDriverEh* DataDriver() const { return driver_; }
    void SetDataDriver(TDataSetDriverEh* driver) { driver_ = driver; }

    // Fields of a table without a driver; CreateDataSet opens it empty.
    std::vector<TFieldDef>& FieldDefs() { return fieldDefs_; }
    void CreateDataSet();

    bool CachedUpdates() const { return cachedUpdates_; }
    void SetCachedUpdates(bool cached) { cachedUpdates_ = cached; }
    bool HasCachedChanges() const { return !changes_.empty(); }
    // Replays the cached edits, appends and deletes on the driver's dataset, then forgets them.
    void ApplyUpdates();
    void CancelUpdates();

protected:
    void LoadRows(std::vector<TFieldDef>& defs, std::vector<Record>& rows, Arenas& arenas) override;
    void StoreRow(const Record* old, Record& posted) override;
    void RemoveRow(const Record& record) override;
    void StoredValuesTaken(const Record& record) override;

private:
    enum class Change { Modified, Inserted, Deleted };
    struct CachedChange {
        Change kind;
        TBookmark record;                           // this table's record
        TBookmark source;                           // the driver's record, 0 for an appended row
        std::shared_ptr<const std::byte[]> values;  // the posted row; none for a delete
    };
    TDataSet* Provider() const;
    // `record` as the driver's current row, `written`, holds it now.
    Record AsStored(const Record& record, TBookmark written);
    // Returns the driver's record written.
    TBookmark WriteToProvider(const CachedChange& change);

    TDataSetDriverEh* driver_ = nullptr;
    std::vector<TFieldDef> fieldDefs_;
    bool creating_ = false;
    bool cachedUpdates_ = true;
    std::vector<CachedChange> changes_;
};
