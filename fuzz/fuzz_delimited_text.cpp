// Delimited text: records and quoted fields, the text's decoding, and the sheet made of it. The
// text read in pieces of a few bytes gives the records and names the cells over lines it does whole.
#include <cstdlib>
#include <optional>

#include "fuzz/FuzzInput.h"
#include "platform/sheet/DelimitedText.h"
#include "platform/text/Gbk.h"
#include "platform/text/TextFile.h"

namespace {

// What the reader gives: the records and the cells over lines it names, or nothing when a field
// passed its bound.
struct Reading {
    std::vector<qlk::sheet::DelimitedRecord> records;
    std::optional<qlk::sheet::DelimitedReader::CellOverLines> first;
    std::size_t cellsOverLines = 0;
    bool operator==(const Reading& other) const {
        const auto place = [](const auto& cell) {
            return cell ? std::vector<std::size_t>{cell->record, cell->field, cell->firstLine, cell->lastLine}
                        : std::vector<std::size_t>{};
        };
        return records == other.records && place(first) == place(other.first) && cellsOverLines == other.cellsOverLines;
    }
};

std::optional<Reading> Read(qlk::sheet::TextSource& text, const qlk::sheet::DelimitedReader::Options& options) {
    Reading reading;
    try {
        qlk::sheet::DelimitedReader reader(text, options);
        for (qlk::sheet::DelimitedRecord fields; reader.Next(fields);) reading.records.push_back(fields);
        reading.first = reader.FirstCellOverLines();
        reading.cellsOverLines = reader.CellsOverLines();
    } catch (const qlk::sheet::SheetError&) {
        return std::nullopt;
    }
    // A named cell is one of a record read.
    if (reading.first && (reading.first->record >= reading.records.size() || reading.cellsOverLines == 0)) std::abort();
    return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = qlk::fuzz::Bytes(data, size);
    const std::string utf8 = qlk::text::TextFileToUtf8(bytes);
    // Whatever the bytes, the text the program goes on with is UTF-8.
    if (!qlk::gbk::IsValidUtf8(utf8)) std::abort();
    const bool quoted = size < 2 || data[1] != '!';
    const qlk::sheet::DelimitedReader::Options options{.delimiter = size > 0 && data[0] == '\t' ? '\t' : ',',
                                                       .quoted = quoted,
                                                       .fullWidthComma = size > 2 && data[2] == '!',
                                                       .maxFields = 64,
                                                       .maxFieldBytes = 4096,
                                                       .crLfEndsLines = !quoted && size > 3 && data[3] == '!'};
    qlk::sheet::WholeText whole(utf8);
    const auto expected = Read(whole, options);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
        qlk::sheet::WholeText pieces(utf8, piece);
        if (Read(pieces, options) != expected) std::abort();
    }
    try {
        qlk::sheet::WholeText text(utf8);
        (void)qlk::sheet::DelimitedSheet(text, qlk::fuzz::SmallLimits());
    } catch (const qlk::sheet::SheetError&) {
    }
    return 0;
}
