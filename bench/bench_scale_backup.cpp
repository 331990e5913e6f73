// 数据备份 and 数据恢复 driven through the windows over order files of 1,000,000 order lines (the
// archive filled to match), each from 确定 to its message of success. For each: the longest time
// the window did not answer a ping sent every 100 ms (stall_ms) and the process's peak memory
// above where it stood before (peak_mb), against the same over files of 10,000 lines
// (small_stall_ms, small_peak_mb); ratio is stall_ms over small_stall_ms (support/ScaleCounters.h). took_ms is how long
// the job took; captions counts the busy window's different captions, its progress. Targets: stall_ms under 2,000; the
// busy window tells the progress (captions above 2).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "PeakMemory.h"
#include "support/ScaleCounters.h"
#include "core/Unit1.h"
#include "core/Unit3.h"
#include "exchange/Unit24.h"
#include "platform/os/IniFiles.h"
#include "support/BigOrderFile.h"
#include "support/ScriptedDialogs.h"
#include "support/StartedProgram.h"
#include "support/WindowStall.h"

namespace fs = std::filesystem;

namespace {

struct Cost : qlkbench::ScaleCost {
    double tookMs = 0;
    size_t captions = 0;
};

// The program started on order files of `lines` lines, with a folder for the backups.
class DataShop {
public:
    explicit DataShop(long lines) {
        qlkbench::UseBigOrderFiles(folder_.Path(), {.lines = lines});
        TIniFile(folder_.File("daviz.dba").string()).WriteInteger("secm", "days", 400);
        program_ = std::make_unique<qlktest::StartedProgram>(folder_);
        program_->Start();
        archive_ = (backups_.Path() / "数据备份" / "ordk.de").string();
    }

    Cost Backup() {
        return Job(Form1->SpeedButton43, [] {});
    }

    // A restore of the backup made before; the program then ends as it does to start again.
    Cost Restore() {
        if (!fs::exists(archive_)) Backup();
        return Job(Form1->SpeedButton45, [this] { program_->Dialogs().AnswerMessage(); });
    }

private:
    template <typename BeforeOpen>
    Cost Job(TSpeedButton* button, BeforeOpen&& beforeOpen) {
        beforeOpen();
        button->Click();
        Form24->Edit1->SetText(archive_);
        std::set<std::string> captions;
        program_->Dialogs().AnswerMessage(IDOK, [&captions] { captions.insert(Form3->Caption()); });
        Cost cost;
        qlkbench::WindowStall stall;
        QElapsedTimer clock;
        cost.peakMb = qlkbench::PeakMb([&] {
            stall.Reset();
            clock.start();
            Form24->SpeedButton6->Click();
            qlkbench::RunLoopUntil([&] {
                if (Form3->Visible()) captions.insert(Form3->Caption());
                return !Form24->Timer1->Enabled();
            });
            cost.tookMs = clock.nsecsElapsed() / 1e6;
            cost.stallMs = stall.LongestMs();
        });
        cost.captions = captions.size();
        const std::string said = program_->Dialogs().Messages().back().text;
        if (said.find("成功") == std::string::npos) throw std::runtime_error("the job said: " + said);
        return cost;
    }

    qlktest::ProgramFolder folder_;
    qlktest::ProgramFolder backups_{qlktest::ProgramFolder::Empty{}};
    std::unique_ptr<qlktest::StartedProgram> program_;
    std::string archive_;
};

template <typename Job>
void ScaleOfJob(benchmark::State& state, Job&& job) {
    Cost small, big;
    for (auto _ : state) {
        {
            DataShop shop(10000);
            small = job(shop);
        }
        {
            DataShop shop(1000000);
            big = job(shop);
        }
    }
    qlkbench::ReportScale(state, big, small);
    state.counters["took_ms"] = big.tookMs;
    state.counters["captions"] = static_cast<double>(big.captions);
}

void BM_BackupScale(benchmark::State& state) {
    ScaleOfJob(state, [](DataShop& shop) { return shop.Backup(); });
}
BENCHMARK(BM_BackupScale)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RestoreScale(benchmark::State& state) {
    ScaleOfJob(state, [](DataShop& shop) { return shop.Restore(); });
}
BENCHMARK(BM_RestoreScale)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

#include "QtBenchMain.h"
