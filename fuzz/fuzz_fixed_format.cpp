// The fixed-format order file: its lines made into order rows, the same whether the text comes
// whole or in pieces of a few bytes.
#include <cstdlib>

#include "exchange/domain/FixedFormat.h"
#include "fuzz/FuzzInput.h"
#include "platform/text/TextFile.h"

namespace {

// The rows' columns, and the line a field passed its bound on.
std::vector<std::vector<std::pair<std::string, std::string>>> Rows(qlk::sheet::TextSource& text, int& longLine) {
    qlk::exchange::FixedFormatReader reader(text, "orders.txt");
    std::vector<std::vector<std::pair<std::string, std::string>>> rows;
    for (qlk::exchange::ImportRow row; reader.Next(row);) {
        auto& columns = rows.emplace_back();
        for (const auto& [name, value] : row.Columns()) columns.emplace_back(name, row.Text(name));
    }
    longLine = reader.LongFieldLine();
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = qlk::text::TextFileToUtf8(qlk::fuzz::Bytes(data, size));
    qlk::sheet::WholeText whole(text);
    int wholeLong = 0;
    const auto expected = Rows(whole, wholeLong);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
        qlk::sheet::WholeText pieces(text, piece);
        int longLine = 0;
        if (Rows(pieces, longLine) != expected || longLine != wholeLong) std::abort();
    }
    return 0;
}
