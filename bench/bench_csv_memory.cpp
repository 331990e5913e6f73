// The memory the text roads take to read (and refuse) a text file near their size caps, each
// against the bare read of the same file's bytes, in the same run: on the CSV road one line of one
// 200 MB field, 255 MB of GBK rows and 255 MB of UTF-8 rows whose one stray byte stands last (its
// encoding told by all of its bytes, read in pieces before its text), 170 MB of cells whose texts
// and number reach the texts' bound (160 MB) and the cells' room (48 MB) together, and a year of
// orders (300,000 of them, 33 MB); a 255 MB tab-separated text opened as a sheet; and a 64 MB
// fixed-format file imported into an order file. The peaks are the process's resident high-water
// marks above where each read started. Target: every peak within the texts' bound plus 64 MB,
// whatever the file's size. Before, the file was held beside its text and its cells: the rows took
// 431 MB, the tab-separated text 651 MB and the fixed-format file 333 MB; and each cell took some
// 44 bytes beside its text, so a year of orders was refused.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "SheetPeaks.h"
#include "exchange/domain/CsvSource.h"
#include "exchange/domain/FixedImport.h"
#include "platform/text/Gbk.h"
#include "support/ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

// `head`, then whole lines as long as the file stays within `bytes`, then `tail`.
fs::path WriteFile(const std::string& name, std::uint64_t bytes, const std::string& head, const std::string& line,
                   const std::string& tail = "") {
    const fs::path path = qlkbench::TempPath(name);
    qlkbench::WriteRepeated(path, head, line, bytes + 1 - line.size() - tail.size(), tail);
    return path;
}

void MeasureCsv(benchmark::State& state, const fs::path& path) {
    qlkbench::MeasureRead(state, path, [&] { benchmark::DoNotOptimize(qlk::exchange::ReadCsvSource(path.string())); });
}

const std::string kGbkLine =
    qlk::gbk::FromUtf8("1234567890,张三,13800138000,浙江省杭州市西湖区文三路100号,连衣裙,红色,1\r\n");

void BM_CsvOneLongFieldPeakRatio(benchmark::State& state) {
    MeasureCsv(state, WriteFile("field.csv", 200ull << 20, "订单号,备注\r\n1,", std::string(1 << 20, 'x')));
}
BENCHMARK(BM_CsvOneLongFieldPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CsvGbkRowsPeakRatio(benchmark::State& state) {
    MeasureCsv(state, WriteFile("gbk.csv", 255ull << 20, qlk::gbk::FromUtf8("订单号,姓名,手机,地址,品名,规格,数量\r\n"),
                                kGbkLine));
}
BENCHMARK(BM_CsvGbkRowsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CsvUtf8RowsWithAStrayBytePeakRatio(benchmark::State& state) {
    MeasureCsv(state, WriteFile("utf8.csv", 255ull << 20, "订单号,姓名,手机,地址,品名,规格,数量\r\n",
                                qlk::gbk::ToUtf8(kGbkLine), "2,Caf\xE9,1\r\n"));
}
BENCHMARK(BM_CsvUtf8RowsWithAStrayBytePeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

// Cells whose texts fill the texts' bound as their number fills the cells' room: the most both
// bounds let a file hold.
void BM_CsvCellsAndTextsAtBothBoundsPeakRatio(benchmark::State& state) {
    std::string line;
    for (int field = 0; field < 10; ++field) line += (field ? "," : "") + std::string(40, 'a' + field);
    MeasureCsv(state, WriteFile("both.csv", 170ull << 20, "订单号,备注\r\n", line + "\r\n"));
}
BENCHMARK(BM_CsvCellsAndTextsAtBothBoundsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

// A year of a shop's orders: 300,000 of them, 33 MB, read whole.
void BM_CsvYearOfOrdersPeakRatio(benchmark::State& state) {
    const std::string line = qlk::gbk::FromUtf8(
        "2024010112345678,张三丰,13800138000,浙江省杭州市西湖区文三路100号,连衣裙,红色 XL,1,128.00,请尽快发货，谢谢！\r\n");
    MeasureCsv(state, WriteFile("year.csv", 300000 * line.size(),
                                qlk::gbk::FromUtf8("订单号,收件人,手机,地址,品名,规格,数量,付款金额,备注\r\n"), line));
}
BENCHMARK(BM_CsvYearOfOrdersPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

// Rows of short cells, so that the cells' bound is reached late.
void BM_SheetOfTabSeparatedTextPeakRatio(benchmark::State& state) {
    const fs::path path = WriteFile("rows.txt", 255ull << 20, qlk::gbk::FromUtf8("订单号\t姓名\t数量\r\n"),
                                    qlk::gbk::FromUtf8("1\t张\t1\t\t\t\t\t\t\t\t\t\t\t\t\t\t2\r\n"));
    qlkbench::MeasureOpenSheet(state, path);
}
BENCHMARK(BM_SheetOfTabSeparatedTextPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FixedImportPeakRatio(benchmark::State& state) {
    qlktest::ProgramFolder folder;
    const fs::path path = WriteFile(
        "orders.txt", qlk::exchange::kFixedFormatFileLimit,
        qlk::gbk::FromUtf8("收件人,电话,地址,品名,规格,数量,备注\r\n"),
        qlk::gbk::FromUtf8("张三,13800138000,浙江省杭州市西湖区文三路100号,连衣裙,红色,1,请放门口，谢谢\r\n"));
    qlkbench::MeasureRead(state, path, [&] {
        qlk::exchange::FixedImportSettings settings;
        settings.path = path.string();
        settings.orderFile = folder.OrderDb();
        const qlk::exchange::FixedImportOutcome outcome = qlk::exchange::RunFixedImport(settings, {});
        state.counters["orders"] = outcome.rowsStored;
    });
}
BENCHMARK(BM_FixedImportPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
