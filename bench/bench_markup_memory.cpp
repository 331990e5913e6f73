// The memory the markup roads (web pages and XML spreadsheets under a workbook's name) take,
// whatever the file's size, each against the bare read of the same file's bytes in the same run:
// 15 comments of 15 MB (240 MB and no cell), a web page whose one cell runs over ten 15 MB texts
// split by tags (refused at the one-cell bound), and 240 MB of rows (refused at the cells'
// bound). The peaks are the process's resident high-water marks above where each read started.
// Target: every peak within the cells' bound (160 MB) plus 64 MB, whatever the file's size;
// before, the page of comments was held twice (506 MB) and the cell of runs took 625 MB.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PeakMemory.h"
#include "platform/os/System.h"
#include "platform/sheet/SheetReader.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kFileBytes = 240ull << 20;
const std::uint64_t kBudget = qlk::sheet::SheetLimits{}.heldBytes + (64ull << 20);

const std::string kBookHead =
    "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n<Workbook "
    "xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">";

// `head`, then `piece` until the file holds kFileBytes, then `tail`.
fs::path WriteFile(const std::string& name, const std::string& head, const std::string& piece,
                   const std::string& tail) {
    const fs::path path = fs::temp_directory_path() / ("qlk-bench-" + std::to_string(getpid()) + "-" + name);
    std::ofstream out(path, std::ios::binary);
    out << head;
    for (std::uint64_t written = head.size(); written < kFileBytes; written += piece.size()) out << piece;
    out << tail;
    return path;
}

void Measure(benchmark::State& state, const fs::path& path) {
    qlk::os::KeepFreedMemory();
    qlkbench::ReportPeaks(
        state, static_cast<double>(kFileBytes >> 20),
        [&] {
            std::ifstream in(path, std::ios::binary);
            std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            benchmark::DoNotOptimize(bytes.data());
        },
        [&] {
            try {
                benchmark::DoNotOptimize(qlk::sheet::OpenSheet(path.string()));
                state.SetLabel("read");
            } catch (const qlk::sheet::SheetError& e) {
                state.SetLabel(e.what());
            }
        });
    fs::remove(path);
    state.counters["budget_mb"] = static_cast<double>(kBudget >> 20);
}

const std::string kComment = "<!--" + std::string(15 << 20, 'x') + "-->";

void BM_WebPageOfCommentsPeakRatio(benchmark::State& state) {
    Measure(state, WriteFile("comments.xls", "<html><body>", kComment, "</body></html>"));
}
BENCHMARK(BM_WebPageOfCommentsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XmlSpreadsheetOfCommentsPeakRatio(benchmark::State& state) {
    Measure(state,
            WriteFile("comments-2003.xls", kBookHead, kComment,
                      "<Worksheet><Table><Row><Cell><Data ss:Type=\"String\">x</Data></Cell></Row></Table></Worksheet>"
                      "</Workbook>"));
}
BENCHMARK(BM_XmlSpreadsheetOfCommentsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WebPageCellOfRunsPeakRatio(benchmark::State& state) {
    Measure(state, WriteFile("runs.xls", "<table><tr><td>", std::string(15 << 20, 'y') + "<span></span>",
                             "</td></tr></table>"));
}
BENCHMARK(BM_WebPageCellOfRunsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string Repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

void BM_WebPageOfRowsPeakRatio(benchmark::State& state) {
    Measure(state, WriteFile("rows.xls", "<table>", "<tr>" + Repeated("<td>浙江省杭州市1号</td>", 10) + "</tr>\n",
                             "</table>"));
}
BENCHMARK(BM_WebPageOfRowsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XmlSpreadsheetOfRowsPeakRatio(benchmark::State& state) {
    Measure(state, WriteFile("rows-2003.xls", kBookHead + "<Worksheet><Table>",
                             "<Row>" + Repeated("<Cell><Data ss:Type=\"String\">浙江省杭州市1号</Data></Cell>", 10) +
                                 "</Row>\n",
                             "</Table></Worksheet></Workbook>"));
}
BENCHMARK(BM_XmlSpreadsheetOfRowsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
