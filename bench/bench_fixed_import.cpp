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
        // The worker's calls to the window run here as they come, as the window's event loop
        // takes them up at once; its end step runs after the last row is stored.
        Form18->ImportThread->WaitFor();
        const auto taken = Clock::now() - start;
        if (Form18->ImportRunning()) throw std::runtime_error("the import did not end its run");
        Form1->MergeThread->WaitFor();
        CheckStored();
        return taken;
    }
};

void BM_FixedImportToBareInsertRatio(benchmark::State& state) { importbench::ReportRatio<Import>(state); }
BENCHMARK(BM_FixedImportToBareInsertRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

#include "QtBenchMain.h"
