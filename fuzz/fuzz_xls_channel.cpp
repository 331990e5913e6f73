// What the .xls reader program writes, as the program that started it reads it (XlsChannel.h): in
// pieces of a size the input's length picks, as the pipe may give them.
#include "fuzz/FuzzInput.h"
#include "platform/sheet/XlsChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view records = qlk::fuzz::Bytes(data, size);
    const std::size_t piece = size % 61 + 1;
    try {
        const qlk::sheet::SheetLimits limits = qlk::fuzz::SmallLimits();
        qlk::sheet::xls::ChannelReader reader(limits);
        for (std::size_t at = 0; at < records.size(); at += piece) reader.Take(records.substr(at, piece));
        const qlk::sheet::Sheet sheet = reader.Finish();
        for (int row = 1; row <= sheet.RowCount() && row <= 64; ++row)
            for (int column = 1; column <= sheet.ColumnCount(row) && column <= 64; ++column)
                (void)sheet.Cell(row, column);
    } catch (const qlk::sheet::SheetError&) {
    }
    return 0;
}
