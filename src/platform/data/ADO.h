#pragma once
// Database connections and static-cursor datasets over SQLite in the shape the forms use.
// Open reads the whole result; edits, appends and deletes are written to the base table by row id.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/data/SqlFragment.h"
#include "platform/text/Classes.h"

struct sqlite3;
namespace qlk::data {
class Statement;
class CachedStatement;
class StatementCache;
}  // namespace qlk::data

// How a connection or a dataset waits for work it hands to another thread: `work` runs there and
// `rowsDone` counts the rows it has read so far. The window layer gives one that keeps the windows
// answering meanwhile.
using TAsideWait = std::function<void(const std::function<void()>& work, const std::atomic<long long>& rowsDone)>;

// One thread uses a connection at a time: the thread that opened it, or a worker while that
// thread waits for it. So SQLite's own lock around every call is left off (SQLITE_OPEN_NOMUTEX);
// a worker that runs beside the UI thread opens a connection of its own, as the merge does.
class TADOConnection : public TObject {
public:
    TADOConnection();
    ~TADOConnection() override;
    TADOConnection(const TADOConnection&) = delete;
    TADOConnection& operator=(const TADOConnection&) = delete;

    // A file path, or "key=value;..." text whose "Data Source" names the file.
    const std::string& ConnectionString() const { return connectionString_; }
    void SetConnectionString(const std::string& text);
    std::filesystem::path DatabaseFile() const;

    // Opens an existing file (never creates one).
    void Open();
    void Close();
    bool Connected() const { return db_ != nullptr; }
    // True when the file could be opened for reading only (the file itself is write-protected).
    bool ReadOnly();
    void SetConnected(bool connected) { connected ? Open() : Close(); }

    // How long a statement waits for another connection's lock (LAN mode shares the file). A
    // waiting statement looks again every few milliseconds, so a writer that pauses briefly
    // between its transactions lets it in.
    int BusyTimeout() const { return busyTimeoutMs_; }
    void SetBusyTimeout(int ms);
    // The wait of connections made from now on (tests shorten it); returns the one it replaces.
    static int SetDefaultBusyTimeout(int ms);

    // Runs the statements of `sql`, its "?" marks bound to its values in order across them;
    // returns rows changed. Raises EDatabaseError, before anything runs, when the marks and the
    // values differ in number.
    int Execute(const SqlFragment& sql);
    int Execute(const std::string& sql, const std::vector<Variant>& params = {}) {
        return Execute(SqlFragment(sql, params));
    }
    int Execute(const char* sql) { return Execute(SqlFragment(sql)); }
    // Execute, on a connection of its own to the same files on another thread, while this one
    // waits through the wait given; in place without one, and inside a transaction, whose changes
    // no other connection sees.
    int ExecuteAside(const SqlFragment& sql);
    // Steps through the rows of `sql` likewise, handing each to `row` on the thread that reads it,
    // so a long result is never held whole.
    void ReadAside(const SqlFragment& sql, const std::function<void(const qlk::data::Statement& row)>& row);
    // Runs `work` likewise, on a connection of its own to the same files on another thread, or on
    // this one in place; `done`, counted up by the work, is what the wait tells meanwhile.
    void WorkAside(const std::function<void(TADOConnection& connection)>& work, const std::atomic<long long>& done);
    void SetWorkAside(TAsideWait wait) { workAside_ = std::move(wait); }
    const TAsideWait& WorkAside() const { return workAside_; }
    // The files this connection has open, for another thread to open a connection of its own to
    // them; none where work cannot go aside (a transaction, a database in memory).
    struct AsideFiles {
        std::string main;
        std::vector<std::pair<std::string, std::string>> attached;  // alias, file
        int busyTimeoutMs = 0;
        // The connection, with the attached files under their names.
        std::unique_ptr<TADOConnection> Open() const;
    };
    std::optional<AsideFiles> FilesForAside();
    // The row id of the row the connection's latest insert added.
    long long LastInsertRowId();
    // The first statement of `sql`, compiled once and kept while the connection stays open; it
    // must be let go before the connection closes.
    qlk::data::CachedStatement Prepared(std::string_view sql);

    // Makes another file's tables reachable as alias.table.
    void Attach(const std::filesystem::path& file, const std::string& alias);
    void Detach(const std::string& alias);
    // Attaches `file` as `alias` for a stretch of work that EndUseAttached ends, and keeps it
    // attached after it, so the next stretch does not read the file's layout again. It is
    // attached anew once the connection was reopened, for another file, or when the file was
    // renamed or deleted meanwhile. A transaction begun outside every stretch lets go of it
    // first, since BEGIN IMMEDIATE would lock the file too.
    void UseAttached(const std::filesystem::path& file, const std::string& alias);
    void EndUseAttached(const std::string& alias);

    // The columns of `table` in database `schema` ("main" or an alias), in table order; empty
    // when there is no such table. Read again only once that database's layout has changed.
    std::vector<std::string> Columns(const std::string& table, const std::string& schema);

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return inTransaction_; }
    // True while a transaction counts as open but SQLite itself has ended it after a failure:
    // what it held is gone, and only RollbackTrans is left to do.
    bool TransactionLost() const;

    sqlite3* Handle();  // opens on first use, as the datasets connect their connection

private:
    std::string connectionString_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<qlk::data::StatementCache> statements_;
    int busyTimeoutMs_ = DefaultBusyTimeout();
    TAsideWait workAside_;
    static int& DefaultBusyTimeout();
    std::chrono::steady_clock::time_point busySince_;
    static int WaitWhileBusy(void* connection, int tries);
    void ApplyBusyTimeout();
    bool inTransaction_ = false;

    struct KeptAttachment {
        std::string alias;
        std::filesystem::path file;
        int users = 0;
    };
    std::vector<KeptAttachment> kept_;
    void LetGoOfIdleAttachments();

    struct KnownColumns {
        std::string schema, table;
        long long layout = 0;  // the database's schema version when they were read
        std::vector<std::string> names;
    };
    std::vector<KnownColumns> columns_;
    void ForgetColumns(const std::string& schema);
};

// A savepoint on `connection` for the life of the guard: rolled back to and let go unless
// Release was called, so a failing step inside a transaction is undone alone. Savepoints nest.
class TADOSavepoint {
public:
    TADOSavepoint(TADOConnection& connection, std::string name);
    ~TADOSavepoint();
    TADOSavepoint(const TADOSavepoint&) = delete;
    TADOSavepoint& operator=(const TADOSavepoint&) = delete;
    // Keeps what was done since the savepoint.
    void Release();

private:
    TADOConnection& connection_;
    std::string name_;
    bool done_ = false;
};

// A page cache large enough for an import's transactions on `connection` for the life of the
// guard, then the cache it had. A transaction that holds more pages than the cache writes them into
// the file before its commit: it takes the file's exclusive lock early, so that other connections
// wait to read, and syncs its journal once more. The journal of each savepoint in such a
// transaction (an order's lines) stays in memory too: in a file it is written a page at a time for
// every page each savepoint touches, which took most of an import's time.
class TADOWriteCache {
public:
    static constexpr long long kKibibytes = 16 << 10;
    explicit TADOWriteCache(TADOConnection& connection);
    ~TADOWriteCache();
    TADOWriteCache(const TADOWriteCache&) = delete;
    TADOWriteCache& operator=(const TADOWriteCache&) = delete;

private:
    TADOConnection& connection_;
    std::optional<long long> before_;           // the cache_size the connection had
    std::optional<long long> tempStoreBefore_;  // and its temp_store
};

// Rolls the transaction back unless Commit was called, so an exception leaves no half change.
class TADOTransaction {
public:
    explicit TADOTransaction(TADOConnection* connection) : connection_(connection) { connection_->BeginTrans(); }
    ~TADOTransaction();
    TADOTransaction(const TADOTransaction&) = delete;
    TADOTransaction& operator=(const TADOTransaction&) = delete;
    void Commit();

private:
    TADOConnection* connection_;
    bool done_ = false;
};

class TParameter {
public:
    explicit TParameter(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    const Variant& Value() const { return value_; }
    void SetValue(const Variant& value) { value_ = value; }

private:
    std::string name_;
    Variant value_;
};

class TParameters {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TParameter* Items(int index) const { return items_.at(index).get(); }
    TParameter* FindParam(const std::string& name) const;
    TParameter* ParamByName(const std::string& name) const;  // EDatabaseError when absent
    // Re-reads the ":name" parameters of `sql`, keeping the values of names that stay.
    void ParseSQL(const std::string& sql);

private:
    std::vector<std::unique_ptr<TParameter>> items_;
};

// A read aside that its user stopped (TCustomADODataSet::StopReading).
class EReadStopped : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

class TCustomADODataSet : public TDataSet {
public:
    TADOConnection* Connection() const { return connection_; }
    void SetConnection(TADOConnection* connection) { connection_ = connection; }
    TParameters* Parameters() { return &parameters_; }
    // False when the rows cannot be traced to one base table (joins, groups, expressions only).
    bool CanModify() const { return !baseTable_.empty(); }

    // A dataset given a wait reads its statement on another thread, on a connection of its own to
    // the same files, so the thread that opens it is free meanwhile (the window's, to keep
    // answering). While its connection holds a transaction it reads in place.
    void SetReadAside(TAsideWait wait) { readAside_ = std::move(wait); }
    // Stops a read aside under way (from the window's thread, a 取消): its open raises
    // EReadStopped and leaves the dataset closed. The next open starts afresh.
    void StopReading() { stopReading_.store(true, std::memory_order_relaxed); }

protected:
    virtual std::string SelectText() const = 0;
    void LoadRows(std::vector<TFieldDef>& defs, std::vector<Record>& rows, Arenas& arenas) override;
    void StoreRow(const Record* old, Record& posted) override;
    void RemoveRow(const Record& record) override;
    sqlite3* Db() const;

    // The statement and its values, taken before they are used.
    struct Reading {
        std::string sql;
        std::vector<std::pair<std::string, Variant>> named;  // ":name" parameters
        std::vector<Variant> marks;                          // the "?" marks in order
    };
    Reading TakeReading() const;
    // The ":name" parameters by name, then the values of the "?" marks in order.
    static void Bind(qlk::data::Statement& statement, const Reading& reading);

    TParameters parameters_;
    std::vector<Variant> markValues_;

private:
    // What a reading found.
    struct Rows {
        std::vector<TFieldDef> defs;
        std::vector<Record> records;
        Arenas arenas;
        std::string baseDb, baseTable;
    };
    static Rows Read(sqlite3* db, const Reading& reading, std::atomic<long long>* rowsRead,
                     const std::atomic<bool>* stop = nullptr);
    std::string QualifiedTable() const;
    TADOConnection* connection_ = nullptr;
    std::string baseDb_, baseTable_;
    TAsideWait readAside_;
    std::atomic<bool> stopReading_{false};
};

class TADOQuery : public TCustomADODataSet {
public:
    TADOQuery();
    // A query of its own on `connection`: the statements of one command, whose open rows and
    // values no other command sees.
    explicit TADOQuery(TADOConnection& connection) : TADOQuery() { SetConnection(&connection); }
    // Changing the text closes the query.
    TStringList* SQL() { return &sql_; }
    // The statement and the values of its "?" marks; closes the query. Changing the text through
    // SQL() drops the values.
    void SetSQL(const SqlFragment& statement);
    // Runs every statement of the text; returns the rows changed.
    int ExecSQL();
    int RowsAffected() const { return rowsAffected_; }

protected:
    std::string SelectText() const override { return sql_.Text(); }

private:
    TStringList sql_;
    int rowsAffected_ = 0;
};

namespace qlk::data {

// The first column of every row `select` gives on `connection`, as text, in its order.
std::vector<std::string> FirstColumnTexts(TADOConnection& connection, const SqlFragment& select);
// The first column of the first row as text; empty without a row.
std::string FirstText(TADOConnection& connection, const SqlFragment& select);

}  // namespace qlk::data

class TADOTable : public TCustomADODataSet {
public:
    const std::string& TableName() const { return tableName_; }
    void SetTableName(const std::string& name);

protected:
    std::string SelectText() const override;

private:
    std::string tableName_;
};
