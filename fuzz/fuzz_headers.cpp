// Header recognition of an imported file: the road its first bytes choose, the sheet row that
// holds the headers, and the columns proposed for them by the keyword rules.
#include "exchange/domain/ColumnRecognition.h"
#include "exchange/domain/ImportRoad.h"
#include "fuzz/FuzzInput.h"
#include "platform/sheet/SheetReader.h"

using namespace qlk;

namespace {

// Rows at line feeds, cells at tabs: the cells as a reader leaves them, with no reader's rules.
sheet::Sheet RowsOf(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row(1);
    for (const char c : text) {
        if (c == '\n') {
            rows.push_back(std::move(row));
            row.assign(1, {});
        } else if (c == '\t') {
            row.emplace_back();
        } else {
            row.back() += c;
        }
    }
    rows.push_back(std::move(row));
    return sheet::Sheet(std::move(rows));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    (void)exchange::BeginsWithFixedHeader(bytes.substr(0, 49));
    const sheet::Sheet sheet = RowsOf(bytes);
    const int headerRow = exchange::FindHeaderRow(sheet);
    std::string platform;
    (void)exchange::RecognizeColumns(exchange::HeaderTexts(sheet, headerRow), platform);
    return 0;
}
