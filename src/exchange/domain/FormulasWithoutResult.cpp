#include "exchange/domain/FormulasWithoutResult.h"

#include "platform/sheet/SheetReader.h"

namespace qlk::exchange {

FormulasWithoutResultInImport FormulasWithoutResult(const qlk::sheet::Sheet& sheet, int headerRow,
                                                    const std::vector<std::string>& mapping,
                                                    const std::vector<std::string>& headers) {
    FormulasWithoutResultInImport found;
    for (const qlk::sheet::Sheet::Position& cell : sheet.FormulasWithoutResult()) {
        const auto column = static_cast<std::size_t>(cell.column - 1);
        if (cell.row <= headerRow || column >= mapping.size() || mapping[column].empty()) continue;
        if (found.count++ == 0) {
            found.row = cell.row;
            found.header = column < headers.size() ? headers[column] : std::string();
        }
    }
    return found;
}

std::string FormulasWithoutResultText(const FormulasWithoutResultInImport& formulas) {
    return "表格中有" + std::to_string(formulas.count) + "个公式单元格没有计算结果（如" + formulas.header + "列第" +
           std::to_string(formulas.row) + "行），请用表格软件打开并保存后再导入。";
}

}  // namespace qlk::exchange
