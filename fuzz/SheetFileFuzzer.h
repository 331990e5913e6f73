#pragma once
// A workbook file of any kind through the reader that opens it by its content.
#include "fuzz/FuzzInput.h"

namespace qlk::fuzz {

inline void ReadSheetFile(const std::uint8_t* data, std::size_t size, const std::string& suffix) {
    static const bool readerSet = (qlk::sheet::SetXlsReaderProgram(QLK_XLS_READER_PROGRAM), true);
    (void)readerSet;
    try {
        const qlk::sheet::Sheet sheet = qlk::sheet::OpenSheet(InputFile(Bytes(data, size), suffix), SmallLimits());
        for (int row = 1; row <= sheet.RowCount() && row <= 64; ++row)
            for (int column = 1; column <= sheet.ColumnCount(row) && column <= 64; ++column)
                (void)sheet.Cell(row, column);
    } catch (const qlk::sheet::SheetError&) {
    }
}

}  // namespace qlk::fuzz
