// Start-up over a working file of a year's order lines: the windows created in start-up order
// against the fake maker's server, with the login answered, until the first order list stands.
// BM_StartupToBareRatio (100,000 and 1,000,000 lines) measures it against a bare read of the rows
// start-up reads (the first list and the shop table) in the same run, and reports the program's
// peak memory during start-up. BM_StartupScaleRatio measures it on 1,000,000 lines against 10,000
// lines whose first list holds as many rows: the work that grows with the file alone. Target:
// BM_StartupScaleRatio within 1.5x.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "BareSqlite.h"
#include "core/Unit1.h"
#include "platform/data/ADO.h"
#include "platform/os/IniFiles.h"
#include "support/ProgramFolder.h"
#include "support/StartedProgram.h"

namespace {

// The server clock of the fake start-up exchange: 2023-12-11 16:00 at the server.
const char* const kLastPayment = "2023-12-11 15:00:00";

// The first list of a start on `lines` lines: the orders of the last two days of the year.
long WaitingOf(long lines) { return (lines * 2 + 364) / 365; }

// A program folder whose working file holds `lines` single-line orders paid over the year before
// kLastPayment: the `waiting` of the last two days wait to be printed, the older ones, spread
// over the rest of the year, are printed, shipped and archived (the archive holds them too).
// Keep-days cover the year, so start-up purges nothing and every run meets the same files.
class Store {
public:
    explicit Store(long lines, long waiting) {
        const std::string n = std::to_string(lines);
        const std::string w = std::to_string(waiting);
        const std::string h = std::to_string(lines - waiting);
        const std::string columns =
            "tid, 订单号, oid, orderno, ordercount, gid, statu, 昵称, 姓名, 电话, 省, 城市, 区, 地址, 品名, 规格,"
            " 数量, 总数量, 付款总额, 内件信息, pic, pay_time, paytime, creatime, 快单打印, 货单打印, 已发货, refound,"
            " outb, printime, sendtime, 快递, 快递单号";
        benchsqlite::Run(
            folder_.OrderDb(),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + n + "), s AS (SELECT i, i > " +
                h +
                " AS waiting FROM n),"
                " t AS (SELECT i, waiting, datetime('" +
                kLastPayment + "', '-' || (CASE WHEN waiting THEN (" + n + " - i) * 172800 / " + w +
                " ELSE 172800 + (" + h + " - i) * 31363200 / " + h +
                " END) || ' seconds') AS paid FROM s)"
                " INSERT INTO shou (" +
                columns +
                ") SELECT 'T'||i, 'T'||i, 'L'||i, 1, 1, 0, CASE WHEN waiting THEN '等待发货' ELSE '交易成功' END,"
                " '买家'||i, '收件人'||i, '1380000'||i, '广东省', '深圳市', '南山区', '广东省 深圳市 南山区 科技园路'||i||'号',"
                " '商品'||(i%50), '规格'||(i%5), 1, 1, 19.8, '商品'||(i%50)||'*1',"
                " 'http://127.0.0.1:9/pic/goods-'||(i%12)||'.jpg', paid, paid, paid, NOT waiting, NOT waiting,"
                " NOT waiting, 0, CASE WHEN waiting THEN 0 ELSE 2 END,"
                " CASE WHEN waiting THEN NULL ELSE datetime(paid, '+1 hour') END,"
                " CASE WHEN waiting THEN NULL ELSE datetime(paid, '+2 hours') END, '中通',"
                " CASE WHEN waiting THEN '' ELSE '7730'||printf('%08d', i) END FROM t;"
                "ATTACH DATABASE '" +
                folder_.BackupDb().string() + "' AS archive;" + "INSERT INTO archive.shou (" + columns + ") SELECT " +
                columns + " FROM shou WHERE outb=2;");
        TIniFile(folder_.File("daviz.dba").string()).WriteInteger("secm", "days", 400);
    }
    const qlktest::ProgramFolder& Folder() const { return folder_; }

private:
    qlktest::ProgramFolder folder_;
};

// The process's peak resident memory in MB since the last ResetPeakMemory.
double PeakMemoryMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_StartupToBareRatio(benchmark::State& state) {
    Store store(state.range(0), WaitingOf(state.range(0)));
    std::optional<qlktest::StartedProgram> program;
    SqlFragment firstList;
    double peakMb = 0;
    auto bare = [&] {
        std::vector<std::string> texts;
        for (const Variant& value : firstList.Values()) texts.push_back(value.ToString());
        return benchsqlite::ReadRows(store.Folder().OrderDb(), firstList.Text(), texts) +
               benchsqlite::ReadRows(store.Folder().OrderDb(), "select * from tuser");
    };
    auto start = [&] {
        program->Start();
        firstList = Form1->List.OrderSql + Form1->List.OrderBy;
        peakMb = PeakMemoryMb();
        return Form1->MemTableEh1->RecordCount();
    };
    auto prepare = [&] {
        program.reset();
        program.emplace(store.Folder());
        ResetPeakMemory();
    };
    // The first start tells the statement of the first list to the bare side.
    prepare();
    start();
    benchratio::MeasureRatio(state, bare, start, prepare);
    state.counters["listed"] = Form1->MemTableEh1->RecordCount();
    state.counters["peak_rss_mb"] = peakMb;
    program.reset();
}
BENCHMARK(BM_StartupToBareRatio)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StartupScaleRatio(benchmark::State& state) {
    const long waiting = WaitingOf(1000000);
    Store small(10000, waiting), large(1000000, waiting);
    std::optional<qlktest::StartedProgram> program;
    double listed[2] = {0, 0};
    auto startOn = [&](const Store& store, double& rows) {
        program.emplace(store.Folder());
        const auto start = std::chrono::steady_clock::now();
        program->Start();
        const auto taken = std::chrono::steady_clock::now() - start;
        rows = Form1->MemTableEh1->RecordCount();
        return taken;
    };
    benchratio::MeasureRatio(
        state, [&] { return startOn(small, listed[0]); }, [&] { return startOn(large, listed[1]); },
        [&] { program.reset(); });
    if (listed[0] != listed[1] || listed[0] == 0) state.SkipWithError("the two first lists do not hold the same rows");
    state.counters["listed"] = listed[1];
    program.reset();
}
BENCHMARK(BM_StartupScaleRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

#include "QtBenchMain.h"
