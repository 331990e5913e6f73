// Opening 100,000 order lines through a query and copying them into a memory table, against a
// bare SQLite loop reading the same rows into memory. Target: the layer within 1.5x of the loop.
// And the heap a listed line takes while the query and its memory table hold it (goal: 1 KB).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "BareSqlite.h"
#include "Install.h"
#include "platform/data/ADO.h"
#include "platform/data/MemTableEh.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLines = 100000;

// A program folder whose order.dba holds kLines order lines, made once per run.
class Fixture {
public:
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "qlkbench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
        dir_ = pattern;
        qlkup::Install(dir_, QLK_SOURCE_DATA_DIR);
        sqlite3* db = nullptr;
        sqlite3_open(OrderDb().c_str(), &db);
        std::string fill =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(kLines) +
            ")"
            " INSERT INTO shou (tid, 订单号, gid, 店铺, statu, 姓名, 电话, 省, 城市, 区, 地址, 品名, 规格, 数量,"
            " 单价, 付款总额, 内件信息, pay_time, printime, 快单打印)"
            " SELECT 'T'||(i/2), 'O'||i, i%2+1, '店铺'||(i%7), '等待发货', '收件人'||i, '1380000'||i, '广东省',"
            " '深圳市', '南山区', '科技园路'||i||'号', '商品'||(i%50), '规格'||(i%5), i%3+1, 9.9, 19.8,"
            " '商品'||(i%50)||'*'||(i%3+1), '2024-01-02 03:04:05', NULL, i%2 FROM n";
        sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    ~Fixture() { fs::remove_all(dir_); }
    fs::path OrderDb() const { return dir_ / "order.dba"; }

private:
    fs::path dir_;
};

const Fixture& Lines() {
    static Fixture fixture;
    return fixture;
}

size_t BareLoop(const fs::path& file) { return benchsqlite::ReadRows(file, "select * from shou"); }

// Heap bytes in use.
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Returns the rows listed; `whileOpen` runs while the query and the memory table hold them.
template <typename WhileOpen = void (*)()>
size_t ThroughLayer(
    const fs::path& file, WhileOpen&& whileOpen = [] {}) {
    TADOConnection connection;
    connection.SetConnectionString(file.string());
    TADOQuery query;
    query.SetConnection(&connection);
    query.SQL()->Add("select * from shou");
    TDataSetDriverEh driver;
    driver.SetProviderDataSet(&query);
    TMemTableEh memory;
    memory.SetDataDriver(&driver);
    memory.Open();
    whileOpen();
    return memory.RecordCount();
}

void BM_BareSqliteLoop(benchmark::State& state) {
    Lines();
    for (auto _ : state) benchmark::DoNotOptimize(BareLoop(Lines().OrderDb()));
}
BENCHMARK(BM_BareSqliteLoop)->Unit(benchmark::kMillisecond);

void BM_QueryIntoMemTable(benchmark::State& state) {
    Lines();
    for (auto _ : state) benchmark::DoNotOptimize(ThroughLayer(Lines().OrderDb()));
}
BENCHMARK(BM_QueryIntoMemTable)->Unit(benchmark::kMillisecond);

void BM_LayerToBareRatio(benchmark::State& state) {
    benchratio::MeasureRatio(
        state, [] { return BareLoop(Lines().OrderDb()); }, [] { return ThroughLayer(Lines().OrderDb()); });
}
BENCHMARK(BM_LayerToBareRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HeapPerListedLine(benchmark::State& state) {
    Lines();
    size_t before = 0, held = 0;
    for (auto _ : state) {
        before = HeapInUse();
        ThroughLayer(Lines().OrderDb(), [&] { held = HeapInUse(); });
    }
    state.counters["bytes_per_line"] = static_cast<double>(held - before) / kLines;
}
BENCHMARK(BM_HeapPerListedLine)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
