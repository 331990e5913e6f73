// Start-up over a working file of a year's order lines (100,000 and 1,000,000): the windows
// created in start-up order against the fake maker's server, with the login answered, until the
// first order list stands, against its physical baseline in the same run: a compact copy of the
// working file (VACUUM INTO) and a bare read of the rows start-up reads (the first list and the
// shop table). Target: within 1.5x; the program's peak memory during start-up is reported too.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "BareSqlite.h"
#include "core/Unit1.h"
#include "platform/data/ADO.h"
#include "platform/os/IniFiles.h"
#include "support/ProgramFolder.h"
#include "support/StartedProgram.h"

namespace fs = std::filesystem;

namespace {

// The server clock of the fake start-up exchange: 2023-12-11 16:00 at the server.
const char* const kLastPayment = "2023-12-11 15:00:00";

// A program folder whose working file holds `lines` single-line orders paid over the year before
// kLastPayment: those of the last two days wait to be printed, the older ones are printed,
// shipped and archived (the archive holds them too). Keep-days cover the year, so start-up
// purges nothing and every run meets the same files.
class Store {
public:
    explicit Store(long lines) {
        const std::string n = std::to_string(lines);
        const std::string columns =
            "tid, 订单号, oid, orderno, ordercount, gid, statu, 昵称, 姓名, 电话, 省, 城市, 区, 地址, 品名, 规格,"
            " 数量, 总数量, 付款总额, 内件信息, pic, pay_time, paytime, creatime, 快单打印, 货单打印, 已发货, refound,"
            " outb, printime, sendtime, 快递, 快递单号";
        benchsqlite::Run(
            folder_.OrderDb(),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + n +
                "), t AS (SELECT i, datetime('" + kLastPayment + "', '-' || ((" + n + " - i) * 31536000 / " + n +
                ") || ' seconds') AS paid, (" + n + " - i) * 365 < 2 * " + n +
                " AS waiting FROM n)"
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
    Store store(state.range(0));
    std::optional<qlktest::StartedProgram> program;
    SqlFragment firstList;
    double peakMb = 0;
    const fs::path copy = store.Folder().File("compact-copy.dba");
    auto bare = [&] {
        fs::remove(copy);
        benchsqlite::Run(store.Folder().OrderDb(), "VACUUM INTO '" + copy.string() + "'");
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
    fs::remove(copy);
}
BENCHMARK(BM_StartupToBareRatio)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

#include "QtBenchMain.h"
