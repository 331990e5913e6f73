#pragma once
// A workbook file of any kind through the reader that opens it by its content.
#include <cstdlib>
#include <utility>

#include "fuzz/FuzzInput.h"

namespace qlk::fuzz {

inline bool Covers(const qlk::sheet::Sheet::MergedRange& range, int row, int column) {
    return range.first.row <= row && row <= range.last.row && range.first.column <= column &&
           column <= range.last.column;
}

// The range over a cell as a walk over every range finds it: of those that cover it, one that
// begins first.
inline const qlk::sheet::Sheet::MergedRange* WalkedMergeOf(const qlk::sheet::Sheet& sheet, int row, int column) {
    const qlk::sheet::Sheet::MergedRange* found = nullptr;
    for (const qlk::sheet::Sheet::MergedRange& range : sheet.MergedRanges())
        if (Covers(range, row, column) && (!found || std::pair(range.first.row, range.first.column) <
                                                         std::pair(found->first.row, found->first.column)))
            found = &range;
    return found;
}

// Whether the index's range over the cell is one the walk could have found: ranges that begin at
// the same cell are alike to the reader's promise, whichever of them it gives.
inline bool IndexAgreesWithWalk(const qlk::sheet::Sheet& sheet, int row, int column) {
    const qlk::sheet::Sheet::MergedRange* indexed = sheet.MergeOf(row, column);
    const qlk::sheet::Sheet::MergedRange* walked = WalkedMergeOf(sheet, row, column);
    if (!indexed || !walked) return indexed == walked;
    return Covers(*indexed, row, column) && indexed->first == walked->first;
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
                    if (!IndexAgreesWithWalk(sheet, row, column)) std::abort();
    } catch (const qlk::sheet::SheetError&) {
    }
}

}  // namespace qlk::fuzz
