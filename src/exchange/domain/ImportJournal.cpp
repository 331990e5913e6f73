#include "exchange/domain/ImportJournal.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string_view>

#include "core/domain/SchemaCheck.h"
#include "core/domain/Station.h"
#include "exchange/domain/StoredOrderNumbers.h"
#include "platform/data/ADO.h"
#include "platform/data/Affinity.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"

namespace qlk::exchange {

namespace {

// The order files in which a run of this program could not end its record.
class LeftBehind {
public:
    void Note(const std::filesystem::path& orderFile) {
        std::lock_guard lock(mutex_);
        files_.insert(orderFile);
    }
    void Forget(const std::filesystem::path& orderFile) {
        std::lock_guard lock(mutex_);
        files_.erase(orderFile);
    }
    bool Holds(const std::filesystem::path& orderFile) {
        std::lock_guard lock(mutex_);
        return files_.contains(orderFile);
    }

private:
    std::mutex mutex_;
    std::set<std::filesystem::path> files_;
};

LeftBehind& RecordsLeftBehind() {
    static LeftBehind records;
    return records;
}

const std::vector<std::string> kJournalColumns = {"station", "file",         "first_id",  "last_id", "digests",
                                                  "columns", "skip_offered", "life_lock", "identity"};

// ---- what a row holds

std::uint64_t Fnv(std::uint64_t hash, const void* bytes, std::size_t size) {
    const auto* byte = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ byte[i]) * 0x100000001b3ull;
    return hash;
}

// Each column's hash starts from its name.
std::uint64_t ColumnSeed(const std::string& name) { return Fnv(0xcbf29ce484222325ull, name.data(), name.size() + 1); }

// Eight bytes as one number, the same on every machine.
std::uint64_t Word(const void* bytes, std::size_t size) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, size);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// Spreads every bit of `hash` over all of them, so that the parts of several columns add up
// without the changes of two cancelling.
std::uint64_t Spread(std::uint64_t hash) {
    hash = (hash ^ (hash >> 33)) * 0xff51afd7ed558ccdull;
    hash = (hash ^ (hash >> 33)) * 0xc4ceb9fe1a85ec53ull;
    return hash ^ (hash >> 33);
}

constexpr std::uint64_t kPrime = 0x100000001b3ull;

std::uint64_t KindHash(std::uint64_t seed, qlk::data::Cell::Kind kind) {
    return (seed ^ static_cast<std::uint64_t>(kind)) * kPrime;
}

// A text column's part of a row's digest: its size and its bytes, eight at a time.
std::uint64_t TextHash(std::uint64_t seed, std::string_view text) {
    std::uint64_t hash = (KindHash(seed, qlk::data::Cell::Text) ^ text.size()) * kPrime;
    const char* bytes = text.data();
    std::size_t size = text.size();
    for (; size >= 8; bytes += 8, size -= 8) hash = (hash ^ Word(bytes, 8)) * kPrime;
    return Spread((hash ^ Word(bytes, size)) * kPrime);
}

// A column's part of a row's digest: its value by its kind and its bytes; nothing for none.
std::uint64_t CellHash(std::uint64_t seed, const qlk::data::Cell& cell) {
    switch (cell.kind) {
    case qlk::data::Cell::Null: return 0;
    case qlk::data::Cell::Integer:
        return Spread((KindHash(seed, cell.kind) ^ Word(&cell.integer, sizeof cell.integer)) * kPrime);
    case qlk::data::Cell::Real:
        return Spread((KindHash(seed, cell.kind) ^ Word(&cell.real, sizeof cell.real)) * kPrime);
    case qlk::data::Cell::Text: break;
    }
    return TextHash(seed, cell.text);
}

// The same part as the program took it before, a byte at a time: records it kept then are judged
// by it.
std::uint64_t EarlierCellHash(std::uint64_t seed, const qlk::data::Cell& cell) {
    if (cell.IsNull()) return 0;
    std::uint64_t hash = Fnv(seed, &cell.kind, sizeof cell.kind);
    if (cell.kind == qlk::data::Cell::Integer) return Fnv(hash, &cell.integer, sizeof cell.integer);
    if (cell.kind == qlk::data::Cell::Real) return Fnv(hash, &cell.real, sizeof cell.real);
    return Fnv(hash, cell.text.data(), cell.text.size());
}

using CellHashing = std::uint64_t (*)(std::uint64_t seed, const qlk::data::Cell& cell);

// A default SQLite stores as it is written (a number, a quoted text, null), the same for every
// row; an expression (a time) is not.
bool ConstantDefault(const std::string& written) {
    static const std::regex kLiteral(R"(\s*(NULL|[-+]?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?|'([^']|'')*')\s*)",
                                     std::regex::icase);
    return std::regex_match(written, kLiteral);
}

// What a column of the order table holds in a row that was given no value for it.
struct DefaultOfColumn {
    std::string name;
    std::optional<Variant> value;  // as stored; none for a default that is no constant
};

// `written` (a column's default as the table declares it) as a column of `affinity` stores it.
std::optional<Variant> StoredDefault(const qlk::data::Cell& written, qlk::data::Affinity affinity) {
    if (written.IsNull()) return Variant();
    std::string text = written.ToString();
    if (!ConstantDefault(text)) return std::nullopt;
    text = Trim(text);
    Variant value;
    if (text.front() == '\'') {
        value = Variant(StringReplace(text.substr(1, text.size() - 2), "''", "'", ReplaceFlags::All));
    } else if (text.find_first_of(".eE") != std::string::npos) {
        value = Variant(std::strtod(text.c_str(), nullptr));
    } else if (UpperCase(text) != "NULL") {
        errno = 0;
        const long long number = std::strtoll(text.c_str(), nullptr, 10);
        value = errno == ERANGE ? Variant(std::strtod(text.c_str(), nullptr)) : Variant(number);
    }
    const std::optional<qlk::data::Cell> stored = qlk::data::StoredAsBound(affinity, qlk::data::Cell::Of(value));
    if (!stored) return std::nullopt;
    return stored->ToVariant();
}

std::vector<DefaultOfColumn> OrderTableDefaults(TADOConnection& orders) {
    std::vector<DefaultOfColumn> defaults;
    qlk::data::CachedStatement info = orders.Prepared("select name,type,dflt_value from pragma_table_info('shou')");
    while (info->Step())
        defaults.push_back({info->ColumnCell(0).ToString(),
                            StoredDefault(info->ColumnCell(2), qlk::data::AffinityOf(info->ColumnCell(1).ToString()))});
    return defaults;
}

constexpr std::size_t kDigestChars = 16;

// A digest is written in capitals; the earlier ones were not, which tells them apart.
std::string DigestText(std::uint64_t digest, const char* hexDigits = "0123456789ABCDEF") {
    std::string text(kDigestChars, '0');
    for (std::size_t i = kDigestChars; i-- > 0; digest >>= 4) text[i] = hexDigits[digest & 0xF];
    return text;
}

// The columns of the order table a record's digests cover, and how a row is judged by them.
// Every column that holds a value adds its part, by its name, its kind and its bytes, in no
// particular order: a column the table gains later is no part of the digests of a run that
// recorded which columns it stored. A record kept without that list covers every column the
// table had then; the table's columns are in the order they came, so those it gained since are
// its last ones, and a row of such a record is judged also without any of its last columns that
// hold their default.
class DigestColumns {
public:
    // `listed`: the names of the record's columns, separated by commas; none for a record kept
    // without the list.
    DigestColumns(const qlk::data::Statement& rows, const std::vector<DefaultOfColumn>& defaults,
                  const std::optional<std::string>& listed) {
        std::vector<std::string> names;
        for (int c = 0; c < rows.ColumnCount(); ++c) names.push_back(rows.ColumnName(c));
        if (listed) {
            for (std::size_t at = 0; at <= listed->size();) {
                std::size_t comma = listed->find(',', at);
                if (comma == std::string::npos) comma = listed->size();
                const std::string name = listed->substr(at, comma - at);
                at = comma + 1;
                const auto place = std::find(names.begin(), names.end(), name);
                // A column gone since: no row can be told unchanged.
                if (place == names.end()) {
                    complete_ = false;
                    continue;
                }
                Add(static_cast<int>(place - names.begin()), name);
            }
            return;
        }
        for (std::size_t c = 0; c < names.size(); ++c) Add(static_cast<int>(c), names[c]);
        // What each of the last columns adds to a row's digest when it holds its default, in
        // either form; from the end back to the first without a constant default.
        for (std::size_t c = names.size(); c-- > 0;) {
            const auto found = std::find_if(defaults.begin(), defaults.end(),
                                            [&](const DefaultOfColumn& d) { return d.name == names[c]; });
            if (found == defaults.end() || !found->value) break;
            const qlk::data::Cell cell = qlk::data::Cell::Of(*found->value);
            trailingDefaults_.push_back({CellHash(seeds_[c], cell), EarlierCellHash(seeds_[c], cell)});
        }
    }

    // Whether `row` differs from the digest recorded for it.
    bool Differs(std::string_view recorded, const qlk::data::Statement& row) const {
        if (!complete_) return true;
        if (Matches(recorded, row, CellHash, "0123456789ABCDEF", &TrailingDefault::now)) return false;
        const bool earlierForm = recorded.find_first_of("ABCDEF") == std::string_view::npos;
        return !earlierForm || !Matches(recorded, row, EarlierCellHash, "0123456789abcdef", &TrailingDefault::earlier);
    }

    // The digest of `row` as the import records it.
    std::uint64_t Digest(const qlk::data::Statement& row) const {
        std::uint64_t digest = 0;
        for (std::size_t i = 0; i < places_.size(); ++i) digest += CellHash(seeds_[i], row.ColumnCell(places_[i]));
        return digest;
    }

private:
    struct TrailingDefault {
        std::uint64_t now, earlier;  // the default's part, in either form
    };

    void Add(int place, const std::string& name) {
        places_.push_back(place);
        seeds_.push_back(ColumnSeed(name));
    }

    bool Matches(std::string_view recorded, const qlk::data::Statement& row, CellHashing cellHash,
                 const char* hexDigits, std::uint64_t TrailingDefault::*part) const {
        std::vector<std::uint64_t> parts;
        parts.reserve(places_.size());
        std::uint64_t digest = 0;
        for (std::size_t i = 0; i < places_.size(); ++i) {
            parts.push_back(cellHash(seeds_[i], row.ColumnCell(places_[i])));
            digest += parts.back();
        }
        if (recorded == DigestText(digest, hexDigits)) return true;
        // Without the last columns, one at a time, as long as each holds its default.
        for (std::size_t k = 0; k < trailingDefaults_.size(); ++k) {
            const std::uint64_t last = parts[parts.size() - 1 - k];
            if (last != trailingDefaults_[k].*part) return false;
            digest -= last;
            if (recorded == DigestText(digest, hexDigits)) return true;
        }
        return false;
    }

    std::vector<int> places_;
    std::vector<std::uint64_t> seeds_;
    std::vector<TrailingDefault> trailingDefaults_;  // of a record without its list, from the last column back
    bool complete_ = true;
};

const char* const kRangeRows = "select * from shou where id between ? and ? order by id";

// The digests of rows `first` to `last`, one after another in id order; an id without a row
// gets none that a row could match.
std::string RangeDigests(TADOConnection& orders, long long first, long long last) {
    std::string digests;
    digests.reserve(static_cast<std::size_t>(last - first + 1) * kDigestChars);
    qlk::data::CachedStatement rows = orders.Prepared(kRangeRows);
    rows->Bind(1, Variant(first));
    rows->Bind(2, Variant(last));
    const DigestColumns columns(*rows, {}, std::nullopt);
    long long next = first;
    while (rows->Step()) {
        const long long id = rows->ColumnCell(0).integer;
        for (; next < id; ++next) digests += std::string(kDigestChars, 'x');
        digests += DigestText(columns.Digest(*rows));
        next = id + 1;
    }
    for (; next <= last; ++next) digests += std::string(kDigestChars, 'x');
    return digests;
}

// A row of a cut-off run as it stands now.
struct RunRow {
    long long id = 0;
    std::string tid, tradeNo;
    bool changed = false;  // since the import wrote it
};

// Whether a row of a record without digests (kept by an older program) shows what a merge, a
// waybill number, a print or a shipment leaves; an edit of other columns cannot be told.
const char* const kMarkedSinceImport =
    "coalesce(ordercount,1)<>1 or coalesce(orderno,1)<>1 or coalesce(gid,0)>=2 or tid is not 订单号 or "
    "姓名='已合并' or 内件信息='-' or coalesce(快递单号,'')<>'' or 快单打印<>0 or 货单打印<>0 or 已发货<>0 or "
    "printime is not null or sendtime is not null or coalesce(statu,'等待发货')<>'等待发货' or coalesce(outb,0)<>0";

std::vector<RunRow> RowsOfRange(TADOConnection& orders, const std::vector<DefaultOfColumn>& defaults, long long first,
                                long long last, const Variant& digests, const Variant& columns) {
    std::vector<RunRow> rows;
    const bool digested =
        digests.IsText() && digests.Text().size() == static_cast<std::size_t>(last - first + 1) * kDigestChars;
    qlk::data::CachedStatement statement =
        orders.Prepared(digested ? std::string(kRangeRows)
                                 : std::string("select id,coalesce(tid,''),coalesce(订单号,''),") + kMarkedSinceImport +
                                       " from shou where id between ? and ? order by id");
    statement->Bind(1, Variant(first));
    statement->Bind(2, Variant(last));
    std::optional<DigestColumns> covered;
    int tidColumn = 1, tradeNoColumn = 2;
    if (digested) {
        covered.emplace(*statement, defaults,
                        columns.IsNull() ? std::nullopt : std::optional<std::string>(columns.ToString()));
        for (int c = 0; c < statement->ColumnCount(); ++c) {
            if (statement->ColumnName(c) == "tid") tidColumn = c;
            if (statement->ColumnName(c) == "订单号") tradeNoColumn = c;
        }
    }
    while (statement->Step()) {
        RunRow row;
        row.id = statement->ColumnCell(0).integer;
        row.tid = statement->ColumnCell(tidColumn).ToString();
        row.tradeNo = statement->ColumnCell(tradeNoColumn).ToString();
        row.changed = digested ? covered->Differs(
                                     std::string_view(digests.Text())
                                         .substr(static_cast<std::size_t>(row.id - first) * kDigestChars, kDigestChars),
                                     *statement)
                               : statement->ColumnCell(3).integer != 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

void RequireJournal(TADOConnection& orders) {
    qlk::core::RequireColumns(orders, "import_journal", kJournalColumns);
    qlk::core::RequireColumns(orders, "import_part", {"station", "file", "订单号", "lines", "whole"});
    qlk::core::RequireColumns(orders, "import_content", {"content", "订单号", "file"});
}

const std::string& ThisStation() { return qlk::core::Station::ThisProcess().id; }

// A record this program left of another file is no part of this run: it is taken out before the
// program's next import.
void DeleteRecord(TADOConnection& orders, const std::string& file) {
    orders.Execute("delete from import_journal where station=? and file=?", {Variant(ThisStation()), Variant(file)});
}

// Whether a run's records, kept under the name `name` and the identity `identity` (empty where
// kept without one), are of `file`. Where either side is known by its name alone, only the name can
// tell, as it did before files were known by their content.
bool RecordsOf(const std::string& name, const std::string& identity, const RecordedFile& file) {
    if (identity == file.identity) return true;
    const bool byNameAlone = identity.empty() || identity == name || file.identity == file.name;
    return byNameAlone && name == file.name;
}

// A recorded run as its program's life tells it: its station and the file its life lock is on;
// and the file it imports.
struct RecordedRun {
    std::string station, file, lock, identity;
};

// Each recorded run once, in the order they began; of `file` only, when one is given.
std::vector<RecordedRun> RecordedRuns(TADOConnection& orders, const std::optional<RecordedFile>& file = {}) {
    std::vector<RecordedRun> runs;
    qlk::data::CachedStatement statement = orders.Prepared(
        "select station,file,coalesce(life_lock,''),coalesce(max(identity),'') from import_journal "
        "group by station,file,coalesce(life_lock,'') order by min(id)");
    while (statement->Step()) {
        RecordedRun run{statement->ColumnCell(0).ToString(), statement->ColumnCell(1).ToString(),
                        statement->ColumnCell(2).ToString(), statement->ColumnCell(3).ToString()};
        if (!file || RecordsOf(run.file, run.identity, *file)) runs.push_back(std::move(run));
    }
    return runs;
}

qlk::os::LifeState LifeOfRun(const RecordedRun& run, const std::filesystem::path& folder) {
    return qlk::core::Station::LifeOf(run.station, folder, run.lock);
}

// The records of orders in part that the run of `station` on `file` kept as its own become the
// order file's: each replaces the older records of its order, whichever file's run left them, and
// one of an order the run completed goes with them.
void SettleParts(TADOConnection& orders, const std::string& station, const std::string& file) {
    orders.Execute(
        "delete from import_part where id in (select older.id from import_part older join import_part own on "
        "older.订单号=own.订单号 and older.id<own.id where own.station=? and own.file=?)",
        {Variant(station), Variant(file)});
    orders.Execute("delete from import_part where station=? and file=? and whole<>0",
                   {Variant(station), Variant(file)});
    orders.Execute("update import_part set station=null where station=? and file=?", {Variant(station), Variant(file)});
}

}  // namespace

std::string FileInImportText(const std::string& file) {
    return "另一程序正在导入“" + file + "”，请等它导入完毕后再导入这个文件。本次导入未开始，订单数据未改动。";
}

// How the order table keeps a row, for the digest of a row from the values the import bound: a
// bound value as SQLite stores it where the column's type leaves it as it is, a column left out
// as its default, the id as the row's id.
struct ImportJournal::Layout {
    std::vector<std::uint64_t> seeds;  // of each column, in table order
    std::vector<qlk::data::Affinity> affinities;
    int idColumn = -1;  // the column that is the row's id
    // What a column left out adds to the digest: known at once for a default of null, and from a
    // row read back for a default of another constant; never for a default that is no constant.
    std::vector<std::optional<std::uint64_t>> leftOut;
    std::vector<bool> learnable;
    // The columns of each set the writer binds, most recent first.
    struct ColumnSet {
        std::vector<std::string> names;
        std::vector<int> bound, omitted;  // places in the table
        bool known = true;                // every name is a column of the table
        std::uint64_t number = 0;         // the caller's for these names, 0 for none
    };
    std::vector<ColumnSet> sets;

    const ColumnSet& SetOf(const std::vector<const std::string*>& names, std::uint64_t number) {
        for (std::size_t i = 0; i < sets.size(); ++i) {
            const ColumnSet& set = sets[i];
            const bool same = number != 0 && set.number == number;
            if (!same && (set.names.size() != names.size() ||
                          !std::equal(names.begin(), names.end(), set.names.begin(),
                                      [](const std::string* name, const std::string& kept) { return *name == kept; })))
                continue;
            if (i > 0)
                std::rotate(sets.begin(), sets.begin() + static_cast<std::ptrdiff_t>(i),
                            sets.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            if (number != 0) sets.front().number = number;
            return sets.front();
        }
        ColumnSet set;
        std::vector<bool> named(seeds.size(), false);
        for (const std::string* name : names) {
            set.names.push_back(*name);
            const auto place = std::find(columns.begin(), columns.end(), *name);
            if (place == columns.end()) {
                set.known = false;
                continue;
            }
            set.bound.push_back(static_cast<int>(place - columns.begin()));
            named[static_cast<std::size_t>(set.bound.back())] = true;
        }
        for (std::size_t c = 0; c < seeds.size(); ++c)
            if (!named[c]) set.omitted.push_back(static_cast<int>(c));
        set.number = number;
        // A writer meets a few sets of columns; a file whose rows leave columns out at random more.
        constexpr std::size_t kKeptSets = 16;
        sets.insert(sets.begin(), std::move(set));
        if (sets.size() > kKeptSets) sets.pop_back();
        return sets.front();
    }

    // The digest of row `id` from its bound values; nothing where only a read of the row tells.
    std::optional<std::uint64_t> Digest(long long id, const ColumnSet& set,
                                        const std::vector<const Variant*>& values) const {
        if (!set.known) return std::nullopt;
        std::uint64_t digest = 0;
        for (std::size_t i = 0; i < set.bound.size(); ++i) {
            const auto c = static_cast<std::size_t>(set.bound[i]);
            if (static_cast<int>(c) == idColumn) return std::nullopt;
            if (values[i]->IsText() && qlk::data::KeepsTextAsIs(affinities[c])) {
                digest += TextHash(seeds[c], values[i]->Text());
                continue;
            }
            const std::optional<qlk::data::Cell> stored =
                qlk::data::StoredAsBound(affinities[c], qlk::data::Cell::Of(*values[i]));
            if (!stored) return std::nullopt;
            digest += CellHash(seeds[c], *stored);
        }
        for (const int omitted : set.omitted) {
            const auto c = static_cast<std::size_t>(omitted);
            if (omitted == idColumn)
                digest += CellHash(seeds[c], qlk::data::Cell::OfInteger(id));
            else if (leftOut[c])
                digest += *leftOut[c];
            else
                return std::nullopt;
        }
        return digest;
    }

    std::vector<std::string> columns;
};

RecordedFile FileToImport(const std::string& path, const std::string& identity) {
    std::string name = std::filesystem::path(path).filename().string();
    return {name, identity.empty() ? name : identity};
}

ImportJournal::ImportJournal(TADOConnection& orders, const std::string& path, ImportAgain again,
                             const std::string& identity)
    : orders_(orders),
      file_(FileToImport(path, identity)),
      skipOffered_(again == ImportAgain::AsksToSkipStored),
      layout_(std::make_unique<Layout>()) {
    RequireJournal(orders_);
    life_ = qlk::core::Station::HoldLife(ThisStation(), orders_.DatabaseFile().parent_path());
    lock_ = life_->Identity();
    qlk::data::CachedStatement info = orders_.Prepared("select name,type,dflt_value,pk from pragma_table_info('shou')");
    int keys = 0, idColumn = -1;
    while (info->Step()) {
        const std::string name = info->ColumnCell(0).ToString();
        const std::string type = info->ColumnCell(1).ToString();
        const qlk::data::Cell written = info->ColumnCell(2);
        layout_->columns.push_back(name);
        layout_->seeds.push_back(ColumnSeed(name));
        layout_->affinities.push_back(qlk::data::AffinityOf(type));
        layout_->leftOut.push_back(written.IsNull() ? std::optional<std::uint64_t>(0) : std::nullopt);
        layout_->learnable.push_back(!written.IsNull() && ConstantDefault(written.ToString()));
        if (info->ColumnCell(3).integer > 0) {
            ++keys;
            if (UpperCase(type) == "INTEGER") idColumn = static_cast<int>(layout_->columns.size()) - 1;
        }
    }
    // Only a key of one INTEGER column is the row's id.
    if (keys == 1) layout_->idColumn = idColumn;
    for (const std::string& name : layout_->columns) columnList_ += (columnList_.empty() ? "" : ",") + name;
    // The run takes its file as it begins, before it stores anything: no two runs import one file
    // at a time, whichever programs run them. Any record of the file is another run's: a running
    // one, or one the start (or the user) has yet to take out, whose rows this run would add to.
    TADOTransaction transaction(&orders_);
    if (const std::vector<RecordedRun> runs = RecordedRuns(orders_, file_); !runs.empty())
        throw EFileInImport(runs.front().file);
    orders_.Execute(
        "insert into import_journal (station,file,first_id,last_id,time,digests,columns,skip_offered,life_lock,"
        "identity) values (?,?,1,0,?,'',?,?,?,?)",
        {Variant(ThisStation()), Variant(file_.name), Variant(DateTimeToText(Now())), Variant(columnList_),
         Variant(skipOffered_ ? 1LL : 0LL), Variant(lock_), Variant(file_.identity)});
    transaction.Commit();
    recorded_ = true;
}

ImportJournal::~ImportJournal() {
    // The record outlives the run: other programs take it for a cut-off run's once this one ends,
    // and this one before its next import.
    if (!recorded_) return;
    qlk::core::Station::HoldLifeUntilExit(life_);
    RecordsLeftBehind().Note(orders_.DatabaseFile());
}

bool ImportJournal::RecordLeftBehind(const std::filesystem::path& orderFile) {
    return RecordsLeftBehind().Holds(orderFile);
}

void ImportJournal::Added(long long id, const std::vector<const std::string*>& columns,
                          const std::vector<const Variant*>& values, std::uint64_t columnSet) {
    const Layout::ColumnSet& set = layout_->SetOf(columns, columnSet);
    if (const std::optional<std::uint64_t> digest = layout_->Digest(id, set, values))
        return Record(id, DigestText(*digest));
    // Read back; what the columns it left out hold is known from now on.
    qlk::data::CachedStatement row = orders_.Prepared(kRangeRows);
    row->Bind(1, Variant(id));
    row->Bind(2, Variant(id));
    if (!row->Step() || row->ColumnCount() != static_cast<int>(layout_->seeds.size()))
        return Record(id, RangeDigests(orders_, id, id));
    for (const int omitted : set.omitted) {
        const auto c = static_cast<std::size_t>(omitted);
        if (omitted != layout_->idColumn && layout_->learnable[c] && !layout_->leftOut[c])
            layout_->leftOut[c] = CellHash(layout_->seeds[c], row->ColumnCell(omitted));
    }
    std::uint64_t digest = 0;
    for (std::size_t c = 0; c < layout_->seeds.size(); ++c)
        digest += CellHash(layout_->seeds[c], row->ColumnCell(static_cast<int>(c)));
    Record(id, DigestText(digest));
}

void ImportJournal::Added(long long id) { Record(id, RangeDigests(orders_, id, id)); }

void ImportJournal::Record(long long id, std::string digest) {
    // Rows inserted one after another get ids one after another: a slice is mostly one range.
    if (!slice_.empty() && slice_.back().last + 1 == id) {
        slice_.back().last = id;
        slice_.back().digests += digest;
    } else {
        slice_.push_back({id, id, std::move(digest)});
    }
}

void ImportJournal::StoredInPart(const std::string& number, const std::string& lines) {
    partsPending_ = true;
    if (orders_.Execute("update import_part set lines=lines||?, whole=0 where station=? and file=? and 订单号=?",
                        {Variant(lines), Variant(ThisStation()), Variant(file_.identity), Variant(number)}) > 0)
        return;
    // The run's first record of the order holds the lines earlier runs stored too, of any file.
    orders_.Execute(
        "insert into import_part (station,file,订单号,lines,whole) values (?,?,?,coalesce((select case when whole "
        "then '' else lines end from import_part where 订单号=? order by id desc limit 1),'')||?,0)",
        {Variant(ThisStation()), Variant(file_.identity), Variant(number), Variant(number), Variant(lines)});
}

void ImportJournal::StoredWhole(const std::string& number) {
    partsPending_ = true;
    if (orders_.Execute("update import_part set whole=1 where station=? and file=? and 订单号=?",
                        {Variant(ThisStation()), Variant(file_.identity), Variant(number)}) > 0)
        return;
    orders_.Execute("insert into import_part (station,file,订单号,lines,whole) values (?,?,?,'',1)",
                    {Variant(ThisStation()), Variant(file_.identity), Variant(number)});
}

void ImportJournal::Commit(bool runEnds) {
    if (runEnds) {
        if (recorded_) DeleteRecord(orders_, file_.name);
        if (partsRecorded_ || partsPending_) SettleParts(orders_, ThisStation(), file_.identity);
    } else {
        const std::string time = DateTimeToText(Now());
        for (const IdRange& range : slice_)
            orders_.Execute(
                "insert into import_journal (station,file,first_id,last_id,time,digests,columns,skip_offered,"
                "life_lock,identity) values (?,?,?,?,?,?,?,?,?,?)",
                {Variant(ThisStation()), Variant(file_.name), Variant(range.first), Variant(range.last), Variant(time),
                 Variant(range.digests), Variant(columnList_), Variant(skipOffered_ ? 1LL : 0LL), Variant(lock_),
                 Variant(file_.identity)});
    }
    orders_.CommitTrans();
    slice_.clear();
    if (runEnds)
        recorded_ = partsRecorded_ = false;
    else
        partsRecorded_ = partsRecorded_ || partsPending_;
    partsPending_ = false;
}

void ImportJournal::RollBack() {
    slice_.clear();
    partsPending_ = false;
    if (orders_.InTransaction()) orders_.RollbackTrans();
}

bool ImportJournal::End() noexcept {
    slice_.clear();
    partsPending_ = false;
    if (!recorded_ && !partsRecorded_) return true;
    try {
        TADOTransaction transaction(&orders_);
        if (recorded_) DeleteRecord(orders_, file_.name);
        if (partsRecorded_) SettleParts(orders_, ThisStation(), file_.identity);
        transaction.Commit();
        recorded_ = partsRecorded_ = false;
    } catch (const std::exception& e) {
        // The destructor notes the record left behind.
        qlk::os::LogSwallowed("import of " + file_.name + " ended but its record stays: its rows are taken out", e);
    }
    return !recorded_;
}

std::vector<UndoneImport> UndoCutOffImports(TADOConnection& orders, RunsToUndo which,
                                            const std::optional<RecordedFile>& file) {
    RequireJournal(orders);
    const std::filesystem::path folder = orders.DatabaseFile().parent_path();
    struct Record {
        long long first, last;
        Variant digests, columns;
    };
    struct CutOffRun {
        std::string station, file, lock, identity;
        std::vector<Record> records;
        UndoneImport undone;
    };
    std::map<std::pair<std::string, std::string>, qlk::os::LifeState> lives;
    auto toUndo = [&](const std::string& station, const std::string& lock) {
        switch (which) {
        case RunsToUndo::Every: return true;
        case RunsToUndo::LeftByThisProgram: return station == ThisStation();
        case RunsToUndo::CutOff:
        case RunsToUndo::EndedByTheUser: break;
        }
        // A program still running, or one that cannot be told: not this start's to judge, unless the
        // user says it ended. Judged once a station, however many records it left.
        auto judged = lives.find({station, lock});
        if (judged == lives.end())
            judged = lives.emplace(std::pair{station, lock}, LifeOfRun({station, {}, lock}, folder)).first;
        return judged->second == qlk::os::LifeState::Free ||
               (which == RunsToUndo::EndedByTheUser && judged->second == qlk::os::LifeState::Unknown);
    };
    std::vector<CutOffRun> runs;
    {
        TADOQuery records;
        records.SetConnection(&orders);
        records.SQL()->SetText(
            "select station,file,first_id,last_id,digests,columns,skip_offered,coalesce(life_lock,'') as lock,"
            "coalesce(identity,'') as identity from import_journal order by id");
        records.Open();
        for (; !records.Eof(); records.Next()) {
            const std::string station = records.FieldByName("station")->AsString();
            const std::string named = records.FieldByName("file")->AsString();
            const std::string lock = records.FieldByName("lock")->AsString();
            const std::string identity = records.FieldByName("identity")->AsString();
            if ((file && !RecordsOf(named, identity, *file)) || !toUndo(station, lock)) continue;
            auto run = std::find_if(runs.begin(), runs.end(), [&](const CutOffRun& r) {
                return r.station == station && r.file == named && r.lock == lock;
            });
            if (run == runs.end())
                run = runs.insert(runs.end(),
                                  CutOffRun{station, named, lock, identity.empty() ? named : identity, {}, {named}});
            run->undone.skipOffered = records.FieldByName("skip_offered")->AsInteger() != 0;
            const long long first = records.FieldByName("first_id")->AsLargeInt();
            const long long last = records.FieldByName("last_id")->AsLargeInt();
            // The record a run begins with holds no rows.
            if (first > last) continue;
            run->undone.storedRows = true;
            run->records.push_back(
                {first, last, records.FieldByName("digests")->Value(), records.FieldByName("columns")->Value()});
        }
    }
    if (runs.empty()) {
        if (which == RunsToUndo::LeftByThisProgram) RecordsLeftBehind().Forget(orders.DatabaseFile());
        return {};
    }
    const std::vector<DefaultOfColumn> defaults = OrderTableDefaults(orders);
    std::vector<UndoneImport> undone;
    TADOTransaction transaction(&orders);
    for (CutOffRun& run : runs) {
        std::vector<RunRow> rows;
        for (const Record& record : run.records) {
            std::vector<RunRow> range =
                RowsOfRange(orders, defaults, record.first, record.last, record.digests, record.columns);
            rows.insert(rows.end(), std::make_move_iterator(range.begin()), std::make_move_iterator(range.end()));
        }
        // An order is kept whole: a row that changed keeps the run's other rows of its order.
        std::set<std::string> keptOrders;
        for (const RunRow& row : rows)
            if (row.changed && !row.tid.empty()) keptOrders.insert(row.tid);
        std::set<std::string> named, takenOut;
        for (const RunRow& row : rows) {
            if (!row.changed && !keptOrders.contains(row.tid)) {
                // A row without a number is an order of its own.
                if (orders.Execute("delete from shou where id=?", {Variant(row.id)}) > 0) {
                    if (row.tradeNo.empty())
                        ++run.undone.orders;
                    else
                        takenOut.insert(row.tradeNo);
                }
                continue;
            }
            if (named.insert(row.tradeNo).second) run.undone.keptNumbers.push_back(row.tradeNo);
        }
        // An order of several lines is one order, and one that keeps a row (stored before the run,
        // or kept) is not taken out; nor is its record of being in part, as it stood before.
        qlk::data::CachedStatement left = orders.Prepared("select 1 from shou where 订单号=? limit 1");
        for (const std::string& number : takenOut) {
            left->Reset();
            left->Bind(1, Variant(number));
            if (!left->Step()) {
                ++run.undone.orders;
                // A line that comes again is no stored one.
                orders.Execute("delete from import_content where 订单号=?", {Variant(number)});
            }
            if (!named.contains(number))
                orders.Execute("delete from import_part where station=? and file=? and 订单号=?",
                               {Variant(run.station), Variant(run.identity), Variant(number)});
        }
        SettleParts(orders, run.station, run.identity);
        orders.Execute("delete from import_journal where station=? and file=? and coalesce(life_lock,'')=?",
                       {Variant(run.station), Variant(run.file), Variant(run.lock)});
        undone.push_back(run.undone);
    }
    transaction.Commit();
    if (which == RunsToUndo::LeftByThisProgram) RecordsLeftBehind().Forget(orders.DatabaseFile());
    return undone;
}

int OrdersInPart(TADOConnection& orders, const std::string& identity) {
    qlk::data::CachedStatement count = orders.Prepared(
        "select count(*) from import_part p where file=? and whole=0 and id=(select max(id) from import_part q "
        "where q.file=p.file and q.订单号=p.订单号) and exists (select 1 from shou where 订单号=p.订单号)");
    count->Bind(1, Variant(identity));
    return count->Step() ? static_cast<int>(count->ColumnCell(0).integer) : 0;
}

std::vector<RecordedFile> ImportsPerhapsRunning(TADOConnection& orders) {
    const std::filesystem::path folder = orders.DatabaseFile().parent_path();
    std::vector<RecordedFile> files;
    for (const RecordedRun& run : RecordedRuns(orders)) {
        const RecordedFile file{run.file, run.identity.empty() ? run.file : run.identity};
        if (LifeOfRun(run, folder) == qlk::os::LifeState::Unknown &&
            std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(file);
    }
    return files;
}

std::optional<RunsOfFile> ImportOfFile(TADOConnection& orders, const RecordedFile& file) {
    RequireJournal(orders);
    const std::filesystem::path folder = orders.DatabaseFile().parent_path();
    std::optional<RunsOfFile> worst;
    // Running before cannot be told, before ended.
    auto rank = [](qlk::os::LifeState state) {
        return state == qlk::os::LifeState::Held ? 2 : state == qlk::os::LifeState::Unknown ? 1 : 0;
    };
    for (const RecordedRun& run : RecordedRuns(orders, file)) {
        const qlk::os::LifeState state = LifeOfRun(run, folder);
        if (!worst || rank(state) > rank(worst->state)) worst = RunsOfFile{state, run.file};
    }
    return worst;
}

std::string ImportPerhapsRunningText(const std::string& file) {
    return "另一程序可能仍在导入“" + file + "”，其已导入的订单均已保留，未撤销。";
}

std::string ImportPerhapsRunningQuestion(const std::string& file) {
    return ImportPerhapsRunningText(file) + "如确定那个程序已经结束，是否撤销其导入的订单？";
}

std::string ImportFilePerhapsRunningQuestion(const std::string& file) {
    return ImportPerhapsRunningText(file) +
           "如确定那个程序已经结束，是否撤销其导入的订单后再导入这个文件？选“否”则本次不导入，订单数据不变。";
}

std::string FileIdentity(const std::string& digest, const std::string& shop) { return digest + "@" + shop; }

std::string UndoneImportText(const UndoneImport& undone) {
    std::string text =
        "上次导入“" + undone.file + "”未完成，已撤销其导入的" + std::to_string(undone.orders) + "个订单，请重新导入。";
    if (undone.keptNumbers.empty()) return text;
    text += "其中" + std::to_string(undone.keptNumbers.size()) + "个订单导入后已被合并或处理，已保留：" +
            NamedOrderNumbers(undone.keptNumbers) + "。";
    // Only a road that asks, when the file comes again, can leave these orders out.
    return undone.skipOffered ? text + "重新导入时可选择跳过这些已保留的订单，以免重复。" : text;
}

}  // namespace qlk::exchange
