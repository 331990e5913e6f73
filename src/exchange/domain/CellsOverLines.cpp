#include "exchange/domain/CellsOverLines.h"

#include "platform/sheet/SheetReader.h"
#include "platform/text/SysUtils.h"

namespace qlk::exchange {

std::string CellsOverLinesQuestion(const qlk::sheet::Sheet& sheet, int headerRow,
                                   const std::vector<std::string>& headers, int ordersRead) {
    const auto& first = sheet.FirstCellOverLines();
    if (!first) return {};
    const auto column = static_cast<std::size_t>(first->cell.column - 1);
    // A cell of the header row itself is no header to name it by.
    std::string header = first->cell.row > headerRow && column < headers.size() ? headers[column] : std::string();
    header = Trim(header.substr(0, header.find_first_of("\r\n")));
    const std::string where = header.empty() ? "第" + std::to_string(column + 1) + "列" : "“" + header + "”列";
    const std::size_t count = sheet.CellsOverLines();
    // A quote closed on the next line has no lines in between.
    const std::string between = first->lastLine > first->firstLine + 1 ? "，中间的行都读成了这一个单元格的文字" : "";
    return "第" + std::to_string(first->firstLine) + "行" + where + "的双引号到第" + std::to_string(first->lastLine) +
           "行才结束" + between + (count > 1 ? "（共" + std::to_string(count) + "处）" : "") + "。共读出" +
           std::to_string(ordersRead) + "条订单，是否继续导入？\n\n是：按读出的内容导入；否：不导入任何订单。";
}

}  // namespace qlk::exchange
