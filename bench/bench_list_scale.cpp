// The order page's and the history page's actions over an order file of a year's orders, at
// 1,000,000 lines against 10,000 lines of the same kind: 查询 of a year of a shop's shipped orders,
// a status tab and the time sort over that list, ticking every order of it, 历史订单 over the
// year, and 统计 (trade analysis and sales ranking) over the year and over the last 30 days. Each
// action reports the longest time the window did not answer while it ran (pinged every 100 ms)
// and the memory it took at its peak, at both sizes: stall_ms and peak_mb at 1,000,000 lines,
// small_stall_ms and small_peak_mb at 10,000, ratio (stall_ms over small_stall_ms) and peak_ratio.
// rows counts what the action listed at 1,000,000 lines.
// Target: stall_ms under 2,000 for every action on a quiet machine of eight cores.
//
// And 综合查询 of a surname none of the orders holds, from the list of the Taobao shop's waiting
// orders, over an order file of some 300,000 orders (400,000 lines, every order of the year still
// being worked on) against the same over 10,000 lines: the same counters, stall_ms at 300,000
// orders. Target: stall_ms under 2,000 in a Debug build too; 300 ms measured there at a load of 19.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "PeakMemory.h"
#include "support/ScaleCounters.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "support/BigOrderFile.h"
#include "support/LookupChoice.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/StartedProgram.h"
#include "support/WindowStall.h"

namespace {

// A started program over `lines` lines, keeping every order of the year in the working file.
class BigProgram {
public:
    explicit BigProgram(qlkbench::BigOrderSpec spec) {
        qlkbench::UseBigOrderFiles(folder_.Path(), spec);
        TIniFile(folder_.File("daviz.dba").string()).WriteInteger("secm", "days", 365);
        program_.emplace(folder_);
        program_->Start();
    }
    ~BigProgram() { program_.reset(); }

private:
    qlktest::FakeTicks ticks_;
    qlktest::ProgramFolder folder_;
    std::optional<qlktest::StartedProgram> program_;
};

// The year before the files' newest order, in the order page's range controls.
void OrderPageOverTheYear() {
    Form1->DateTimePicker1->SetDate(EncodeDate(2022, 12, 11));
    Form1->ComboBox1->SetText("00");
    Form1->ComboBox2->SetText("00");
}

// The Taobao shop's shipped orders of the year: some 22% of the lines.
void ListTheShopsShippedOrders() {
    qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, qlkbench::kBigTaobaoShop);
    OrderPageOverTheYear();
    Form1->ComboBox5->SetItemIndex(1);  // 已发货
    Form1->ComboBox5Change(Form1->ComboBox5);
    Form1->TabControl2->SetTabIndex(0);
    Form1->TabControl2Change(Form1->TabControl2);
    Form1->SpeedButton22->Click();
}

struct Action {
    std::function<void()> prepare;  // untimed, on the started program
    std::function<void()> run;
};

struct Measured : qlkbench::ScaleCost {
    double rows = 0;
};

Measured MeasureOn(const qlkbench::BigOrderSpec& spec, const Action& action, const std::function<double()>& rows) {
    BigProgram program(spec);
    action.prepare();
    qlkbench::WindowStall stall;
    qlkbench::RunLoopUntil([] { return true; });
    stall.Reset();
    Measured measured;
    measured.peakMb = qlkbench::PeakMb(action.run);
    measured.stallMs = stall.LongestMs();
    measured.rows = rows();
    return measured;
}

qlkbench::BigOrderSpec Lines(long lines, qlkbench::BigOrderSpec spec = {}) {
    spec.lines = lines;
    return spec;
}

void Report(benchmark::State& state, const Action& action, const std::function<double()>& rows,
            const qlkbench::BigOrderSpec& big = Lines(1000000)) {
    Measured small, large;
    for (auto _ : state) {
        small = MeasureOn(Lines(10000, big), action, rows);
        large = MeasureOn(big, action, rows);
    }
    qlkbench::ReportScale(state, large, small);
    state.counters["rows"] = large.rows;
}

double ListedRows() { return Form1->MemTableEh1->Active() ? Form1->MemTableEh1->RecordCount() : 0; }
double HistoryRows() { return Form1->MemTableEh3->Active() ? Form1->MemTableEh3->RecordCount() : 0; }
double RankedRows() { return Form1->MemTableEh4->Active() ? Form1->MemTableEh4->RecordCount() : 0; }

void BM_OrderQueryOfAYear(benchmark::State& state) {
    Report(state, {[] { OrderPageOverTheYear(); }, ListTheShopsShippedOrders}, ListedRows);
}
BENCHMARK(BM_OrderQueryOfAYear)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StatusTabOverAYear(benchmark::State& state) {
    Report(state,
           {ListTheShopsShippedOrders,
            [] {
                Form1->TabControl2->SetTabIndex(2);  // 已打印
                Form1->TabControl2Change(Form1->TabControl2);
            }},
           ListedRows);
}
BENCHMARK(BM_StatusTabOverAYear)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TimeSortOverAYear(benchmark::State& state) {
    Report(state,
           {ListTheShopsShippedOrders, [] { Form1->DBGridEh1TitleClick(Form1->DBGridEh1->Columns()->Items(3)); }},
           ListedRows);
}
BENCHMARK(BM_TimeSortOverAYear)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TickAllOfAYear(benchmark::State& state) {
    Report(state,
           {[] {
                ListTheShopsShippedOrders();
                Form1->ComboBox16->SetText("全部");
            },
            [] { Form1->CheckBox1->SetChecked(true); }},
           ListedRows);
}
BENCHMARK(BM_TickAllOfAYear)->Unit(benchmark::kMillisecond)->Iterations(1);

// The year's waiting orders of the Taobao shop listed, as an import of them leaves the list.
void ListTheShopsWaitingOrders() {
    qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, qlkbench::kBigTaobaoShop);
    OrderPageOverTheYear();
    Form1->ComboBox5->SetItemIndex(0);  // 等待发货
    Form1->ComboBox5Change(Form1->ComboBox5);
    Form1->TabControl2->SetTabIndex(0);
    Form1->TabControl2Change(Form1->TabControl2);
    Form1->SpeedButton22->Click();
}

void BM_QuickSearchOf300000Orders(benchmark::State& state) {
    // Every order of the year is still being worked on, so most wait.
    qlkbench::BigOrderSpec spec = Lines(400000);
    spec.recentDays = spec.days;
    Report(state,
           {ListTheShopsWaitingOrders,
            [] {
                Form1->Edit22->SetText("谭");
                Form1->SpeedButton67->Click();
            }},
           ListedRows, spec);
}
BENCHMARK(BM_QuickSearchOf300000Orders)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HistoryOfAYear(benchmark::State& state) {
    Report(state,
           {[] {
                Form1->DateTimePicker3->SetDate(EncodeDate(2022, 12, 1));
                Form1->ComboBox18->SetText("全部");
            },
            [] { Form1->SpeedButton31->Click(); }},
           HistoryRows);
}
BENCHMARK(BM_HistoryOfAYear)->Unit(benchmark::kMillisecond)->Iterations(1);

// 统计 on the statistics page `page` over the `days` days up to the files' newest order.
void ReportStatistics(benchmark::State& state, int days, int page, const std::function<double()>& rows) {
    Report(state,
           {[=] {
                Form1->SetStatisticsRange(0);
                Form1->DateTimePicker5->SetDate(EncodeDate(2023, 12, 11) - days);
                Form1->DateTimePicker6->SetDate(EncodeDate(2023, 12, 11));
                Form1->PageControl2->SetActivePageIndex(page);
            },
            [] { Form1->SpeedButton48->Click(); }},
           rows);
}

void BM_TradeAnalysisOfAYear(benchmark::State& state) {
    ReportStatistics(state, 365, 0, [] { return 1.0; });
}
BENCHMARK(BM_TradeAnalysisOfAYear)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SalesRankingOfThirtyDays(benchmark::State& state) { ReportStatistics(state, 29, 1, RankedRows); }
BENCHMARK(BM_SalesRankingOfThirtyDays)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

#include "QtBenchMain.h"
