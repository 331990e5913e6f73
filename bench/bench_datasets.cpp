// Opening 100,000 order lines through a query and copying them into a memory table, against a
// bare SQLite loop reading the same rows into memory. Target: the layer within 1.5x of the loop.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <variant>
#include <vector>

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
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(kLines) + ")"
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

using Value = std::variant<std::monostate, sqlite3_int64, double, std::string>;

size_t BareLoop(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select * from shou", -1, &stmt, nullptr);
    std::vector<std::vector<Value>> rows;
    int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<Value> row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_NULL: row.emplace_back(); break;
                case SQLITE_INTEGER: row.emplace_back(sqlite3_column_int64(stmt, i)); break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(stmt, i)); break;
                default:
                    row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                                 sqlite3_column_bytes(stmt, i)));
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows.size();
}

size_t ThroughLayer(const fs::path& file) {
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
    return memory.RecordCount();
}

void BM_BareSqliteLoop(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(BareLoop(Lines().OrderDb()));
}
BENCHMARK(BM_BareSqliteLoop)->Unit(benchmark::kMillisecond);

void BM_QueryIntoMemTable(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ThroughLayer(Lines().OrderDb()));
}
BENCHMARK(BM_QueryIntoMemTable)->Unit(benchmark::kMillisecond);

// Both in turn, so the ratio compares runs made under the same conditions.
void BM_LayerToBareRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration bare{}, layer{};
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(BareLoop(Lines().OrderDb()));
        auto middle = Clock::now();
        benchmark::DoNotOptimize(ThroughLayer(Lines().OrderDb()));
        layer += Clock::now() - middle;
        bare += middle - start;
    }
    auto ms = [&](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / state.iterations(); };
    state.counters["bare_ms"] = ms(bare);
    state.counters["layer_ms"] = ms(layer);
    state.counters["ratio"] = ms(layer) / ms(bare);
}
BENCHMARK(BM_LayerToBareRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
