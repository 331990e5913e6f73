// Recognition of pasted recipient texts: the sample texts repeated to 20,000, recognised and
// region-checked with the region tables and surname list loaded, against a bare pass that only
// converts the same texts to GBK and scans each once, in the same run. Targets: 20,000 texts per
// second or better; within 30x of the bare pass.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "MeasureRatio.h"
#include "entry/domain/Recognition.h"
#include "platform/text/Gbk.h"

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

}  // namespace

BENCHMARK_MAIN();
