#pragma once
// Formula cells a workbook holds without their result, in the columns an import takes: each
// would be stored empty, so the user is told before the rows are imported.
#include <cstdint>
#include <string>
#include <vector>

namespace qlk::sheet {
class Sheet;
}

namespace qlk::exchange {

struct FormulasWithoutResultInImport {
    std::int64_t count = 0;
    // The first of them: its row of the sheet and its column's header.
    int row = 0;
    std::string header;
};

// Those below `headerRow` in the columns whose order column in `mapping` is not empty, each cell
// an array formula fills counted; `headers` names the columns, parallel to `mapping`.
FormulasWithoutResultInImport FormulasWithoutResult(const qlk::sheet::Sheet& sheet, int headerRow,
                                                    const std::vector<std::string>& mapping,
                                                    const std::vector<std::string>& headers);

// What the user is told of them.
std::string FormulasWithoutResultText(const FormulasWithoutResultInImport& formulas);

}  // namespace qlk::exchange
