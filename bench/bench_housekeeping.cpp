// Start-up housekeeping on a store of 100,000 working and 100,000 archived order lines: with
// 100 orders shipped since the last start against the same with none. Target: within 1.1x, so
// that start-up does not grow with shipments times archive size.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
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
    void Ship(int orders) {
        orders_.Execute(
            "update shou set outb=3, 已发货=1, sendtime='2024-01-02 11:00:00' where tid in "
            "(select distinct tid from shou order by id limit ?)",
            {orders});
    }
    void Housekeep() {
        qlk::core::ArchiveWork work;
        work.copyPrinted = true;
        work.syncShipped = true;
        work.purgeAfterHours = 24;
        work.now = TextToDateTime(kNow);
        qlk::core::ArchiveOrders(archive_, orders_, work);
    }

private:
    fs::path dir_;
    TADOConnection orders_, archive_;
};

Store& TheStore() {
    static Store store;
    return store;
}

// Both in turn, so the ratio compares runs made under the same conditions.
void BM_ShippedToNoneRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Store& store = TheStore();
    Clock::duration none{}, shipped{};
    store.Housekeep();  // warms the page cache for both
    for (auto _ : state) {
        auto start = Clock::now();
        store.Housekeep();
        none += Clock::now() - start;

        state.PauseTiming();
        store.Ship(kShipped);
        state.ResumeTiming();
        start = Clock::now();
        store.Housekeep();
        shipped += Clock::now() - start;
    }
    auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / state.iterations();
    };
    state.counters["none_ms"] = ms(none);
    state.counters["shipped_ms"] = ms(shipped);
    state.counters["ratio"] = ms(shipped) / ms(none);
}
BENCHMARK(BM_ShippedToNoneRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
