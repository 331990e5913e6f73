// 下载 of a Taobao shop's 200 orders (four pages of 50) beside 200,000 order lines of other shops
// and the local shop, all paid within the list's range as a seller's imported orders are, against
// the same 下载 beside none, in the same run. BM_DownloadBesideABigFile times the run from the
// press to its last row written (target: within 2x); BM_DownloadAndMergeBesideABigFile from the
// press to the list shown after the merge run that follows it, which merges every group of the
// range again, those of the other shops' lines too, and so grows with them. Both report the
// longest time the window did not answer meanwhile (stall_ms, pinged every 100 ms; target: under
// 2,000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "MeasureRatio.h"
#include "TaobaoTradePages.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "platform/text/Gbk.h"
#include "support/BigOrderFile.h"
#include "support/LookupChoice.h"
#include "support/ScriptedDialogs.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "support/WindowStall.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPages = 4;
constexpr int kPageSize = 50;
constexpr const char* kPagePath = "/qlkdata/qk/orderth.jsp";

struct Taken {
    Clock::duration run{}, whole{};
    double stallMs = 0;
};

// The program over a fresh folder, or over `besideLines` lines of other shops paid in the list's
// range, with the shop 淘宝店 chosen; 下载 pressed and the window's loop run as the user's is.
class Shop {
public:
    explicit Shop(long besideLines) {
        if (besideLines > 0) {
            qlkbench::BigOrderSpec spec;
            spec.lines = besideLines;
            spec.days = 6;
            spec.recentDays = 6;
            qlkbench::UseBigOrderFiles(folder_.Path(), spec);
        }
        qlktest::Execute(folder_.OrderDb(),
                         "insert into tuser (用户名,密码,type,lb,sort,sess,resess,retime,lasttime,down,ver) values "
                         "('淘宝店','1','TB','淘宝',1,'token','r','2023-12-11 15:00:00','',0,1)");
        program_.Start();
        qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, "淘宝店");
    }

    Taken Download(const std::vector<std::string>& pages) {
        qlktest::Execute(folder_.OrderDb(), "delete from shou where 店铺='淘宝店'");
        program_.Server().Rescript(kPagePath, pages.front());
        for (size_t p = 1; p < pages.size(); ++p) program_.Server().Script(kPagePath, pages[p]);
        Form1->Download.FullDownloadStart = 1;
        qlkbench::WindowStall stall;
        Taken taken;
        const auto start = Clock::now();
        Form1->SpeedButton10->Click();
        qlkbench::RunLoopUntil([] { return Form1->Download.DownloadThread->Finished(); });
        taken.run = Clock::now() - start;
        qlkbench::RunLoopUntil([] { return !Form1->MergeThread || Form1->MergeThread->Finished(); });
        Form1->MergeThread->WaitFor();
        taken.whole = Clock::now() - start;
        taken.stallMs = stall.LongestMs();
        const std::string rows =
            qlktest::Query(folder_.OrderDb(), "select count(*) from shou where 店铺='淘宝店'")[0][0];
        if (rows != std::to_string(kPages * kPageSize))
            throw std::runtime_error("the run wrote " + rows + " rows and said \"" + Form14->Label1->Caption() + "\"");
        return taken;
    }

private:
    qlktest::FakeTicks ticks_;
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

// The same 下载 beside none (bare) and beside 200,000 lines (layer), each on a program of its own.
void MeasureBeside(benchmark::State& state, bool whole) {
    // Some recipients order twice, so the merge run has groups of its own to merge.
    const std::vector<std::string> pages = benchtrades::Pages(kPages, kPageSize, [](int n) { return n % 150; });
    std::optional<Shop> shop;
    double stallMs = 0;
    auto downloadBeside = [&](long lines) {
        shop.reset();
        shop.emplace(lines);
        const Taken taken = shop->Download(pages);
        if (lines > 0) stallMs = std::max(stallMs, taken.stallMs);
        return whole ? taken.whole : taken.run;
    };
    benchratio::MeasureRatio(
        state, [&] { return downloadBeside(0); }, [&] { return downloadBeside(200000); });
    shop.reset();
    state.counters["stall_ms"] = stallMs;
}

void BM_DownloadBesideABigFile(benchmark::State& state) { MeasureBeside(state, false); }
BENCHMARK(BM_DownloadBesideABigFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DownloadAndMergeBesideABigFile(benchmark::State& state) { MeasureBeside(state, true); }
BENCHMARK(BM_DownloadAndMergeBesideABigFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

#include "QtBenchMain.h"
