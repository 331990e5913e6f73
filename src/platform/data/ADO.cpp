/*
 * Runs SQL on SQLite for a connection, its datasets and its transaction guards. The connection
 * opens at first use through Handle, and its statements go through a cache or are compiled on the
 * spot. A dataset copies its whole result into memory together with a hidden row id where the
 * query allows one, and posts or deletes rows later by that id. Long reads and statements can be
 * handed to a second connection on the same files, but not inside a transaction, whose changes the
 * second one could not see. Guards undo their work in the destructor unless it was committed or
 * released first.
 */
#include "ADO.h"

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <thread>
#include <utility>

#include "platform/data/KnownData.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/Log.h"

using qlk::data::Cell;
using qlk::data::Fail;
using qlk::data::QuoteName;
using qlk::data::Statement;

namespace {

// Read asks for the row id under this name as column 0 and starts the field list at column 1, so
// it does not show up as a field.
constexpr const char* kRowidColumn = "qlk$rowid";

// The field type of a column from its declared type. Yes/No columns are declared
// "INTEGER NOT NULL DEFAULT 0" (or BOOLEAN), date-time columns DATETIME or DATE.
TFieldType TypeOfDeclared(const char* declared, bool notNull, bool primaryKey) {
    // The order of the tests decides for types that contain several of the words. A column without
    // a declared type, such as an expression, stays ftUnknown until Read has seen its values.
    std::string type = UpperCase(declared ? declared : "");
    if (type.empty()) return ftUnknown;
    if (Contains(type, "BOOL")) return ftBoolean;
    if (Contains(type, "DATE") || Contains(type, "TIME")) return ftDateTime;
    // The primary key is tested before NOT NULL, since an id column declared NOT NULL would
    // otherwise become a Boolean. Any other NOT NULL integer column is treated as Yes/No.
    if (Contains(type, "INT")) return primaryKey ? ftAutoInc : notNull ? ftBoolean : ftInteger;
    if (Contains(type, "REAL") || Contains(type, "FLOA") || Contains(type, "DOUB") || Contains(type, "MONEY") ||
        Contains(type, "CURR") || Contains(type, "NUM") || Contains(type, "DEC"))
        return ftFloat;
    if (Contains(type, "BLOB")) return ftBlob;
    return ftString;
}

TFieldType TypeOfValue(const Cell& value) {
    if (value.kind == Cell::Integer) return ftLargeint;
    if (value.kind == Cell::Real) return ftFloat;
    return ftString;
}

// Keywords that make result rows stand for several or no base rows.
bool SpansRows(const std::string& sql) {
    // This is a plain text search, so a word inside a literal or a column name counts too. Such a
    // match merely leaves the rows read-only.
    std::string upper = UpperCase(sql);
    for (const char* word : {"DISTINCT", "GROUP BY", "UNION", "INTERSECT", "EXCEPT", "JOIN"})
        if (Contains(upper, word)) return true;
    return false;
}

// "select ..." with the row id as an extra first column, or "" when the text does not start
// with a plain select.
std::string WithRowid(const std::string& sql) {
    // The 7 is "select" plus one white-space character. "select gid from shou" becomes "select
    // rowid AS qlk$rowid, gid from shou", with the alias quoted. A statement starting with "with"
    // yields the empty text and so stays read-only.
    size_t start = sql.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || sql.size() < start + 7 || strncasecmp(sql.c_str() + start, "select", 6) != 0 ||
        !std::isspace(static_cast<unsigned char>(sql[start + 6])))
        return {};
    return sql.substr(0, start + 6) + " rowid AS " + QuoteName(kRowidColumn) + "," + sql.substr(start + 6);
}

// The key is compared without regard to case and the first match wins. "Mode=x;Data
// Source=/a/b.db" gives "/a/b.db" for "Data Source". A pair is split at its first '=', so the
// value may contain more of them; a missing key gives an empty text.
std::string ValueOf(const std::string& settings, const std::string& key) {
    size_t start = 0;
    while (start < settings.size()) {
        size_t end = settings.find(';', start);
        if (end == std::string::npos) end = settings.size();
        std::string pair = settings.substr(start, end - start);
        size_t equals = pair.find('=');
        if (equals != std::string::npos) {
            if (strcasecmp(Trim(pair.substr(0, equals)).c_str(), key.c_str()) == 0)
                return Trim(pair.substr(equals + 1));
        }
        start = end + 1;
    }
    return {};
}

}  // namespace

// ---- TADOConnection ----

TADOConnection::TADOConnection() = default;

TADOConnection::~TADOConnection() { Close(); }

// Setting the same text again keeps the open connection with its transaction and attachments. A
// new text closes it, and the next Handle opens the new file.
void TADOConnection::SetConnectionString(const std::string& text) {
    if (text == connectionString_) return;
    Close();
    connectionString_ = text;
}

// A text without '=' is taken as the path itself, otherwise the path is the "Data Source" setting.
std::filesystem::path TADOConnection::DatabaseFile() const {
    if (connectionString_.find('=') == std::string::npos) return connectionString_;
    return ValueOf(connectionString_, "Data Source");
}

void TADOConnection::Open() {
    if (db_) return;
    std::filesystem::path file = DatabaseFile();
    sqlite3* db = nullptr;
    // Without the CREATE flag a missing file is an error instead of a new empty database. NOMUTEX
    // leaves out SQLite's own locking, so two threads must not use this connection at once.
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. The message has to be copied
        // before the handle that owns it is closed.
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw EDatabaseError("cannot open " + file.string() + ": " + message);
    }
    db_ = db;
    ApplyBusyTimeout();
    qlk::data::GuardCommits(db_);
    // A rollback journal, never WAL: WAL needs shared memory that a network share cannot give.
    sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
}

// SQLite opens a write-protected file read-only without reporting an error, although read-write
// was asked for, so the state has to be queried.
bool TADOConnection::ReadOnly() { return sqlite3_db_readonly(Handle(), "main") == 1; }

void TADOConnection::Close() {
    if (!db_) return;
    // A statement left unfinalized would keep the file open after the close.
    if (statements_) statements_->Clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // SQLite rolls an open transaction back when the handle is destroyed. Attachments and
    // remembered columns belong to that handle as well, so none of this may carry over to the next
    // Open.
    inTransaction_ = false;
    kept_.clear();
    columns_.clear();
}

int& TADOConnection::DefaultBusyTimeout() {
    static int ms = 10000;
    return ms;
}

// Returns the previous value, so that a caller can put it back afterwards.
int TADOConnection::SetDefaultBusyTimeout(int ms) { return std::exchange(DefaultBusyTimeout(), ms); }

void TADOConnection::SetBusyTimeout(int ms) {
    busyTimeoutMs_ = ms;
    if (db_) ApplyBusyTimeout();
}

void TADOConnection::ApplyBusyTimeout() {
    // With zero or less there is no handler, and a locked file fails at once. SQLite keeps the
    // pointer to this object, so the connection must stay at its address while open.
    sqlite3_busy_handler(db_, busyTimeoutMs_ > 0 ? &TADOConnection::WaitWhileBusy : nullptr, this);
}

// Returning 1 makes SQLite try the lock again, and 0 gives up with a busy error. The limit is
// elapsed time, not a number of tries.
int TADOConnection::WaitWhileBusy(void* connection, int tries) {
    auto& self = *static_cast<TADOConnection*>(connection);
    const auto now = std::chrono::steady_clock::now();
    // SQLite counts the tries from 0 for each lock it waits for, so every wait gets the full time.
    if (tries == 0) self.busySince_ = now;
    if (now - self.busySince_ >= std::chrono::milliseconds(self.busyTimeoutMs_)) return 0;
    // SQLite's own wait looks again only every 100 ms once it has waited a while: a writer's
    // pause between two transactions would mostly go by unseen.
    std::this_thread::sleep_for(std::chrono::milliseconds(tries < 4 ? 1 : 4));
    return 1;
}

// Opens on demand, so code that needs the database calls this instead of reading db_, and a closed
// connection comes back at its next use.
sqlite3* TADOConnection::Handle() {
    Open();
    return db_;
}

qlk::data::CachedStatement TADOConnection::Prepared(std::string_view sql) {
    sqlite3* db = Handle();
    if (!statements_) statements_ = std::make_unique<qlk::data::StatementCache>();
    return statements_->Take(db, sql);
}

int TADOConnection::Execute(const SqlFragment& sql) {
    const std::vector<Variant>& values = sql.Values();
    // The marks of the whole script are counted before anything runs, so a mismatch cannot leave
    // the first statements carried out and the rest not.
    const int marks = CountSqlMarks(sql.Text());
    if (marks != static_cast<int>(values.size()))
        throw EDatabaseError("the statement has " + std::to_string(marks) + " marks for " +
                             std::to_string(values.size()) + " values: " + sql.Text().substr(0, 300));
    // The position runs on across the statements of a script. In "insert into a values(?,?);delete
    // from b where id=?" the insert takes values 0 and 1 and the delete takes value 2.
    std::size_t next = 0;
    auto bind = [&](Statement& statement) {
        const int count = statement.ParameterCount();
        if (next + count > values.size())
            throw EDatabaseError("the statement takes more values than it was given: " + sql.Text().substr(0, 300));
        for (int i = 1; i <= count; ++i) statement.Bind(i, values[next++]);
    };
    // Just the first statement comes from the cache. What follows it in the text is compiled anew
    // by RunAll, and the changes are added up.
    qlk::data::CachedStatement first = Prepared(sql.Text());
    if (first->Empty()) return 0;
    const int changed = qlk::data::RunStatement(db_, *first, bind);
    // Compiling even an empty rest costs as much as running a small statement.
    return qlk::data::NothingLeft(first->Tail()) ? changed : changed + qlk::data::RunAll(db_, first->Tail(), bind);
}

std::optional<TADOConnection::AsideFiles> TADOConnection::FilesForAside() {
    sqlite3* db = Handle();
    const char* file = sqlite3_db_filename(db, "main");
    // A transaction's own changes, and a database in memory, only this connection sees.
    if (sqlite3_get_autocommit(db) == 0 || inTransaction_ || !file || !*file) return std::nullopt;
    // Databases 0 and 1 are main and temp, so the attached ones start at 2, and a null name ends
    // the list. Names and paths are copied, so that AsideFiles::Open can work without touching
    // this connection.
    AsideFiles files{file, {}, busyTimeoutMs_};
    // Asked of the connection itself, not by a statement, which would wait for another's lock.
    for (int i = 2; const char* name = sqlite3_db_name(db, i); ++i) {
        const char* other = sqlite3_db_filename(db, name);
        files.attached.emplace_back(name, other ? other : "");
    }
    return files;
}

std::unique_ptr<TADOConnection> TADOConnection::AsideFiles::Open() const {
    auto connection = std::make_unique<TADOConnection>();
    connection->SetConnectionString(main);
    connection->SetBusyTimeout(busyTimeoutMs);
    connection->Open();
    // The aliases are the same as on the first connection, so SQL that names an attached database
    // runs unchanged. Temporary tables belong to their own connection and do not exist here.
    for (const auto& [alias, file] : attached) connection->Attach(file, alias);
    return connection;
}

void TADOConnection::WorkAside(const std::function<void(TADOConnection& connection)>& work,
                               const std::atomic<long long>& done) {
    // Without a handler, or when FilesForAside refuses, the work simply runs on this connection.
    // Callers must therefore cope with either connection.
    const std::optional<AsideFiles> files = workAside_ ? FilesForAside() : std::nullopt;
    if (!files) return work(*this);
    // The new connection lives until `work` returns and is closed after it. The lambda holds
    // references to locals here and in the callers, so the handler must not return before the work
    // has ended.
    workAside_([&] { work(*files->Open()); }, done);
}

int TADOConnection::ExecuteAside(const SqlFragment& sql) {
    int changed = 0;
    // Stays 0 throughout, because a single Execute reports nothing until it is finished.
    const std::atomic<long long> rowsDone{0};
    WorkAside([&](TADOConnection& connection) { changed = connection.Execute(sql); }, rowsDone);
    return changed;
}

void TADOConnection::ReadAside(const SqlFragment& sql,
                               const std::function<void(const qlk::data::Statement& row)>& row) {
    std::atomic<long long> rowsDone{0};
    auto read = [&](TADOConnection& connection) {
        // The text is compiled on the connection passed in, since a statement belongs to the
        // handle that prepared it.
        qlk::data::Statement statement(connection.Handle(), sql.Text());
        for (size_t i = 0; i < sql.Values().size(); ++i) statement.Bind(static_cast<int>(i) + 1, sql.Values()[i]);
        while (statement.Step()) {
            row(statement);
            rowsDone.fetch_add(1, std::memory_order_relaxed);
        }
    };
    WorkAside(read, rowsDone);
}

void TADOConnection::Attach(const std::filesystem::path& file, const std::string& alias) {
    // The path can be bound as a value, but the alias is a name and has to be quoted into the
    // text.
    Execute("ATTACH DATABASE ? AS " + QuoteName(alias), {file.string()});
    // The alias may have stood for another file with the same schema version, and then the
    // remembered columns would wrongly look current.
    ForgetColumns(alias);
}

void TADOConnection::Detach(const std::string& alias) {
    Execute("DETACH DATABASE " + QuoteName(alias));
    ForgetColumns(alias);
    // The record goes after a successful detach. If the statement throws, the record stays,
    // matching the file that is still attached.
    std::erase_if(kept_, [&](const KeptAttachment& kept) { return kept.alias == alias; });
}

// Counts the users of an attachment and leaves it in place when they are done, so the next use
// need not attach again. The same file in use gets one more user, an idle one is reused if it is
// still the same file on disk, and anything else is attached afresh. Each successful call needs
// its EndUseAttached.
void TADOConnection::UseAttached(const std::filesystem::path& file, const std::string& alias) {
    auto kept = std::find_if(kept_.begin(), kept_.end(), [&](const KeptAttachment& k) { return k.alias == alias; });
    if (kept != kept_.end()) {
        if (kept->file == file) {
            if (kept->users > 0) {
                ++kept->users;
                return;
            }
            // A restored copy renamed into its place is another file under the same name.
            int moved = 1;
            if (sqlite3_db_filename(Handle(), alias.c_str()) &&
                sqlite3_file_control(db_, alias.c_str(), SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && !moved) {
                kept->users = 1;
                return;
            }
        } else if (kept->users > 0) {
            // An alias can name one file at a time, so switching it would pull the file away from
            // its present users.
            throw EDatabaseError(alias + " is in use for " + kept->file.string());
        }
        // An alias may have left the connection by other means, and then detaching it would fail,
        // so the record alone is dropped. Detach removes the record itself, after which `kept` is
        // no longer valid.
        if (sqlite3_db_filename(Handle(), alias.c_str()))
            Detach(alias);
        else
            kept_.erase(kept);
    }
    Attach(file, alias);
    kept_.push_back({alias, file, 1});
}

// Lowers the count without detaching. The idle file stays until Close, the next BeginTrans or a
// different file under its alias. An unknown or already idle alias is ignored.
void TADOConnection::EndUseAttached(const std::string& alias) {
    for (KeptAttachment& kept : kept_)
        if (kept.alias == alias && kept.users > 0) --kept.users;
}

// Runs ahead of BEGIN IMMEDIATE, which takes the write lock on every attached database and would
// needlessly lock files nobody is using.
void TADOConnection::LetGoOfIdleAttachments() {
    for (size_t i = 0; i < kept_.size();) {
        if (kept_[i].users > 0) {
            ++i;
            continue;
        }
        // After a successful Detach the next record has moved to position i, so i advances only
        // when the detach failed.
        try {
            Detach(kept_[i].alias);
        } catch (const std::exception& e) {
            // The transaction then locks that file as well, as it did while the file was in use.
            qlk::os::LogSwallowed("attached file kept through a transaction", e);
            ++i;
        }
    }
}

std::vector<std::string> TADOConnection::Columns(const std::string& table, const std::string& schema) {
    if (!sqlite3_db_filename(Handle(), schema.c_str())) return {};  // no such database on the connection
    // SQLite raises the schema version at every change of the layout, also one made by another
    // client. The remembered names hold as long as this number is the same.
    long long layout = 0;
    {
        Statement version(db_, "PRAGMA " + QuoteName(schema) + ".schema_version");
        if (version.Step()) layout = version.ColumnCell(0).integer;
    }
    auto known = std::find_if(columns_.begin(), columns_.end(),
                              [&](const KnownColumns& k) { return k.schema == schema && k.table == table; });
    if (known != columns_.end() && known->layout == layout) return known->names;
    std::vector<std::string> names;
    {
        Statement statement(db_, "select name from pragma_table_info(?1, ?2)");
        statement.Bind(1, Cell::OfText(table));
        statement.Bind(2, Cell::OfText(schema));
        while (statement.Step()) names.push_back(statement.Column(0).ToString());
    }
    if (known == columns_.end()) known = columns_.insert(columns_.end(), {schema, table});
    known->layout = layout;
    known->names = names;
    return names;
}

void TADOConnection::ForgetColumns(const std::string& schema) {
    // Schema names are compared as SQLite does, without regard to case, so entries stored under
    // differently written aliases all go.
    std::erase_if(columns_,
                  [&](const KnownColumns& known) { return strcasecmp(known.schema.c_str(), schema.c_str()) == 0; });
}

void TADOConnection::BeginTrans() {
    if (inTransaction_) throw EDatabaseError("a transaction is already active");
    LetGoOfIdleAttachments();
    // Immediate: take the write lock now, so two LAN clients cannot both read then both write.
    Execute("BEGIN IMMEDIATE");
    // Set after BEGIN has succeeded, so failing to get the lock leaves no transaction marked as
    // active.
    inTransaction_ = true;
}

void TADOConnection::CommitTrans() {
    if (!inTransaction_) throw EDatabaseError("no transaction is active");
    // If COMMIT throws, for instance because a reader holds the file, the flag stays set and the
    // caller can still roll back.
    Execute("COMMIT");
    inTransaction_ = false;
}

long long TADOConnection::LastInsertRowId() { return sqlite3_last_insert_rowid(Handle()); }

// SQLite may roll back by itself after an error such as a full disk. It is then in autocommit mode
// again while the flag still says that a transaction runs.
bool TADOConnection::TransactionLost() const { return inTransaction_ && db_ && sqlite3_get_autocommit(db_) != 0; }

void TADOConnection::RollbackTrans() {
    if (!inTransaction_) throw EDatabaseError("no transaction is active");
    // The flag is cleared first, so the transaction counts as over even if the statement throws.
    // ROLLBACK is left out when SQLite has already rolled back, as it would fail with no
    // transaction active.
    inTransaction_ = false;
    if (sqlite3_get_autocommit(db_) == 0) Execute("ROLLBACK");
}

TADOWriteCache::TADOWriteCache(TADOConnection& connection) : connection_(connection) {
    if (Statement size(connection_.Handle(), "PRAGMA main.cache_size"); size.Step())
        before_ = size.ColumnCell(0).integer;
    // A negative cache size means kibibytes, a positive one pages. The earlier value is kept with
    // its sign and written back as it was.
    connection_.Execute("PRAGMA main.cache_size=" + std::to_string(-kKibibytes));
    if (Statement store(connection_.Handle(), "PRAGMA temp_store"); store.Step())
        tempStoreBefore_ = store.ColumnCell(0).integer;
    // SQLite drops existing temporary tables when this setting changes, both here and when the
    // destructor restores it. Temporary tables should neither be carried into this object's
    // lifetime nor be expected to outlive it.
    connection_.Execute("PRAGMA temp_store=MEMORY");
}

TADOWriteCache::~TADOWriteCache() {
    try {
        // The pages past the cache it had are let go.
        if (before_) connection_.Execute("PRAGMA main.cache_size=" + std::to_string(*before_));
        if (tempStoreBefore_) connection_.Execute("PRAGMA temp_store=" + std::to_string(*tempStoreBefore_));
    } catch (const std::exception& e) {
        // An exception leaving a destructor would end the program, so the failure is logged.
        qlk::os::LogSwallowed("the order file's cache was left large", e);
    }
}

TADOSavepoint::TADOSavepoint(TADOConnection& connection, std::string name)
    : connection_(connection), name_(QuoteName(name)) {
    // Unlike BeginTrans, savepoints can be nested. Outside a transaction SQLite starts one with
    // the savepoint, and releasing that outermost savepoint commits it.
    connection_.Execute("SAVEPOINT " + name_);
}

TADOSavepoint::~TADOSavepoint() {
    if (done_) return;
    try {
        // ROLLBACK TO undoes the changes but leaves the savepoint standing, so RELEASE has to
        // follow to remove it.
        connection_.Execute("ROLLBACK TO " + name_);
        connection_.Execute("RELEASE " + name_);
    } catch (...) {
        qlk::os::LogSwallowed("rollback to an unfinished savepoint");
    }
}

void TADOSavepoint::Release() {
    connection_.Execute("RELEASE " + name_);
    // Set last, so that a failed RELEASE still leads to the rollback in the destructor.
    done_ = true;
}

TADOTransaction::~TADOTransaction() {
    if (done_) return;
    try {
        connection_->RollbackTrans();
    } catch (...) {
        // Nothing better to do while unwinding; the connection stays usable.
        qlk::os::LogSwallowed("rollback of an unfinished transaction");
    }
}

void TADOTransaction::Commit() {
    connection_->CommitTrans();
    // When CommitTrans throws, done_ stays false and the destructor rolls back.
    done_ = true;
}

// ---- TParameters ----

TParameter* TParameters::FindParam(const std::string& name) const {
    for (auto& item : items_)
        if (strcasecmp(item->Name().c_str(), name.c_str()) == 0) return item.get();
    return nullptr;
}

TParameter* TParameters::ParamByName(const std::string& name) const {
    TParameter* parameter = FindParam(name);
    if (!parameter) throw EDatabaseError("Parameter '" + name + "' not found");
    return parameter;
}

// Collects the ":name" parameters of the text, one for each name. "where id=:id and t='12:30'"
// yields just "id", because quoted text is skipped. A doubled quote inside a literal closes and
// reopens it, which comes to the same.
void TParameters::ParseSQL(const std::string& sql) {
    std::vector<std::unique_ptr<TParameter>> found;
    // Bytes from 0x80 up belong to a name, so a name in Chinese characters is taken whole.
    auto isNameByte = [](unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; };
    char quote = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            quote = c;
        } else if (c == '[') {
            quote = ']';
        } else if (c == ':' && i + 1 < sql.size() && isNameByte(sql[i + 1]) && (i == 0 || sql[i - 1] != ':')) {
            size_t end = i + 1;
            while (end < sql.size() && isNameByte(sql[end])) ++end;
            std::string name = sql.substr(i + 1, end - i - 1);
            bool seen = std::any_of(found.begin(), found.end(), [&](auto& p) { return p->Name() == name; });
            if (!seen) {
                auto parameter = std::make_unique<TParameter>(name);
                // A parameter that was there before keeps its value when the SQL text changes.
                if (TParameter* old = FindParam(name)) parameter->SetValue(old->Value());
                found.push_back(std::move(parameter));
            }
            // The loop adds one, so this continues with the first character after the name.
            i = end - 1;
        }
    }
    // Replaced at the very end because FindParam above still looks in the old list. TParameter
    // pointers obtained earlier are invalid from here on.
    items_ = std::move(found);
}

// ---- TCustomADODataSet ----

sqlite3* TCustomADODataSet::Db() const {
    if (!connection_) throw EDatabaseError("dataset has no connection");
    return connection_->Handle();
}

// Copies the text and the values, so that Read can work from them without going back to the
// dataset's parameters.
TCustomADODataSet::Reading TCustomADODataSet::TakeReading() const {
    Reading reading{SelectText(), {}, markValues_};
    for (int i = 0; i < parameters_.Count(); ++i)
        reading.named.emplace_back(parameters_.Items(i)->Name(), parameters_.Items(i)->Value());
    return reading;
}

void TCustomADODataSet::Bind(Statement& statement, const Reading& reading) {
    for (const auto& [name, value] : reading.named) statement.BindNamed(name, value);
    // The marks of each statement of a script take the values from the first on.
    size_t next = 0;
    // Named parameters and plain marks share one numbering. In "a=? and b=:x and c=?" index 1
    // takes the first value, index 2 is skipped as named, and index 3 takes the second. Marks left
    // without a value are NULL.
    const int count = sqlite3_bind_parameter_count(statement.Handle());
    for (int index = 1; index <= count && next < reading.marks.size(); ++index)
        if (!sqlite3_bind_parameter_name(statement.Handle(), index)) statement.Bind(index, reading.marks[next++]);
}

void TCustomADODataSet::LoadRows(std::vector<TFieldDef>& defs, std::vector<Record>& rows, Arenas& arenas) {
    const Reading reading = TakeReading();
    Rows read;
    const std::optional<TADOConnection::AsideFiles> files =
        readAside_ && connection_ ? connection_->FilesForAside() : std::nullopt;
    if (files) {
        std::atomic<long long> rowsRead{0};
        // A stop request left from an earlier read would otherwise end this one at its first row.
        stopReading_.store(false, std::memory_order_relaxed);
        readAside_(
            [&] {
                const std::unique_ptr<TADOConnection> aside = files->Open();
                read = Read(aside->Handle(), reading, &rowsRead, &stopReading_);
            },
            rowsRead);
    } else {
        read = Read(Db(), reading, nullptr);
    }
    // The results are taken over once the read is complete, so an exception thrown out of it
    // leaves the caller's rows and the base table as they were.
    defs = std::move(read.defs);
    rows = std::move(read.records);
    arenas = std::move(read.arenas);
    baseDb_ = std::move(read.baseDb);
    baseTable_ = std::move(read.baseTable);
}

TCustomADODataSet::Rows TCustomADODataSet::Read(sqlite3* db, const Reading& reading, std::atomic<long long>* rowsRead,
                                                const std::atomic<bool>* stop) {
    const std::string& sql = reading.sql;
    auto statement = std::make_unique<Statement>(db, sql);
    if (statement->Empty() || statement->ColumnCount() == 0)
        throw EDatabaseError("the statement returns no rows to open: " + sql.substr(0, 300));

    // Rows can be written back when every column comes from one table and the row id can be added.
    Rows result;
    int columns = statement->ColumnCount();
    // A computed column has no table and enters as an empty name. Next to a real table that makes
    // two entries, and the rows are not writable.
    std::set<std::pair<std::string, std::string>> tables;
    for (int i = 0; i < columns; ++i) {
        const char* table = sqlite3_column_table_name(statement->Handle(), i);
        const char* database = sqlite3_column_database_name(statement->Handle(), i);
        tables.emplace(database ? database : "", table ? table : "");
    }
    bool withRowid = false;
    if (tables.size() == 1 && !tables.begin()->second.empty() && !SpansRows(sql)) {
        std::string extended = WithRowid(sql);
        if (!extended.empty()) {
            try {
                auto candidate = std::make_unique<Statement>(db, extended);
                // The added row id must come from the same table as the other columns, or a later
                // update would hit the wrong row.
                const char* table = sqlite3_column_table_name(candidate->Handle(), 0);
                if (table && tables.begin()->second == table) {
                    statement = std::move(candidate);
                    withRowid = true;
                    result.baseDb = tables.begin()->first;
                    result.baseTable = tables.begin()->second;
                }
            } catch (const EDatabaseError& e) {
                // The row id is ambiguous here: the rows stay read-only.
                qlk::os::LogSwallowed("rows of a query left read-only", e);
            }
        }
    }
    // Binding waits until here because the statement may just have been replaced by the one with
    // the row id.
    Bind(*statement, reading);

    std::vector<TFieldDef>& defs = result.defs;
    int first = withRowid ? 1 : 0;
    sqlite3_stmt* handle = statement->Handle();
    for (int i = first; i < statement->ColumnCount(); ++i) {
        TFieldDef def;
        def.name = sqlite3_column_name(handle, i);
        // Field names must differ without regard to case. Three columns named "gid" become "gid",
        // "gid_1" and "gid_2".
        for (int n = 1; std::any_of(defs.begin(), defs.end(),
                                    [&](auto& d) { return strcasecmp(d.name.c_str(), def.name.c_str()) == 0; });
             ++n)
            def.name = std::string(sqlite3_column_name(handle, i)) + "_" + std::to_string(n);
        const char* table = sqlite3_column_table_name(handle, i);
        const char* origin = sqlite3_column_origin_name(handle, i);
        const char* database = sqlite3_column_database_name(handle, i);
        int notNull = 0, primaryKey = 0;
        if (table && origin) {
            sqlite3_table_column_metadata(db, database, table, origin, nullptr, nullptr, &notNull, &primaryKey,
                                          nullptr);
            // The origin is set just for writable rows. StoreRow passes over fields that have
            // none.
            if (withRowid) def.origin = origin;
        }
        def.type = TypeOfDeclared(sqlite3_column_decltype(handle, i), notNull, primaryKey);
        defs.push_back(def);
    }

    const int count = statement->ColumnCount();
    auto arena = std::make_shared<qlk::data::RowArena>();
    std::vector<Cell> cells(count - first);
    std::vector<Record>& rows = result.records;
    while (statement->Step()) {
        // Asked before each row is stored. The exception discards the rows read so far.
        if (stop && stop->load(std::memory_order_relaxed)) throw EReadStopped("the read was stopped");
        for (int i = first; i < count; ++i) cells[i - first] = statement->ColumnCell(i);
        Record& record = rows.emplace_back();
        record.cells = arena->Add(cells);
        if (withRowid) record.origin = sqlite3_column_int64(handle, 0);
        if (rowsRead && rows.size() % 256 == 0)
            rowsRead->store(static_cast<long long>(rows.size()), std::memory_order_relaxed);
    }
    result.arenas.push_back(std::move(arena));
    // Expression columns take the type of their first value.
    for (size_t i = 0; i < defs.size(); ++i) {
        // The first value that is not null decides. A column with nothing but nulls, or a result
        // without rows, stays text.
        if (defs[i].type != ftUnknown) continue;
        defs[i].type = ftString;
        for (auto& record : rows)
            if (const Cell value = record.Cell(static_cast<int>(i)); !value.IsNull()) {
                defs[i].type = TypeOfValue(value);
                break;
            }
    }
    return result;
}

std::string TCustomADODataSet::QualifiedTable() const {
    // The database is part of the name because main and an attached file may both have a table of
    // this name.
    return (baseDb_.empty() ? "" : QuoteName(baseDb_) + ".") + QuoteName(baseTable_);
}

// Writes a posted row back: an UPDATE by row id when `old` is given, otherwise an INSERT, after
// which `posted` is filled with what the table really holds.
void TCustomADODataSet::StoreRow(const Record* old, Record& posted) {
    if (!CanModify()) throw EDatabaseError("these rows cannot be updated: they do not come from one table");
    sqlite3* db = Db();
    std::vector<int> columns;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* field = Fields()->Fields(i);
        if (field->Origin().empty()) continue;
        // An update carries just the changed columns, so another client's change to a different
        // column of the row survives. An insert leaves out nulls, so that the table's defaults
        // apply.
        bool changed = old ? !(old->Cell(i) == posted.Cell(i)) : !posted.Cell(i).IsNull();
        if (changed) columns.push_back(i);
    }
    if (old) {
        if (columns.empty()) return;
        std::string sql = "UPDATE " + QualifiedTable() + " SET ";
        for (size_t c = 0; c < columns.size(); ++c)
            sql += (c ? "," : "") + QuoteName(Fields()->Fields(columns[c])->Origin()) + "=?";
        Statement statement(db, sql + " WHERE rowid=?");
        for (size_t c = 0; c < columns.size(); ++c) statement.Bind(static_cast<int>(c) + 1, posted.Cell(columns[c]));
        // The row id is the last mark: with two changed columns it is number 3.
        statement.Bind(static_cast<int>(columns.size()) + 1, Cell::OfInteger(old->origin));
        statement.Step();
        // No changed row means that the row id is gone, for example because another client deleted
        // the row.
        if (sqlite3_changes(db) == 0)
            throw EDatabaseError(
                "Row cannot be located for updating. Some values may have been changed since it was last read.");
        return;
    }
    std::string names, marks;
    for (size_t c = 0; c < columns.size(); ++c) {
        names += (c ? "," : "") + QuoteName(Fields()->Fields(columns[c])->Origin());
        marks += c ? ",?" : "?";
    }
    std::string sql = "INSERT INTO " + QualifiedTable() +
                      (columns.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")");
    Statement insert(db, sql);
    for (size_t c = 0; c < columns.size(); ++c) insert.Bind(static_cast<int>(c) + 1, posted.Cell(columns[c]));
    insert.Step();
    // The new row id is what later updates and deletes of this record go by.
    posted.origin = sqlite3_last_insert_rowid(db);

    // Read back what the table filled in (defaults, the automatic id).
    std::vector<int> stored;
    std::string select;
    for (int i = 0; i < FieldCount(); ++i) {
        if (Fields()->Fields(i)->Origin().empty()) continue;
        select += (stored.empty() ? "" : ",") + QuoteName(Fields()->Fields(i)->Origin());
        stored.push_back(i);
    }
    if (stored.empty()) return;
    Statement reread(db, "SELECT " + select + " FROM " + QualifiedTable() + " WHERE rowid=?");
    reread.Bind(1, Cell::OfInteger(posted.origin));
    if (!reread.Step()) return;
    // The stored cells are unpacked, overlaid with the values read back and packed again as a new
    // record, which keeps the row id and the record's own id.
    Row filled = qlk::data::Unpack(posted.cells, FieldCount());
    for (size_t c = 0; c < stored.size(); ++c) filled[stored[c]] = reread.Column(static_cast<int>(c));
    posted = OwnRecord(filled, posted.origin, posted.id);
}

// Finds the row by its row id alone, without comparing the values that were read. A row that is
// already gone raises an error.
void TCustomADODataSet::RemoveRow(const Record& record) {
    if (!CanModify()) throw EDatabaseError("these rows cannot be deleted: they do not come from one table");
    sqlite3* db = Db();
    Statement statement(db, "DELETE FROM " + QualifiedTable() + " WHERE rowid=?");
    statement.Bind(1, Cell::OfInteger(record.origin));
    statement.Step();
    if (sqlite3_changes(db) == 0) throw EDatabaseError("Row cannot be located for deleting.");
}

// ---- TADOQuery / TADOTable ----

TADOQuery::TADOQuery() {
    // Any change of the text closes the result and drops the mark values, since both belong to the
    // old statement, and then collects the parameters anew.
    sql_.OnChange = [this](TObject*) {
        Close();
        markValues_.clear();
        parameters_.ParseSQL(sql_.Text());
    };
}

void TADOQuery::SetSQL(const SqlFragment& statement) {
    // The text has to be set before the values, because its change handler clears markValues_.
    sql_.SetText(statement.Text());
    markValues_ = statement.Values();
}

int TADOQuery::ExecSQL() {
    const Reading reading = TakeReading();
    // Runs all statements of the text. Bind starts again at the first mark value for each of them,
    // whereas Execute goes on through its values.
    rowsAffected_ = qlk::data::RunAll(Db(), sql_.Text(), [&](Statement& statement) { Bind(statement, reading); });
    return rowsAffected_;
}

namespace qlk::data {

std::vector<std::string> FirstColumnTexts(TADOConnection& connection, const SqlFragment& select) {
    TADOQuery query(connection);
    query.SetSQL(select);
    query.Open();
    std::vector<std::string> texts;
    for (query.First(); !query.Eof(); query.Next()) texts.push_back(query.Fields()->Fields(0)->AsString());
    return texts;
}

std::string FirstText(TADOConnection& connection, const SqlFragment& select) {
    TADOQuery query(connection);
    query.SetSQL(select);
    query.Open();
    // A query without rows gives an empty text, which the caller cannot tell from a stored empty
    // one.
    return query.IsEmpty() ? std::string() : query.Fields()->Fields(0)->AsString();
}

}  // namespace qlk::data

void TADOTable::SetTableName(const std::string& name) {
    if (name == tableName_) return;
    Close();
    tableName_ = name;
}

std::string TADOTable::SelectText() const {
    // "archive.shou" is split at the first dot and its parts are quoted separately. Quoted as one
    // name, it would mean a table with a dot in its name.
    size_t dot = tableName_.find('.');
    if (dot == std::string::npos) return "SELECT * FROM " + QuoteName(tableName_);
    return "SELECT * FROM " + QuoteName(tableName_.substr(0, dot)) + "." + QuoteName(tableName_.substr(dot + 1));
}
