// The memory the CSV road takes to read (and refuse) a text file near the size cap: one line of
// one 200 MB field, and 200 MB of GBK rows, each against the bare read of the same file's bytes,
// in the same run. The peaks are the process's resident high-water marks above where each read
// started. Target: the field is refused within the file's size plus the field bound (16 MB); the
// rows within the file's size plus the bound of what the cells hold (160 MB). Before, the file,
// its UTF-8 copy and the field were held at once: 3x the file and more.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PeakMemory.h"
#include "exchange/domain/CsvSource.h"
#include "exchange/domain/ImportText.h"
#include "platform/os/System.h"
#include "platform/text/Gbk.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kFileBytes = 200ull << 20;

fs::path WriteFile(const std::string& name, const std::string& head, const std::string& line) {
    const fs::path path = fs::temp_directory_path() / ("qlk-bench-" + std::to_string(getpid()) + "-" + name);
    std::ofstream out(path, std::ios::binary);
    out << head;
    for (std::uint64_t written = head.size(); written < kFileBytes; written += line.size()) out << line;
    return path;
}

void Measure(benchmark::State& state, const fs::path& path) {
    qlk::os::KeepFreedMemory();
    qlkbench::ReportPeaks(
        state, static_cast<double>(kFileBytes >> 20),
        [&] {
            bool tooLarge = false;
            benchmark::DoNotOptimize(qlk::exchange::ReadTextFileBytes(path.string(), 256ull << 20, tooLarge));
        },
        [&] {
            try {
                benchmark::DoNotOptimize(qlk::exchange::ReadCsvSource(path.string()));
                state.SkipWithError("the file was read whole");
            } catch (const qlk::sheet::SheetError& e) {
                state.SetLabel(e.what());
            }
        });
    fs::remove(path);
}

void BM_CsvOneLongFieldPeakRatio(benchmark::State& state) {
    Measure(state, WriteFile("field.csv", "订单号,备注\r\n1,", std::string(1 << 20, 'x')));
}
BENCHMARK(BM_CsvOneLongFieldPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CsvGbkRowsPeakRatio(benchmark::State& state) {
    const std::string line =
        qlk::gbk::FromUtf8("1234567890,张三,13800138000,浙江省杭州市西湖区文三路100号,连衣裙,红色,1\r\n");
    Measure(state, WriteFile("gbk.csv", qlk::gbk::FromUtf8("订单号,姓名,手机,地址,品名,规格,数量\r\n"), line));
}
BENCHMARK(BM_CsvGbkRowsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
