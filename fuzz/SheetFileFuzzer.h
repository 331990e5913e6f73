#pragma once
// A workbook file of any kind through the reader that opens it by its content.
#include <cstdlib>
#include <utility>

#include "fuzz/FuzzInput.h"

namespace qlk::fuzz {

// The range over a cell as a walk over every range finds it: of those that cover it, the one
// that begins first.
inline const qlk::sheet::Sheet::MergedRange* WalkedMergeOf(const qlk::sheet::Sheet& sheet, int row, int column) {
    const qlk::sheet::Sheet::MergedRange* found = nullptr;
    for (const qlk::sheet::Sheet::MergedRange& range : sheet.MergedRanges())
        if (range.first.row <= row && row <= range.last.row && range.first.column <= column &&
            column <= range.last.column &&
            (!found ||
             std::pair(range.first.row, range.first.column) < std::pair(found->first.row, found->first.column)))
            found = &range;
    return found;
}

inline void ReadSheetFile(const std::uint8_t* data, std::size_t size, const std::string& suffix) {
    static const bool readerSet = (qlk::sheet::SetXlsReaderProgram(QLK_XLS_READER_PROGRAM), true);
    (void)readerSet;
    try {
        const qlk::sheet::Sheet sheet = qlk::sheet::OpenSheet(InputFile(Bytes(data, size), suffix), SmallLimits());
        for (int row = 1; row <= sheet.RowCount() && row <= 64; ++row)
            for (int column = 1; column <= sheet.ColumnCount(row) && column <= 64; ++column)
                (void)sheet.Cell(row, column);
        // The merged ranges' index finds what the walk finds.
        if (sheet.MergedRanges().size() <= 256)
            for (int row = 0; row <= sheet.RowCount() + 1 && row <= 64; ++row)
                for (int column = 0; column <= 64; ++column)
                    if (sheet.MergeOf(row, column) != WalkedMergeOf(sheet, row, column)) std::abort();
    } catch (const qlk::sheet::SheetError&) {
    }
}

}  // namespace qlk::fuzz
