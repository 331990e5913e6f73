#include "exchange/domain/ImportJournal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>

#include "core/domain/SchemaCheck.h"
#include "exchange/domain/StoredOrderNumbers.h"
#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "waybill/domain/NumberStore.h"

namespace qlk::exchange {

namespace {

const std::vector<std::string> kJournalColumns = {"station", "file", "first_id", "last_id", "digests"};

// ---- what a row holds

std::uint64_t Fnv(std::uint64_t hash, const void* bytes, std::size_t size) {
    const auto* byte = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ byte[i]) * 0x100000001b3ull;
    return hash;
}

// Each column's hash starts from its name.
std::vector<std::uint64_t> ColumnSeeds(const qlk::data::Statement& rows) {
    std::vector<std::uint64_t> seeds;
    for (int c = 0; c < rows.ColumnCount(); ++c) {
        const std::string name = rows.ColumnName(c);
        seeds.push_back(Fnv(0xcbf29ce484222325ull, name.data(), name.size() + 1));
    }
    return seeds;
}

// Every column of the row that holds a value, by its name, its kind and its bytes, in no
// particular order: a column the order file gains later leaves the digest of a row that holds
// nothing in it as it was.
std::uint64_t RowDigest(const qlk::data::Statement& row, const std::vector<std::uint64_t>& seeds) {
    std::uint64_t digest = 0;
    for (std::size_t c = 0; c < seeds.size(); ++c) {
        const qlk::data::Cell cell = row.ColumnCell(static_cast<int>(c));
        if (cell.IsNull()) continue;
        std::uint64_t hash = Fnv(seeds[c], &cell.kind, sizeof cell.kind);
        if (cell.kind == qlk::data::Cell::Integer)
            hash = Fnv(hash, &cell.integer, sizeof cell.integer);
        else if (cell.kind == qlk::data::Cell::Real)
            hash = Fnv(hash, &cell.real, sizeof cell.real);
        else
            hash = Fnv(hash, cell.text.data(), cell.text.size());
        digest += hash;
    }
    return digest;
}

constexpr std::size_t kDigestChars = 16;

std::string DigestText(std::uint64_t digest) {
    static const char* const kHex = "0123456789abcdef";
    std::string text(kDigestChars, '0');
    for (std::size_t i = kDigestChars; i-- > 0; digest >>= 4) text[i] = kHex[digest & 0xF];
    return text;
}

const char* const kRangeRows = "select * from shou where id between ? and ? order by id";

// The digests of rows `first` to `last`, one after another in id order; an id without a row
// gets none that a row could match.
std::string RangeDigests(TADOConnection& orders, long long first, long long last) {
    std::string digests;
    digests.reserve(static_cast<std::size_t>(last - first + 1) * kDigestChars);
    qlk::data::CachedStatement rows = orders.Prepared(kRangeRows);
    rows->Bind(1, Variant(first));
    rows->Bind(2, Variant(last));
    const std::vector<std::uint64_t> seeds = ColumnSeeds(*rows);
    long long next = first;
    while (rows->Step()) {
        const long long id = rows->ColumnCell(0).integer;
        for (; next < id; ++next) digests += std::string(kDigestChars, 'x');
        digests += DigestText(RowDigest(*rows, seeds));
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

std::vector<RunRow> RowsOfRange(TADOConnection& orders, long long first, long long last, const Variant& digests) {
    std::vector<RunRow> rows;
    const bool digested =
        digests.IsText() && digests.Text().size() == static_cast<std::size_t>(last - first + 1) * kDigestChars;
    qlk::data::CachedStatement statement =
        orders.Prepared(digested ? std::string(kRangeRows)
                                 : std::string("select id,coalesce(tid,''),coalesce(订单号,''),") + kMarkedSinceImport +
                                       " from shou where id between ? and ? order by id");
    statement->Bind(1, Variant(first));
    statement->Bind(2, Variant(last));
    const std::vector<std::uint64_t> seeds = ColumnSeeds(*statement);
    int tidColumn = 1, tradeNoColumn = 2;
    if (digested)
        for (int c = 0; c < statement->ColumnCount(); ++c) {
            if (statement->ColumnName(c) == "tid") tidColumn = c;
            if (statement->ColumnName(c) == "订单号") tradeNoColumn = c;
        }
    while (statement->Step()) {
        RunRow row;
        row.id = statement->ColumnCell(0).integer;
        row.tid = statement->ColumnCell(tidColumn).ToString();
        row.tradeNo = statement->ColumnCell(tradeNoColumn).ToString();
        row.changed = digested ? digests.Text().compare(static_cast<std::size_t>(row.id - first) * kDigestChars,
                                                        kDigestChars, DigestText(RowDigest(*statement, seeds))) != 0
                               : statement->ColumnCell(3).integer != 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

void RequireJournal(TADOConnection& orders) { qlk::core::RequireColumns(orders, "import_journal", kJournalColumns); }

const std::string& ThisStation() { return qlk::waybill::Station::ThisProcess().id; }

void DeleteRecord(TADOConnection& orders) {
    orders.Execute("delete from import_journal where station=?", {Variant(ThisStation())});
}

}  // namespace

ImportJournal::ImportJournal(TADOConnection& orders, const std::string& path)
    : orders_(orders), file_(std::filesystem::path(path).filename().string()) {
    RequireJournal(orders_);
    life_ = qlk::waybill::Station::HoldLife(ThisStation(), orders_.DatabaseFile().parent_path());
}

void ImportJournal::Added(long long id) {
    // Rows inserted one after another get ids one after another: a slice is mostly one range.
    if (!slice_.empty() && slice_.back().last + 1 == id)
        slice_.back().last = id;
    else
        slice_.push_back({id, id});
}

void ImportJournal::Commit(bool runEnds) {
    const bool recording = !runEnds && !slice_.empty();
    if (runEnds) {
        if (recorded_) DeleteRecord(orders_);
    } else {
        const std::string time = DateTimeToText(Now());
        for (const IdRange& range : slice_)
            orders_.Execute(
                "insert into import_journal (station,file,first_id,last_id,time,digests) values "
                "(?,?,?,?,?,?)",
                {Variant(ThisStation()), Variant(file_), Variant(range.first), Variant(range.last), Variant(time),
                 Variant(RangeDigests(orders_, range.first, range.last))});
    }
    orders_.CommitTrans();
    slice_.clear();
    if (runEnds)
        recorded_ = false;
    else if (recording)
        recorded_ = true;
}

void ImportJournal::RollBack() {
    slice_.clear();
    if (orders_.InTransaction()) orders_.RollbackTrans();
}

void ImportJournal::End() noexcept {
    slice_.clear();
    if (!recorded_) return;
    try {
        TADOTransaction transaction(&orders_);
        DeleteRecord(orders_);
        transaction.Commit();
        recorded_ = false;
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("import of " + file_ + " ended but its record stays: the next start takes its rows out",
                              e);
    }
}

std::vector<UndoneImport> UndoCutOffImports(TADOConnection& orders, RunsToUndo which) {
    RequireJournal(orders);
    const std::filesystem::path folder = orders.DatabaseFile().parent_path();
    struct Record {
        long long first, last;
        Variant digests;
    };
    struct CutOffRun {
        std::string station, file;
        std::vector<Record> records;
        UndoneImport undone;
    };
    std::vector<CutOffRun> runs;
    {
        TADOQuery records;
        records.SetConnection(&orders);
        records.SQL()->SetText("select station,file,first_id,last_id,digests from import_journal order by id");
        records.Open();
        for (; !records.Eof(); records.Next()) {
            const std::string station = records.FieldByName("station")->AsString();
            const std::string file = records.FieldByName("file")->AsString();
            // A program still running, or one of another machine that cannot be told: not this start's to judge.
            if (which == RunsToUndo::CutOff && !qlk::waybill::Station::Ended(station, folder)) continue;
            auto run = std::find_if(runs.begin(), runs.end(),
                                    [&](const CutOffRun& r) { return r.station == station && r.file == file; });
            if (run == runs.end()) run = runs.insert(runs.end(), CutOffRun{station, file, {}, {file}});
            run->records.push_back({records.FieldByName("first_id")->AsLargeInt(),
                                    records.FieldByName("last_id")->AsLargeInt(),
                                    records.FieldByName("digests")->Value()});
        }
    }
    if (runs.empty()) return {};
    std::vector<UndoneImport> undone;
    TADOTransaction transaction(&orders);
    for (CutOffRun& run : runs) {
        std::vector<RunRow> rows;
        for (const Record& record : run.records) {
            std::vector<RunRow> range = RowsOfRange(orders, record.first, record.last, record.digests);
            rows.insert(rows.end(), std::make_move_iterator(range.begin()), std::make_move_iterator(range.end()));
        }
        // An order is kept whole: a row that changed keeps the run's other rows of its order.
        std::set<std::string> keptOrders;
        for (const RunRow& row : rows)
            if (row.changed && !row.tid.empty()) keptOrders.insert(row.tid);
        std::set<std::string> named;
        for (const RunRow& row : rows) {
            if (!row.changed && !keptOrders.contains(row.tid)) {
                run.undone.orders += orders.Execute("delete from shou where id=?", {Variant(row.id)});
                continue;
            }
            if (named.insert(row.tradeNo).second) run.undone.keptNumbers.push_back(row.tradeNo);
        }
        // An order of several lines is one order.
        run.undone.keptOrders = static_cast<int>(run.undone.keptNumbers.size());
        orders.Execute("delete from import_journal where station=? and file=?",
                       {Variant(run.station), Variant(run.file)});
        undone.push_back(run.undone);
    }
    transaction.Commit();
    return undone;
}

std::string UndoneImportText(const UndoneImport& undone) {
    std::string text =
        "上次导入“" + undone.file + "”未完成，已撤销其导入的" + std::to_string(undone.orders) + "个订单，请重新导入。";
    if (undone.keptOrders == 0) return text;
    return text + "其中" + std::to_string(undone.keptOrders) + "个订单导入后已被合并或处理，已保留：" +
           NamedOrderNumbers(undone.keptNumbers) + "。重新导入时可选择跳过这些已保留的订单，以免重复。";
}

}  // namespace qlk::exchange
