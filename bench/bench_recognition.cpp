// Recognition of pasted recipient texts: the sample texts repeated to 20,000, recognised and
// region-checked with the region tables and surname list loaded, against a bare pass that only
// converts the same texts to GBK and scans each once, in the same run. Targets: 20,000 texts per
// second or better; within 30x of the bare pass.
//
// Recognition of a workbook's columns where a title is merged across the whole row above the
// headers and 20,000 orders have their number, recipient, phone and address merged over their two
// lines: the workbook opened and its columns proposed, against the same rows without a merge, in
// the same run. Target: within 1.5x. Before, each header cell searched every column a range might
// reach from: 3.6 s on the window's thread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "MeasureRatio.h"
#include "entry/domain/Recognition.h"
#include "exchange/domain/ColumnRecognition.h"
#include "platform/sheet/SheetReader.h"
#include "platform/text/Gbk.h"
#include "support/XlsxParts.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTexts = 20000;

std::vector<std::vector<std::string>> ReadTsv(const fs::path& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::istringstream cellsIn(line);
        for (std::string cell; std::getline(cellsIn, cell, '\t');) cells.push_back(cell);
        rows.push_back(std::move(cells));
    }
    return rows;
}

qlk::entry::RegionTables LoadTables() {
    const fs::path data(QLK_SOURCE_DATA_DIR);
    std::vector<qlk::entry::Region> regions;
    const auto code = ReadTsv(data / "code.tsv");
    for (std::size_t i = 1; i < code.size(); ++i)
        regions.push_back(
            {qlk::gbk::FromUtf8(code[i][0]), qlk::gbk::FromUtf8(code[i][1]), qlk::gbk::FromUtf8(code[i][2])});
    std::vector<std::string> provinces;
    const auto sheng = ReadTsv(data / "sheng.tsv");
    for (std::size_t i = 1; i < sheng.size(); ++i) provinces.push_back(qlk::gbk::FromUtf8(sheng[i][0]));
    return qlk::entry::RegionTables(std::move(regions), std::move(provinces));
}

// The sample texts of the recognition tests, repeated to kTexts (UTF-8, as the paste box holds them).
std::vector<std::string> Texts() {
    const auto samples = ReadTsv(fs::path(QLK_SOURCE_DATA_DIR) / ".." / "tests" / "entry" / "pasted-texts.tsv");
    std::vector<std::string> texts;
    for (int i = 0; static_cast<int>(texts.size()) < kTexts; ++i) {
        std::string text = samples[static_cast<std::size_t>(i) % samples.size()][0];
        for (std::size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\r\n");
        texts.push_back(std::move(text));
    }
    return texts;
}

void BM_RecognitionToBareScanRatio(benchmark::State& state) {
    const qlk::entry::RegionTables tables = LoadTables();
    std::ifstream navIn(fs::path(QLK_SOURCE_DATA_DIR) / "nav.dc", std::ios::binary);
    const qlk::entry::Recognizer recognizer(tables, std::string(std::istreambuf_iterator<char>(navIn), {}));
    const std::vector<std::string> texts = Texts();
    auto bareScan = [&] {
        std::size_t seen = 0;
        for (const std::string& text : texts) {
            const std::string gbk = qlk::gbk::FromUtf8(text);
            for (char c : gbk) seen += c >= '0' && c <= '9';
        }
        return seen;
    };
    auto recognise = [&] {
        for (const std::string& text : texts) {
            const std::string gbk = qlk::gbk::FromUtf8(text);
            qlk::entry::RecipientFields fields;
            qlk::entry::RecognitionState recognition;
            recognizer.Recognize(gbk, gbk, fields, recognition);
            benchmark::DoNotOptimize(qlk::entry::CheckRegion(tables, fields));
            benchmark::DoNotOptimize(fields);
        }
    };
    benchratio::MeasureRatio(state, bareScan, recognise);
    const double recognitionMs = state.counters["layer_ms"];
    state.counters.erase("layer_ms");
    state.counters["recognition_ms"] = recognitionMs;
    state.counters["texts_per_second"] = kTexts / (recognitionMs / 1000);
}
// The bare pass takes a few milliseconds, so a single slow round (a cold start, another
// process) moves a ratio over it: the median of the rounds decides.
BENCHMARK(BM_RecognitionToBareScanRatio)->Unit(benchmark::kMillisecond)->Iterations(7);

// A title over every column, the headers, and `orders` orders of two lines each.
qlktest::XlsxWorkbook TitledOrders(int orders, bool merged) {
    auto text = [](const std::string& cell, const std::string& value) {
        return "<c r=\"" + cell + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
    };
    std::string rows = "<row r=\"1\">" + text("A1", "店铺订单导出 2024年全年") + "</row><row r=\"2\">";
    const char* const headers[] = {"订单号", "收件人", "电话", "地址", "品名", "数量"};
    for (int c = 0; c < 6; ++c) rows += text(std::string(1, static_cast<char>('A' + c)) + "2", headers[c]);
    rows += "</row>";
    std::string merges = merged ? "<mergeCell ref=\"A1:XFD1\"/>" : "";
    for (int order = 0; order < orders; ++order) {
        const std::string first = std::to_string(3 + 2 * order), second = std::to_string(4 + 2 * order);
        rows += "<row r=\"" + first + "\">" + text("A" + first, "T" + std::to_string(100000 + order)) +
                text("B" + first, "张三") + text("C" + first, "13800138000") +
                text("D" + first, "浙江省杭州市西湖区文三路100号") + text("E" + first, "雨伞") +
                text("F" + first, "1") + "</row><row r=\"" + second + "\">" + text("E" + second, "水杯") +
                text("F" + second, "2") + "</row>";
        if (merged)
            for (const char* column : {"A", "B", "C", "D"})
                merges += "<mergeCell ref=\"" + std::string(column) + first + ":" + column + second + "\"/>";
    }
    qlktest::XlsxWorkbook book;
    book.sheets = {rows};
    book.merges = {merges};
    return book;
}

void BM_ColumnsOfAFullRowTitleSheetRatio(benchmark::State& state) {
    constexpr int kOrders = 20000;
    const fs::path plain = fs::temp_directory_path() / ("qlk-bench-plain-" + std::to_string(::getpid()) + ".xlsx");
    const fs::path titled = fs::temp_directory_path() / ("qlk-bench-titled-" + std::to_string(::getpid()) + ".xlsx");
    TitledOrders(kOrders, false).Write(plain);
    TitledOrders(kOrders, true).Write(titled);
    double recognitionMs = 0;
    auto recognise = [&](const fs::path& path) {
        const qlk::sheet::Sheet sheet = qlk::sheet::OpenSheet(path.string());
        const auto start = std::chrono::steady_clock::now();
        std::string platform = "OTHERS";
        const int row = qlk::exchange::FindHeaderRow(sheet);
        const qlk::exchange::ColumnMapping mapping = qlk::exchange::RecognizeColumns(sheet, row, platform);
        recognitionMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (row != 2 || mapping.columns.size() != 6 || mapping.columns[0] != "订单号")
            state.SkipWithError("the headers were not found in row 2");
    };
    benchratio::MeasureRatio(
        state, [&] { recognise(plain); }, [&] { recognise(titled); });
    state.counters["recognition_ms"] = recognitionMs;
    fs::remove(plain);
    fs::remove(titled);
}
BENCHMARK(BM_ColumnsOfAFullRowTitleSheetRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
