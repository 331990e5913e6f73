// The spreadsheet import of a 10,000-row CSV file through a saved column mapping, from the
// mapping window's 确定 to the last row stored (the window's fixed two-second wait before the
// first row not counted), against the bare pass of the fixed-format benchmark over the same file,
// in the same run. Target: within 1.5x, measured optimised (the release preset).
//
// And the reading of an .xls workbook of 300,000 number cells (about 5 MB of the reader
// program's records) by the sheet reader, against the reader program alone writing them to
// /dev/null: the program takes the records as the pipe gives them. Target: within 2x, measured
// optimised; waiting 2 ms between reads of the pipe, the reading took some five times the
// reader's own time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ImportBench.h"
#include "MeasureRatio.h"
#include "core/Unit1.h"
#include "exchange/Unit18.h"
#include "exchange/Unit21.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/XlsFile.h"
#include "support/StartedProgram.h"

namespace {

using importbench::Clock;

class Import : public importbench::ImportProgram {
public:
    Import() {
        // The proposed mapping, saved once under a name.
        Open();
        Form21->SpeedButton4->Click();
        Form21->Edit1->SetText("bench");
        Form21->Button1->Click();
        Form21->SpeedButton6->Click();
    }

    Clock::duration Run() {
        qlktest::Execute(folder_.OrderDb(), "delete from shou");
        Open();
        Form21->DBLookupListBox1->SelectKeyValue(Variant("bench"));
        Form21->DBLookupListBox1->Click();
        const auto start = Clock::now();
        Form21->SpeedButton3->Click();
        Form21->Timer2Timer(Form21->Timer2);
        while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
        const auto taken = Clock::now() - start;
        Form1->MergeThread->WaitFor();
        CheckStored();
        return taken;
    }

private:
    void Open() {
        Form18->Show();
        Form18->RadioButton4->SetChecked(true);
        Form18->Edit2->SetText(file_.string());
        Form18->SpeedButton6->Click();
        if (Form18->SheetReadThread) Form18->SheetReadThread->WaitFor();
        if (!Form21->Visible()) throw std::runtime_error("the mapping window did not open");
    }
};

void BM_SpreadsheetImportToBareInsertRatio(benchmark::State& state) { importbench::ReportRatio<Import>(state); }
BENCHMARK(BM_SpreadsheetImportToBareInsertRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_XlsReadingToReaderAloneRatio(benchmark::State& state) {
    qlk::sheet::SetXlsReaderProgram(QLK_XLS_READER_PROGRAM);
    qlktest::XlsWorkbook book;
    for (std::uint32_t cell = 0; cell < 300000; ++cell)
        book.cells += qlktest::XlsWorkbook::Number(static_cast<std::uint16_t>(cell / 200),
                                                   static_cast<std::uint16_t>(cell % 200), cell + 0.5);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("qlk-bench-" + std::to_string(getpid()) + ".xls");
    std::ofstream(file, std::ios::binary) << book.Bytes();
    const std::string alone = std::string(QLK_XLS_READER_PROGRAM) + " " + file.string() + " " +
                              std::to_string(qlk::sheet::SheetLimits{}.heldBytes) + " >/dev/null";
    benchratio::MeasureRatio(
        state, [&] { return std::system(alone.c_str()); },
        [&] { return qlk::sheet::OpenSheet(file.string()).RowCount(); });
    std::filesystem::remove(file);
}
BENCHMARK(BM_XlsReadingToReaderAloneRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

#include "QtBenchMain.h"
