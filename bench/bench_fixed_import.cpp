// The fixed-format import of 10,000 lines with four address fields and amounts, from "导入" to
// the last row stored, against a bare pass that decodes and splits the same file and inserts the
// same rows with one prepared statement in one transaction, in the same run. Target: within 1.5x,
// measured optimised (the release preset); a debug build slows the import's own code far more
// than SQLite's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "ImportBench.h"

#include "core/Unit1.h"
#include "exchange/ImportThread.h"
#include "exchange/Unit18.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"

namespace {

using importbench::Clock;

class Import : public importbench::ImportProgram {
public:
    Import() {
        Form18->RadioButton2->SetChecked(true);
        Form18->Edit2->SetText(file_.string());
    }

    Clock::duration Run() {
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        const auto start = Clock::now();
        Form18->SpeedButton6->Click();
        // The last row is stored when the worker's end step runs on this thread.
        while (Form18->ImportRunning()) {
            TThread::CheckSynchronize();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto taken = Clock::now() - start;
        Form18->ImportThread->WaitFor();
        Form1->MergeThread->WaitFor();
        CheckStored();
        return taken;
    }
};

void BM_FixedImportToBareInsertRatio(benchmark::State& state) { importbench::ReportRatio<Import>(state); }
BENCHMARK(BM_FixedImportToBareInsertRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

#include "QtBenchMain.h"
