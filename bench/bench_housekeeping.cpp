// Start-up housekeeping on a store of 100,000 working and 100,000 archived order lines with 100
// orders shipped since the last start, against the same ship sync done by bare SQLite statements
// that touch only the rows it must move. Target: within 1.1x, so that start-up does not grow
// with the size of either file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "BareSqlite.h"
#include "Install.h"
#include "core/domain/Housekeeping.h"
#include "platform/data/ADO.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLines = 100000;
constexpr int kShipped = 100;
// Print times lie within the keep-days, so every run purges nothing and finds the same rows.
const char* const kPrinted = "2024-01-02 03:04:05";
const char* const kNow = "2024-01-02 12:00:00";

using benchsqlite::Run;

// A program folder whose files hold kLines archived order lines each, made once per run.
class Store {
public:
    Store() {
        std::string pattern = (fs::temp_directory_path() / "qlkbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        dir_ = pattern;
        qlkup::Install(dir_, QLK_SOURCE_DATA_DIR);
        const std::string fill =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(kLines) +
            ")"
            " INSERT INTO shou (tid, 订单号, oid, orderno, statu, 姓名, 地址, 品名, 内件信息, pay_time, printime,"
            " 快单打印, outb) SELECT 'T'||(i/2), 'O'||(i/2), 'L'||i, i%2+1, '等待发货', '收件人'||i, '科技园路'||i||'号',"
            " '商品'||(i%50), '商品'||(i%50)||'*1', '2024-01-01 10:00:00', '" +
            std::string(kPrinted) + "', 1, 2 FROM n";
        Run(OrderDb(), fill);
        Run(BackupDb(), fill);
        orders_.SetConnectionString(OrderDb().string());
        archive_.SetConnectionString(BackupDb().string());
        orders_.Open();
        archive_.Open();
    }
    ~Store() {
        orders_.Close();
        archive_.Close();
        fs::remove_all(dir_);
    }
    fs::path OrderDb() const { return dir_ / "order.dba"; }
    fs::path BackupDb() const { return dir_ / "backup.dba"; }

    // What a shipping run since the last start leaves: orders already archived marked shipped.
    // Each run ships at another time, so the archived lines take a ship state they do not hold
    // yet and the sync writes both files, as it does at a real start. Returns the lines shipped.
    int Ship(int orders) {
        return orders_.Execute(
            "update shou set outb=3, 已发货=1, sendtime=datetime('2024-01-02 11:00:00', '+' || ? || ' seconds')"
            " where tid in "
            "(select distinct tid from shou order by id limit ?)",
            {++shipments_ % 3600, orders});
    }
    int Housekeep() {
        qlk::core::ArchiveWork work;
        work.copyPrinted = true;
        work.syncShipped = true;
        work.purgeAfterHours = 24;
        work.now = TextToDateTime(kNow);
        const qlk::core::ArchiveResult result = qlk::core::ArchiveOrders(archive_, orders_, work);
        return result.shipSynced + result.shippedMarked;
    }

private:
    fs::path dir_;
    TADOConnection orders_, archive_;
    int shipments_ = 0;
};

Store& TheStore() {
    static Store store;
    return store;
}

// The ship sync done straight through SQLite in one transaction on a connection kept open as the
// program keeps its own: the archived lines take the ship data of the shipped working lines
// (which the working file's index of rows not yet archived finds), and those are marked archived.
class BareSync {
public:
    explicit BareSync(const Store& store) {
        sqlite3_open_v2(store.BackupDb().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        Exec("ATTACH DATABASE '" + store.OrderDb().string() + "' AS working");
    }
    ~BareSync() { sqlite3_close(db_); }
    int operator()() {
        const int before = sqlite3_total_changes(db_);
        Exec(
            "BEGIN; update shou set 已发货=1,sendtime=s.sendtime from (select 订单号,sendtime from working.shou"
            " where outb<>2 and outb=3) s where shou.订单号=s.订单号;"
            " update working.shou set outb=2 where outb<>2 and outb=3; COMMIT;");
        return sqlite3_total_changes(db_) - before;
    }

private:
    void Exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3* db_ = nullptr;
};

void BM_ShipSyncToBareSyncRatio(benchmark::State& state) {
    Store& store = TheStore();
    BareSync bare(store);
    int shippedLines = 0;
    // Each side writes every shipped line's archived copy and working row, or it measures other work.
    auto synced = [&](int rows) {
        if (rows == 2 * shippedLines) return;
        std::string message = "rows synced: ";
        message += std::to_string(rows);
        throw std::runtime_error(message);
    };
    benchratio::MeasureRatio(
        state, [&] { synced(bare()); }, [&] { synced(store.Housekeep()); },
        [&] { shippedLines = store.Ship(kShipped); });
}
// Both sides wait on the same file syncs, whose time varies from one commit to the next by more
// than the program's own work: the median of many rounds keeps slow syncs from deciding the ratio.
BENCHMARK(BM_ShipSyncToBareSyncRatio)->Unit(benchmark::kMillisecond)->Iterations(101);

}  // namespace

BENCHMARK_MAIN();
