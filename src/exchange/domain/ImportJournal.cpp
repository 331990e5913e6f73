#include "exchange/domain/ImportJournal.h"

#include <algorithm>
#include <filesystem>

#include "core/domain/SchemaCheck.h"
#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "waybill/domain/NumberStore.h"

namespace qlk::exchange {

namespace {

const std::vector<std::string> kJournalColumns = {"station", "file", "first_id", "last_id"};

void RequireJournal(TADOConnection& orders) { qlk::core::RequireColumns(orders, "import_journal", kJournalColumns); }

const std::string& ThisStation() { return qlk::waybill::Station::ThisProcess().id; }

void DeleteRecord(TADOConnection& orders) {
    orders.Execute("delete from import_journal where station=?", {Variant(ThisStation())});
}

}  // namespace

ImportJournal::ImportJournal(TADOConnection& orders, const std::string& path)
    : orders_(orders), file_(std::filesystem::path(path).filename().string()) {
    RequireJournal(orders_);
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
                "insert into import_journal (station,file,first_id,last_id,time) values (?,?,?,?,?)",
                {Variant(ThisStation()), Variant(file_), Variant(range.first), Variant(range.last), Variant(time)});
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

std::vector<UndoneImport> UndoCutOffImports(TADOConnection& orders) {
    RequireJournal(orders);
    struct CutOffRun {
        std::string station, file;
        std::vector<std::pair<long long, long long>> ranges;
        UndoneImport undone;
    };
    std::vector<CutOffRun> runs;
    {
        TADOQuery records;
        records.SetConnection(&orders);
        records.SQL()->SetText("select station,file,first_id,last_id from import_journal order by id");
        records.Open();
        for (; !records.Eof(); records.Next()) {
            const std::string station = records.FieldByName("station")->AsString();
            const std::string file = records.FieldByName("file")->AsString();
            // Another machine's, or a program still running: not this start's to judge.
            if (!qlk::waybill::Station::Ended(station)) continue;
            auto run = std::find_if(runs.begin(), runs.end(),
                                    [&](const CutOffRun& r) { return r.station == station && r.file == file; });
            if (run == runs.end()) run = runs.insert(runs.end(), CutOffRun{station, file, {}, {file, 0}});
            run->ranges.emplace_back(records.FieldByName("first_id")->AsLargeInt(),
                                     records.FieldByName("last_id")->AsLargeInt());
        }
    }
    if (runs.empty()) return {};
    std::vector<UndoneImport> undone;
    TADOTransaction transaction(&orders);
    for (CutOffRun& run : runs) {
        for (const auto& [first, last] : run.ranges)
            run.undone.orders +=
                orders.Execute("delete from shou where id between ? and ?", {Variant(first), Variant(last)});
        orders.Execute("delete from import_journal where station=? and file=?",
                       {Variant(run.station), Variant(run.file)});
        undone.push_back(run.undone);
    }
    transaction.Commit();
    return undone;
}

std::string UndoneImportText(const UndoneImport& undone) {
    return "上次导入“" + undone.file + "”未完成，已撤销其导入的" + std::to_string(undone.orders) +
           "个订单，请重新导入。";
}

}  // namespace qlk::exchange
