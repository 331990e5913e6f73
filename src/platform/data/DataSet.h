#pragma once
// The dataset core shared by the SQLite datasets and the memory tables: a static copy of rows
// with a cursor, typed fields, an edit buffer, Locate, Filter, sorting, bookmarks and events.
// Subclasses decide where rows come from and where a posted or deleted row goes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/Cells.h"
#include "platform/data/Variant.h"
#include "platform/os/Files.h"
#include "platform/text/Classes.h"
#include "platform/text/SysUtils.h"

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A write the disk had no room for: the disk, or the user's share of it, is full, or the file
// has reached the largest size it may have.
class EDatabaseFull : public EDatabaseError, public qlk::os::DiskFullFailure {
public:
    using EDatabaseError::EDatabaseError;
};

enum TFieldType {
    ftUnknown,
    ftString,
    ftInteger,
    ftLargeint,
    ftAutoInc,
    ftFloat,
    ftCurrency,
    ftBoolean,
    ftDateTime,
    ftBlob
};
enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
// A set of TLocateOption flags; the empty set is an exact, case-sensitive search.
using TLocateOptions = unsigned;

class TDataSet;

class TField : public TObject {
public:
    const std::string& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Index() const { return index_; }
    TDataSet* DataSet() const { return dataset_; }
    // The column of the base table this field is written back to; empty when it has none.
    const std::string& Origin() const { return origin_; }

    bool IsNull() const { return Value().IsNull(); }
    Variant Value() const;
    // Null reads as "", 0, false or the zero date.
    std::string AsString() const;
    int AsInteger() const { return static_cast<int>(AsLargeInt()); }
    std::int64_t AsLargeInt() const;
    double AsFloat() const;
    double AsCurrency() const { return AsFloat(); }
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    // The text a grid shows.
    std::string DisplayText() const { return AsString(); }

    // Setters need the dataset in edit or insert state. A text written into a typed column is
    // converted or raises EConvertError; an empty text makes the field null.
    void SetValue(const Variant& value);
    void SetAsString(const std::string& value);
    void SetAsInteger(std::int64_t value) { SetValue(Variant(static_cast<long long>(value))); }
    void SetAsLargeInt(std::int64_t value) { SetAsInteger(value); }
    void SetAsFloat(double value) { SetValue(Variant(value)); }
    void SetAsCurrency(double value) { SetAsFloat(value); }
    void SetAsBoolean(bool value) { SetValue(Variant(value)); }
    void SetAsDateTime(TDateTime value);
    void Clear() { SetValue(Null); }

    // The text AsString gives for `value` in a field of `type`.
    static std::string FormatValue(TFieldType type, const Variant& value);
    // The storage form of `value` in a field of `type`.
    static Variant Convert(TFieldType type, const Variant& value, const std::string& fieldName);

private:
    friend class TDataSet;
    TDataSet* dataset_ = nullptr;
    std::string name_;
    std::string origin_;
    TFieldType type_ = ftString;
    int index_ = 0;
};

struct TFieldDef {
    std::string name;
    TFieldType type = ftString;
    std::string origin;  // base-table column, empty for none
};

class TFields {
public:
    int Count() const { return static_cast<int>(fields_.size()); }
    TField* Fields(int index) const;
    TField* operator[](int index) const { return Fields(index); }
    TField* FindField(const std::string& name) const;

private:
    friend class TDataSet;
    std::vector<TField*> fields_;
};

// "a; b;c" -> {"a", "b", "c"}: the field lists of Locate, lookups and key fields.
std::vector<std::string> SplitFieldNames(const std::string& names);

using TBookmark = std::uint64_t;
using TDataSetNotifyEvent = std::function<void(TDataSet* dataset)>;

// What changed, for the data-aware controls.
enum class DataChange { Reset, Scrolled, RecordChanged, StateChanged, Destroyed };

class TDataSet : public TObject {
public:
    TDataSet();
    ~TDataSet() override;
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    void Open();
    void Close();
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return state_; }

    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    // 1-based position in the visible rows; 0 when there is none. Setting a number outside
    // 1..RecordCount leaves the cursor where it is.
    int RecNo() const;
    void SetRecNo(int recNo);
    // Visible rows; a row being appended is not counted until it is posted.
    int RecordCount() const { return static_cast<int>(view_.size()); }
    bool IsEmpty() const { return view_.empty(); }

    TFields* Fields() { return &fields_; }
    int FieldCount() const { return fields_.Count(); }
    TField* FieldByName(const std::string& name) const;  // EDatabaseError when absent
    TField* FindField(const std::string& name) const { return fields_.FindField(name); }
    std::vector<std::string> FieldNames() const;

    void Edit();
    void Append();
    void Insert();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return modified_; }
    // Posts a modified edit, cancels an untouched one.
    void CheckBrowseMode();
    // Puts values its store already holds (field name, value) into the current row: nothing is
    // written and nothing is left to apply, the controls show them. A pending edit is settled
    // first, as a move would.
    void TakeStoredValues(const std::vector<std::pair<std::string, Variant>>& values);

    // `fields` separated by ";"; `values` one per field.
    bool Locate(const std::string& fields, const Variant& value, TLocateOptions options = 0);
    bool Locate(const std::string& fields, const std::vector<Variant>& values, TLocateOptions options = 0);
    // The value of `resultField` in the first row matching, or null; the cursor does not move.
    Variant Lookup(const std::string& fields, const std::vector<Variant>& values, const std::string& resultField);

    // Comparisons of fields with quoted texts or numbers ("user='x'", "gid=1", "a<>'' and b>2"),
    // joined by "and" / "or".
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);

    // "field [asc|desc]" separated by "," or ";"; empty restores the loaded order.
    const std::string& SortOrder() const { return sortOrder_; }
    void SetSortOrder(const std::string& order);

    TBookmark GetBookmark() const;
    TBookmark Bookmark() const { return GetBookmark(); }
    bool BookmarkValid(TBookmark bookmark) const;
    void GotoBookmark(TBookmark bookmark);
    void FreeBookmark(TBookmark) {}

    // Row access for the data-aware controls without moving the cursor (0-based row).
    Variant RowValue(int row, int fieldIndex) const;

    // While a grid draws row `row` (0-based), fields read that row; no event fires.
    void BeginDrawRow(int row) { drawRow_ = row; }
    void EndDrawRow() { drawRow_ = -1; }

    void DisableControls() { ++controlsDisabled_; }
    void EnableControls();
    bool ControlsDisabled() const { return controlsDisabled_ > 0; }

    // Data-aware controls listen here; the returned number removes the listener.
    using Listener = std::function<void(DataChange)>;
    int AddListener(Listener listener);
    void RemoveListener(int id);

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeEdit, AfterEdit, BeforeInsert, AfterInsert;
    TDataSetNotifyEvent BeforePost, AfterPost, AfterCancel, BeforeDelete, AfterDelete;
    TDataSetNotifyEvent BeforeScroll, AfterScroll, OnNewRecord;

protected:
    using Row = std::vector<Variant>;
    struct Record {
        const std::byte* cells = nullptr;  // the packed row (Cells.h)
        // Set for a row posted here; rows read from a statement live in the dataset's arenas.
        std::shared_ptr<const std::byte[]> own;
        // Where the row lives in the store it came from: the base table's row id for a query,
        // the driver's record for a memory table; 0 when it has none (yet).
        std::int64_t origin = 0;
        TBookmark id = 0;
        qlk::data::Cell Cell(int column) const { return qlk::data::CellAt(cells, column); }
    };
    using Arenas = std::vector<std::shared_ptr<const qlk::data::RowArena>>;
    // A row packed into a block of its own, for Post and for the stores' read-backs.
    static Record OwnRecord(const Row& values, std::int64_t origin, TBookmark id);

    // Fills the field definitions and the rows of a freshly opened dataset, with the arenas that
    // hold those rows.
    virtual void LoadRows(std::vector<TFieldDef>& defs, std::vector<Record>& rows, Arenas& arenas) = 0;
    // Makes a posted row permanent; `old` is null for a new row. May update `posted` (row id,
    // values the store filled in).
    virtual void StoreRow(const Record* old, Record& posted) = 0;
    virtual void RemoveRow(const Record& record) = 0;
    // `record` took values its store holds (TakeStoredValues).
    virtual void StoredValuesTaken(const Record& /*record*/) {}

    const std::vector<Record>& Records() const { return rows_; }
    TBookmark NextRecordId() { return ++lastId_; }
    void Notify(DataChange change);
    // Index into Records() of the current row, or -1.
    int CurrentIndex() const;

private:
    friend class TField;
    friend class TMemTableEh;
    qlk::data::Cell CurrentCell(int fieldIndex) const;
    void SetBufferValue(int fieldIndex, Variant value);
    void RebuildView(TBookmark keep);
    bool Matches(const Record& record, const std::vector<int>& fields, const std::vector<Variant>& values,
                 TLocateOptions options) const;
    int FindRow(const std::string& fields, const std::vector<Variant>& values, TLocateOptions options) const;
    void MoveTo(int position);
    void SetState(TDataSetState state);
    void Fire(const TDataSetNotifyEvent& event) {
        if (event) event(this);
    }
    void CheckActive() const;
    std::vector<int> FieldIndexes(const std::string& names) const;

    TDataSetState state_ = dsInactive;
    std::vector<std::unique_ptr<TField>> ownedFields_;  // kept for the dataset's life
    TFields fields_;
    std::vector<Record> rows_;
    Arenas arenas_;          // keep the rows read by Open
    std::vector<int> view_;  // visible rows (indexes into rows_) in display order
    int pos_ = -1;           // index into view_
    int drawRow_ = -1;       // row a grid is drawing, see BeginDrawRow
    bool bof_ = true, eof_ = true;
    Row buffer_;
    bool modified_ = false;
    int insertAt_ = -1;  // view position a new row goes to; -1 appends
    std::string filter_;
    bool filtered_ = false;
    std::string sortOrder_;
    TBookmark lastId_ = 0;
    int controlsDisabled_ = 0;
    std::vector<std::pair<int, Listener>> listeners_;
    int lastListener_ = 0;
};

// The text of column `name` in the current row of `row`.
inline std::string FieldText(TDataSet& row, const char* name) { return row.FieldByName(name)->AsString(); }
