// The memory the markup roads (web pages and XML spreadsheets under a workbook's name) take,
// whatever the file's size, each against the bare read of the same file's bytes in the same run:
// 15 comments of 15 MB (240 MB and no cell), a web page whose one cell runs over ten 15 MB texts
// split by tags (refused at the one-cell bound), 240 MB of rows (refused at the cells' bound),
// and an XML spreadsheet whose 8 MB comment is followed by 240 MB of empty cells. The peaks are
// the process's resident high-water marks above where each read started. Target: every peak
// within the cells' bound (160 MB) plus 64 MB, whatever the file's size; before, the page of
// comments was held twice (506 MB), the cell of runs took 625 MB, and the cells after the
// comment, delivered at once with its end, 157 MB (now 35 MB).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "SheetPeaks.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kFileBytes = 240ull << 20;

const std::string kBookHead =
    "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n<Workbook "
    "xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">";

// `head`, then `piece` until the file holds kFileBytes, then `tail`.
fs::path WriteFile(const std::string& name, const std::string& head, const std::string& piece,
                   const std::string& tail) {
    const fs::path path = qlkbench::TempPath(name);
    qlkbench::WriteRepeated(path, head, piece, kFileBytes, tail);
    return path;
}

const std::string kComment = "<!--" + std::string(15 << 20, 'x') + "-->";

void BM_WebPageOfCommentsPeakRatio(benchmark::State& state) {
    qlkbench::MeasureOpenSheet(state, WriteFile("comments.xls", "<html><body>", kComment, "</body></html>"));
}
BENCHMARK(BM_WebPageOfCommentsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XmlSpreadsheetOfCommentsPeakRatio(benchmark::State& state) {
    qlkbench::MeasureOpenSheet(
        state,
        WriteFile("comments-2003.xls", kBookHead, kComment,
                  "<Worksheet><Table><Row><Cell><Data ss:Type=\"String\">x</Data></Cell></Row></Table></Worksheet>"
                  "</Workbook>"));
}
BENCHMARK(BM_XmlSpreadsheetOfCommentsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WebPageCellOfRunsPeakRatio(benchmark::State& state) {
    qlkbench::MeasureOpenSheet(state, WriteFile("runs.xls", "<table><tr><td>",
                                                std::string(15 << 20, 'y') + "<span></span>", "</td></tr></table>"));
}
BENCHMARK(BM_WebPageCellOfRunsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WebPageOfRowsPeakRatio(benchmark::State& state) {
    qlkbench::MeasureOpenSheet(
        state, WriteFile("rows.xls", "<table>", "<tr>" + qlkbench::Repeated("<td>浙江省杭州市1号</td>", 10) + "</tr>\n",
                         "</table>"));
}
BENCHMARK(BM_WebPageOfRowsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every column of a sheet but the last merged down, over rows of different lengths, then rows of
// one empty cell: each row's cell is placed in steps of a tree over the columns, so the time grows
// with the page's length alone (before, each row walked every merged column: 728 KB took 475 s).
void BM_WebPageMergedOverEveryColumnPeakRatio(benchmark::State& state) {
    std::string merged = "<table><tr>";
    for (std::uint32_t column = 0; column + 1 < qlk::sheet::kMaxSheetColumns; ++column)
        merged += column % 2 ? "<td rowspan=0>" : "<td rowspan=65534>";
    qlkbench::MeasureOpenSheet(state, WriteFile("merged.xls", merged, "<tr><td>\n", "</table>"));
}
BENCHMARK(BM_WebPageMergedOverEveryColumnPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XmlSpreadsheetOfRowsPeakRatio(benchmark::State& state) {
    qlkbench::MeasureOpenSheet(
        state,
        WriteFile("rows-2003.xls", kBookHead + "<Worksheet><Table>",
                  "<Row>" + qlkbench::Repeated("<Cell><Data ss:Type=\"String\">浙江省杭州市1号</Data></Cell>", 10) +
                      "</Row>\n",
                  "</Table></Worksheet></Workbook>"));
}
BENCHMARK(BM_XmlSpreadsheetOfRowsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XmlSpreadsheetTagsAfterAHeldCommentPeakRatio(benchmark::State& state) {
    qlkbench::MeasureOpenSheet(
        state,
        WriteFile("tokens-2003.xls", kBookHead + "<Worksheet><Table><Row><!--" + std::string(8 << 20, 'x') + "-->",
                  "<Cell/>", "</Row></Table></Worksheet></Workbook>"));
}
BENCHMARK(BM_XmlSpreadsheetTagsAfterAHeldCommentPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
