// What the .xls reader program writes, as the program that started it reads it (XlsChannel.h).
#include "fuzz/FuzzInput.h"
#include "platform/sheet/XlsChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const qlk::sheet::Sheet sheet =
            qlk::sheet::xls::ReadChannel(qlk::fuzz::Bytes(data, size), qlk::fuzz::SmallLimits());
        for (int row = 1; row <= sheet.RowCount() && row <= 64; ++row)
            for (int column = 1; column <= sheet.ColumnCount(row) && column <= 64; ++column)
                (void)sheet.Cell(row, column);
    } catch (const qlk::sheet::SheetError&) {
    }
    return 0;
}
