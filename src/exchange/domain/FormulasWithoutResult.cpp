/*
 * Counts formula cells without a result below the header row in imported columns, and keeps the
 * topmost, then leftmost, for the message to the user. Two tables built once over the mapping let
 * a range's columns be counted by subtraction instead of a walk over its cells.
 */
#include "exchange/domain/FormulasWithoutResult.h"

#include <algorithm>

#include "platform/sheet/SheetReader.h"

namespace qlk::exchange {

FormulasWithoutResultInImport FormulasWithoutResult(const qlk::sheet::Sheet& sheet, int headerRow,
                                                    const std::vector<std::string>& mapping,
                                                    const std::vector<std::string>& headers) {
    using Range = qlk::sheet::Sheet::Range;
    // How many of the columns up to each (1-based) are imported, and the first imported one from
    // each on, for ranges as wide as a sheet.
    std::vector<int> mappedThrough(mapping.size() + 1, 0), nextMapped(mapping.size() + 2, 0);
    // A mapping of "a", "", "b" gives the running counts 0, 1, 1, 2.
    for (std::size_t column = 0; column < mapping.size(); ++column)
        mappedThrough[column + 1] = mappedThrough[column] + (mapping[column].empty() ? 0 : 1);
    // Filled from the right, as an unmapped column copies its right neighbour's entry: the same
    // mapping gives 1, 3, 3.
    for (std::size_t column = mapping.size(); column >= 1; --column)
        nextMapped[column] = mapping[column - 1].empty() ? nextMapped[column + 1] : static_cast<int>(column);
    auto mappedUpTo = [&](int column) {
        return mappedThrough[static_cast<std::size_t>(std::clamp<int>(column, 0, static_cast<int>(mapping.size())))];
    };
    FormulasWithoutResultInImport found;
    int foundColumn = 0;
    auto count = [&](const Range& range) {
        const int firstRow = std::max(range.first.row, headerRow + 1);
        const int columns = mappedUpTo(range.last.column) - mappedUpTo(range.first.column - 1);
        // An array range cut at the sheet's last row may end above its first row. Past this check
        // the range holds an imported column, so the nextMapped lookup finds one.
        if (firstRow > range.last.row || columns == 0) return;
        found.count += static_cast<std::int64_t>(range.last.row - firstRow + 1) * columns;
        const int column = nextMapped[static_cast<std::size_t>(range.first.column)];
        // Array ranges come after the single cells and may start higher up; row 0 means none found
        // yet.
        if (found.row == 0 || firstRow < found.row || (firstRow == found.row && column < foundColumn)) {
            found.row = firstRow;
            foundColumn = column;
            found.header = static_cast<std::size_t>(column - 1) < headers.size()
                               ? headers[static_cast<std::size_t>(column - 1)]
                               : std::string();
        }
    };
    for (const qlk::sheet::Sheet::Position& cell : sheet.FormulasWithoutResult()) count({cell, cell});
    // The cells an array formula fills past the sheet's last row are in no row the import takes.
    for (const Range& range : sheet.ArrayFormulasWithoutResult())
        count({range.first, {std::min(range.last.row, sheet.RowCount()), range.last.column}});
    return found;
}

// Needs a count above zero: otherwise it would name row 0 and an empty header.
std::string FormulasWithoutResultText(const FormulasWithoutResultInImport& formulas) {
    return "表格中有" + std::to_string(formulas.count) + "个公式单元格没有计算结果（如" + formulas.header + "列第" +
           std::to_string(formulas.row) + "行），请用表格软件打开并保存后再导入。";
}

}  // namespace qlk::exchange
