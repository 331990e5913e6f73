// The fixed-format order file: its lines made into order rows, the same whether the text comes
// whole or in pieces of a few bytes, and as many as its doubts count for either reading of its
// doubtful line breaks.
#include <cstdlib>

#include "exchange/domain/FixedFormat.h"
#include "fuzz/FuzzInput.h"
#include "platform/text/TextFile.h"

namespace {

struct Read {
    std::vector<std::vector<std::pair<std::string, std::string>>> rows;
    int longLine = 0;    // the line a field passed its bound on
    bool whole = false;  // read to the text's end
    std::size_t loneBreakLine = 0, loneBreaks = 0;
    int orders = 0, ordersJoined = 0;
    bool operator==(const Read&) const = default;
};

Read Rows(qlk::sheet::TextSource& text, bool joinDoubtful) {
    qlk::exchange::FixedFormatReader reader(text, "orders.txt");
    const qlk::exchange::FixedFormatDoubts& doubts = reader.Doubts();
    Read read{{}, 0, false, doubts.loneBreakLine, doubts.loneBreaks, doubts.orders, doubts.ordersJoined};
    if (joinDoubtful) reader.JoinDoubtfulLines();
    for (qlk::exchange::ImportRow row; reader.Next(row);) {
        auto& columns = read.rows.emplace_back();
        for (const auto& [name, value] : row.Columns()) columns.emplace_back(name, row.Text(name));
    }
    read.longLine = reader.LongFieldLine();
    read.whole = read.longLine == 0 && reader.UnreadLine() == 0;
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = qlk::text::TextFileToUtf8(qlk::fuzz::Bytes(data, size));
    for (const bool join : {false, true}) {
        qlk::sheet::WholeText whole(text);
        const Read expected = Rows(whole, join);
        // Read through, the file gives the orders its doubts count.
        const int counted = join && expected.loneBreaks > 0 ? expected.ordersJoined : expected.orders;
        if (expected.whole && static_cast<int>(expected.rows.size()) != counted) std::abort();
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}}) {
            qlk::sheet::WholeText pieces(text, piece);
            if (!(Rows(pieces, join) == expected)) std::abort();
        }
    }
    return 0;
}
