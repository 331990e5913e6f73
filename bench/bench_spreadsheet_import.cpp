// The spreadsheet import of a 10,000-row CSV file through a saved column mapping, from the
// mapping window's 确定 to the last row stored (the window's fixed two-second wait before the
// first row not counted), against the bare pass of the fixed-format benchmark over the same file,
// in the same run. Target: within 1.5x, measured optimised (the release preset).
//
// And the memory the import takes while lines wait for the rest of their order: 200,000 orders of
// two lines whose second lines all stand at the file's end, so that the waiting lines pass their
// bound (64 MB) and are stored as they are, against the same lines with each order's lines
// together, in the same run; each peak is the process's high-water mark above where the import
// started, the file read. Target: the waiting lines' peak within the other's plus the bound and a
// quarter of it. Before, the lines past the bound were unpacked all at once beside their packed
// bytes: 362 MB against 159 MB. The time each import takes is reported beside: the orders in part
// are recorded each by a look-up of its own, so the waiting lines take about what the lines
// together take; before, each record read the records before it, and the run took over an hour.
// Each order's savepoint kept its journal in a file, written a page at a time for every page it
// touched (51,000 writes in 5 s): optimised, on a shared machine at a load of 15 to 25, waiting
// 94 s and together 53 s before; 77 s and 31 s with that journal in memory.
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
#include "PeakMemory.h"
#include "SheetPeaks.h"
#include "MeasureRatio.h"
#include "core/Unit1.h"
#include "exchange/Unit18.h"
#include "exchange/Unit21.h"
#include "exchange/domain/WholeOrders.h"
#include "platform/text/Gbk.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/XlsFile.h"
#include "support/StartedProgram.h"

namespace {

using importbench::Clock;

// 导入 under 京东订单, the file read, the mapping window open.
void OpenForMapping(const std::filesystem::path& file) {
    Form18->Show();
    Form18->RadioButton4->SetChecked(true);
    Form18->Edit2->SetText(file.string());
    Form18->SpeedButton6->Click();
    if (Form18->SheetReadThread) Form18->SheetReadThread->WaitFor();
    if (!Form21->Visible()) throw std::runtime_error("the mapping window did not open");
}

// The rows of the file from 确定 to the last slice.
void ImportRows() {
    Form21->SpeedButton3->Click();
    Form21->Timer2Timer(Form21->Timer2);
    while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
}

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
        ImportRows();
        const auto taken = Clock::now() - start;
        Form1->MergeThread->WaitFor();
        CheckStored();
        return taken;
    }

private:
    void Open() { OpenForMapping(file_); }
};

void BM_SpreadsheetImportToBareInsertRatio(benchmark::State& state) { importbench::ReportRatio<Import>(state); }
BENCHMARK(BM_SpreadsheetImportToBareInsertRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

class WaitingLines {
public:
    static constexpr int kOrders = 200000;

    WaitingLines() {
        program_.Start();
        Form1->CheckBox47->SetChecked(false);
        const std::string head = "订单号,收件人,联系电话,收货地址,商品名称,规格,数量,单价\r\n";
        auto line = [](int order, bool first) {
            const std::string n = std::to_string(order);
            return first ? "WL" + n + ",收件人" + n + ",138" + std::to_string(10000000 + order) +
                               ",浙江省杭州市西湖区文三路" + n + "号,连衣裙" + std::to_string(order % 50) +
                               ",红色 XL,1,99.9\r\n"
                         : "WL" + n + ",,,,腰带" + std::to_string(order % 20) + ",黑色,2,19.9\r\n";
        };
        std::string spread = head, together = head;
        for (int order = 1; order <= kOrders; ++order) {
            spread += line(order, true);
            together += line(order, true) + line(order, false);
        }
        for (int order = 1; order <= kOrders; ++order) spread += line(order, false);
        std::ofstream(spread_, std::ios::binary) << qlk::gbk::FromUtf8(spread);
        std::ofstream(together_, std::ios::binary) << qlk::gbk::FromUtf8(together);
    }

    // The import's peak above the file read, in MB.
    double PeakMb(const std::filesystem::path& file) {
        qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_part");
        OpenForMapping(file);
        const auto start = Clock::now();
        const double peak = qlkbench::PeakMb(ImportRows);
        seconds_ = std::chrono::duration<double>(Clock::now() - start).count();
        Form1->MergeThread->WaitFor();
        const auto stored = qlktest::Query(folder_.OrderDb(), "select count(*), count(distinct 订单号) from shou");
        if (stored.at(0) != std::vector<std::string>{std::to_string(2 * kOrders), std::to_string(kOrders)})
            throw std::runtime_error("the import stored " + stored.at(0).at(0) + " rows");
        return peak;
    }

    std::filesystem::path spread_ = qlkbench::TempPath("spread.csv"), together_ = qlkbench::TempPath("together.csv");
    double seconds_ = 0;  // the last import's, from 确定 to its last row

private:
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

void BM_WaitingLinesPastTheirBoundPeakRatio(benchmark::State& state) {
    WaitingLines import;
    double together = 0, spread = 0, togetherSeconds = 0, spreadSeconds = 0;
    for (auto _ : state) {
        together = import.PeakMb(import.together_);
        togetherSeconds = import.seconds_;
        spread = import.PeakMb(import.spread_);
        spreadSeconds = import.seconds_;
    }
    std::filesystem::remove(import.spread_);
    std::filesystem::remove(import.together_);
    state.counters["together_peak_mb"] = together;
    state.counters["waiting_peak_mb"] = spread;
    state.counters["together_s"] = togetherSeconds;
    state.counters["waiting_s"] = spreadSeconds;
    state.counters["bound_mb"] = static_cast<double>(qlk::exchange::WholeOrders::kWaitingBytes >> 20);
    state.counters["ratio"] = together > 0 ? spread / together : 0;
}
BENCHMARK(BM_WaitingLinesPastTheirBoundPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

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
