// The memory the .xlsx road takes, whatever the workbook's size, each against the bare read of the
// same file's bytes in the same run: 240 MB of rows (refused at the cells' bound), a styles part of
// 38 MB of cell formats for one cell, a sheet whose 8 MB comment is followed by 24 MB of tags, and
// a package that lists two million parts. The peaks are the process's resident high-water marks
// above where each read started. Target: every peak within the cells' bound (160 MB) plus 64 MB.
// Before, the rows took 413 MB (the file was held beside its cells), the styles 70 MB, the tags
// after the comment 173 MB and the list of parts 758 MB; now 173, 32, 37 MB, and the list of parts
// is refused at the cells' bound before libzip reads it.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "SheetPeaks.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// `head`, then `piece` until the part holds `bytes`, then `tail`, in a file of its own.
struct Part {
    std::string name, head, piece;
    std::uint64_t bytes = 0;
    std::string tail;
};

// A workbook whose parts are stored as they are, so the package is as large as they are; the
// parts are written to files first and packed from there, never held whole.
fs::path WriteWorkbook(const std::string& name, const std::vector<Part>& parts, int emptyParts = 0) {
    const fs::path path = qlkbench::TempPath(name);
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create " + path.string());
    std::vector<fs::path> files;
    for (const Part& part : parts) {
        files.push_back(qlkbench::TempPath(name + "-" + std::to_string(files.size())));
        qlkbench::WriteRepeated(files.back(), part.head, part.piece, part.bytes, part.tail);
        zip_source_t* source = zip_source_file(archive, files.back().c_str(), 0, -1);
        const zip_int64_t index = source ? zip_file_add(archive, part.name.c_str(), source, 0) : -1;
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0)
            throw std::runtime_error("cannot add " + part.name);
    }
    for (int i = 0; i < emptyParts; ++i) {
        zip_source_t* source = zip_source_buffer(archive, nullptr, 0, 0);
        const std::string partName = "p/" + std::to_string(i);
        if (!source || zip_file_add(archive, partName.c_str(), source, 0) < 0)
            throw std::runtime_error("cannot add " + partName);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path.string());
    for (const fs::path& file : files) fs::remove(file);
    return path;
}

// The parts every workbook has, and its one sheet.
std::vector<Part> Workbook(Part sheet, std::vector<Part> more = {}) {
    const std::string main(kMain);
    std::vector<Part> parts = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"" + main +
             "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
             "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
    };
    sheet.name = "xl/worksheets/sheet1.xml";
    sheet.head = "<?xml version=\"1.0\"?><worksheet xmlns=\"" + main + "\"><sheetData>" + sheet.head;
    sheet.tail += "</sheetData></worksheet>";
    parts.push_back(std::move(sheet));
    for (Part& part : more) parts.push_back(std::move(part));
    return parts;
}

void BM_XlsxOfRowsPeakRatio(benchmark::State& state) {
    qlkbench::MeasureOpenSheet(
        state,
        WriteWorkbook(
            "rows.xlsx",
            Workbook(
                {"", "",
                 "<row>" + qlkbench::Repeated("<c t=\"inlineStr\"><is><t>浙江省杭州市1号</t></is></c>", 10) + "</row>",
                 240ull << 20})));
}
BENCHMARK(BM_XlsxOfRowsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XlsxOfStylesPeakRatio(benchmark::State& state) {
    qlkbench::MeasureOpenSheet(
        state,
        WriteWorkbook("styles.xlsx",
                      Workbook({"", "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45296</v></c></row>"},
                               {{"xl/styles.xml",
                                 "<?xml version=\"1.0\"?><styleSheet xmlns=\"" + std::string(kMain) + "\"><cellXfs>",
                                 "<xf/>", 38ull << 20, "</cellXfs></styleSheet>"}})));
}
BENCHMARK(BM_XlsxOfStylesPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XlsxTagsAfterAHeldCommentPeakRatio(benchmark::State& state) {
    qlkbench::MeasureOpenSheet(
        state, WriteWorkbook("tokens.xlsx", Workbook({"", "<!--" + std::string(8 << 20, 'x') + "-->", "<c/>",
                                                      24ull << 20, "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"})));
}
BENCHMARK(BM_XlsxTagsAfterAHeldCommentPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XlsxOfManyPartsPeakRatio(benchmark::State& state) {
    qlkbench::MeasureOpenSheet(
        state, WriteWorkbook("parts.xlsx", Workbook({"", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"}), 2'000'000));
}
BENCHMARK(BM_XlsxOfManyPartsPeakRatio)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
