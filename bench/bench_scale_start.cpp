// A start that purges: order files of 1,000,000 order lines over a year, the keep-days at 146 days,
// so that some 600,000 archived lines are past them; the program started as a user starts it and
// its event loop run until the start's clean-up has ended, then started once more (the start after
// a purge, which meets its freed pages). For each start: the longest time the window did not answer
// a ping sent every 100 ms once its first list stands (stall_ms, next_stall_ms), how long the start
// took to that list (startup_ms, small_startup_ms) and the peak memory (peak_mb), against the same
// over files of 10,000 lines (small_stall_ms, small_next_stall_ms); ratio is stall_ms over
// small_stall_ms. purged counts the working lines that left; listed_before_purge is 1 when the first
// list stood while the purgeable lines were still in the file (the window came first).
// 查询 is pressed every 5 seconds while the clean-up runs (queries): query_ms is the longest until its
// list stood, and query_before_cleanup_end is 1 when every list stood while the clean-up still went on.
// Targets: stall_ms and next_stall_ms under 2,000; startup_ms within twice small_startup_ms;
// query_before_cleanup_end 1.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "PeakMemory.h"
#include "support/ScaleCounters.h"
#include "app/Program.h"
#include "core/StartupCleanup.h"
#include "core/Unit1.h"
#include "core/Unit15.h"
#include "platform/os/IniFiles.h"
#include "support/BigOrderFile.h"
#include "support/ScriptedDialogs.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "support/WindowStall.h"

namespace {

constexpr int kKeepDays = 146;

// 查询 pressed while the start's clean-up is under way: how long until its list stood, and whether
// the clean-up was still going then.
struct QueryDuringCleanup {
    double ms = 0;  // the longest
    int presses = 0;
    bool beforeCleanupEnded = false;  // every list
};

struct Starts : qlkbench::ScaleCost {
    double startupMs = 0;
    double nextStallMs = 0;
    long purged = 0;
    bool listedBeforePurge = false;
    QueryDuringCleanup query;
};

long Lines(const qlktest::ProgramFolder& folder) {
    return std::stol(qlktest::Query(folder.OrderDb(), "select count(*) from shou").at(0).at(0));
}

// One start of the program in `folder`, its loop run until the clean-up ended: the window's longest
// stall in milliseconds once the first list stands. The start up to that list is the program's
// start-up, told apart in `startupMs`.
double StartOnce(const qlktest::ProgramFolder& folder, long* linesAtList = nullptr, double* startupMs = nullptr,
                 QueryDuringCleanup* query = nullptr) {
    qlktest::StartedProgram program(folder);
    qlkbench::WindowStall stall;
    QElapsedTimer startup;
    startup.start();
    program.Dialogs().AnswerModal(qlktest::LogIn);
    qlk::app::CreateForms();
    if (startupMs) *startupMs = static_cast<double>(startup.elapsed());
    stall.Reset();
    // The authorisation offer of a shop without token is not this benchmark's.
    if (Form15) Form15->Timer1->SetEnabled(false);
    if (linesAtList) *linesAtList = Lines(folder);
    if (query) {
        // Pressed every few seconds while the clean-up purges and then compacts: the longest wait.
        query->beforeCleanupEnded = true;
        for (int pressed = 0; qlk::core::StartupCleanupRunning(); ++pressed) {
            qlkbench::RunLoopUntil([] { return !qlk::core::StartupCleanupRunning(); }, std::chrono::seconds(5));
            if (!qlk::core::StartupCleanupRunning()) break;
            QElapsedTimer clock;
            clock.start();
            Form1->SpeedButton22->Click();
            query->ms = std::max(query->ms, static_cast<double>(clock.elapsed()));
            query->presses = pressed + 1;
            if (!qlk::core::StartupCleanupRunning()) query->beforeCleanupEnded = false;
        }
    }
    qlkbench::RunLoopUntil([] { return !qlk::core::StartupCleanupRunning(); });
    return stall.LongestMs();
}

Starts MeasureStarts(long lines) {
    qlktest::ProgramFolder folder;
    qlkbench::UseBigOrderFiles(folder.Path(), {.lines = lines});
    TIniFile(folder.File("daviz.dba").string()).WriteInteger("secm", "days", kKeepDays);
    const long before = Lines(folder);
    Starts starts;
    long atList = 0;
    starts.peakMb =
        qlkbench::PeakMb([&] { starts.stallMs = StartOnce(folder, &atList, &starts.startupMs, &starts.query); });
    starts.purged = before - Lines(folder);
    starts.listedBeforePurge = atList == before;
    starts.nextStallMs = StartOnce(folder);
    return starts;
}

void BM_PurgingStartScale(benchmark::State& state) {
    Starts small, big;
    for (auto _ : state) {
        small = MeasureStarts(10000);
        big = MeasureStarts(1000000);
    }
    qlkbench::ReportScale(state, big, small);
    state.counters["startup_ms"] = big.startupMs;
    state.counters["small_startup_ms"] = small.startupMs;
    state.counters["next_stall_ms"] = big.nextStallMs;
    state.counters["small_next_stall_ms"] = small.nextStallMs;
    state.counters["purged"] = static_cast<double>(big.purged);
    state.counters["listed_before_purge"] = big.listedBeforePurge ? 1 : 0;
    state.counters["query_ms"] = big.query.ms;
    state.counters["queries"] = big.query.presses;
    state.counters["query_before_cleanup_end"] = big.query.beforeCleanupEnded ? 1 : 0;
}
BENCHMARK(BM_PurgingStartScale)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

#include "QtBenchMain.h"
