/*
 * Turns doubts about how a text file's lines were read into Chinese yes/no questions and settles
 * them before anything is stored. SettleSheetDoubts drives the work: it counts the orders of the
 * reading as it stands, asks about a quoted cell over lines, and goes on to lone line breaks only
 * if that question did not stop the import. The other functions just compose text and ask nothing
 * themselves. No state is kept between calls.
 */
#include "exchange/domain/CellsOverLines.h"

#include <algorithm>

#include "exchange/domain/ColumnRecognition.h"
#include "exchange/domain/FixedFormat.h"
#include "exchange/domain/RowImporter.h"
#include "platform/sheet/SheetReader.h"
#include "platform/text/SysUtils.h"

namespace qlk::exchange {

std::string CellsOverLinesQuestion(const qlk::sheet::Sheet& sheet, int headerRow,
                                   const std::vector<std::string>& headers, int ordersRead) {
    const auto& first = sheet.FirstCellOverLines();
    if (!first) return {};
    // A cell of the header row itself is no header to name it by.
    return CellsOverLinesQuestion(*first, sheet.CellsOverLines(),
                                  first->cell.row > headerRow ? headers : std::vector<std::string>{}, ordersRead);
}

std::string CellsOverLinesQuestion(const qlk::sheet::Sheet::CellOverLines& first, std::size_t count,
                                   const std::vector<std::string>& headers, int ordersRead) {
    // A column by its header.
    const auto named = [&](int number, const std::string& suffix) {
        // Column numbers start at 1. A number of 0 would wrap to a huge index, fail the size test
        // and read as 第0列 rather than index out of range.
        const auto column = static_cast<std::size_t>(number - 1);
        std::string header = column < headers.size() ? headers[column] : std::string();
        // A header that itself has line breaks is shown by its first line; without a break the
        // whole text stays.
        header = Trim(header.substr(0, header.find_first_of("\r\n")));
        // The suffix joins only the quoted header, since the number form already ends in 列: with
        // suffix 列, column 3 reads “地址”列 or, without a header, 第3列.
        return header.empty() ? "第" + std::to_string(number) + "列" : "“" + header + "”" + suffix;
    };
    const std::string where = named(first.cell.column, "列");
    const std::string at = "第" + std::to_string(first.firstLine) + "行" + where + "的双引号";
    const std::string late = "第" + std::to_string(first.lastLine) + "行";
    // Which lines went into the cell, or which line may hold its end.
    const std::string taken = first.closedEarly ? at + "在这一行末尾就结束了，" + late + "的双引号可能才是它的结尾"
                              : first.lastLine > first.firstLine + 1
                                  ? at + "到" + late + "才结束，第" + std::to_string(first.firstLine + 1) + "行到" +
                                        late + "开头都读成了这一个单元格的文字"
                                  : at + "到" + late + "才结束，" + late + "开头读成了这一个单元格的文字";
    // How many such cells, and the first order that would go into this one (closed early where no
    // quote closed it: the one it may cut), by its number where a header names that column, else
    // by the identifier its data shows (a number or a phone).
    std::vector<std::string> notes;
    if (count > 1) notes.push_back("共" + std::to_string(count) + "处");
    if (!first.takenKey.empty()) {
        std::string key = first.takenKey;
        int keyColumn = first.takenKeyColumn;
        std::string platform;
        // The local platform takes the "JD" a price header may set, so composing a question
        // changes nothing for the caller.
        const std::vector<std::string> columns = RecognizeColumns(headers, platform).columns;
        const auto number = std::find(columns.begin(), columns.end(), "订单号");
        if (const auto column = static_cast<std::size_t>(number - columns.begin());
            column < first.takenCells.size() && !first.takenCells[column].empty()) {
            key = first.takenCells[column];
            keyColumn = static_cast<int>(column) + 1;
        }
        // The empty suffix lets the header stand for the value's name, as in 其中有“订单号”为123的订单.
        notes.push_back("其中有" + named(keyColumn, "") + "为" + key + "的订单");
    }
    // At most two notes exist, the count and the order, so joining the first two loses nothing.
    const std::string noted = notes.empty()      ? std::string()
                              : notes.size() > 1 ? "（" + notes[0] + "；" + notes[1] + "）"
                                                 : "（" + notes[0] + "）";
    // Added as long long and held at 0 or more: 10 orders read and 3 more by lines give 13.
    // SettleSheetDoubts computes the same figure for the question's other count, so the two must
    // change together.
    const long long other = std::max<long long>(0, static_cast<long long>(ordersRead) + first.moreRowsByLines);
    return taken + noted + "。共读出" + std::to_string(ordersRead) + "条订单；若双引号是多输入的，应为" +
           std::to_string(other) + "条。是否继续导入？\n\n是：按读出的内容导入；否：不导入任何订单。";
}

std::string LoneBreaksQuestion(const LoneBreaksAsked& asked) {
    if (asked.breaks == 0) return {};
    const std::string apart = std::to_string(asked.apart), joined = std::to_string(asked.joined);
    return "第" + std::to_string(asked.line) + "行末尾的换行" +
           (asked.breaks > 1 ? "（共" + std::to_string(asked.breaks) + "处）" : "") +
           "后面像是另一条订单，但与前面连起来也正好是一条完整的订单（一格内容分成了几行）。在这些换行处分开共读出" +
           apart + "条订单；连起来读为" + joined + "条。是否在这些换行处分开？\n\n是：分开，按" + apart +
           "条订单导入；否：连起来，按" + joined + "条订单导入。";
}

bool SettleSheetDoubts(const qlk::sheet::Sheet& sheet, const qlk::sheet::Sheet* joined, int headerRow,
                       const std::vector<std::string>& headers, int columns, const AskReading& ask, bool& takeJoined) {
    // Set before any return, so the caller never sees an old value when the import is stopped.
    takeJoined = false;
    const int rows = RowsToImport(sheet, headerRow + 1, columns);
    if (const auto& first = sheet.FirstCellOverLines()) {
        const ReadingQuestion question{CellsOverLinesQuestion(sheet, headerRow, headers, rows), true, rows,
                                       std::max<long long>(0, rows + first->moreRowsByLines)};
        // An empty answer and false both differ from true, so cancelling stops the import just as
        // 否 does.
        if (ask(question) != true) return false;
    }
    // Without a joined reading there is no alternative to offer, so the breaks are left as read
    // and no question is asked.
    if (const qlk::sheet::LoneBreakDoubts& breaks = sheet.LoneBreaks(); breaks.Any() && joined) {
        const long long other = RowsToImport(*joined, headerRow + 1, columns);
        const ReadingQuestion question{LoneBreaksQuestion({breaks.firstLine, breaks.breaks.size(), rows, other}), false,
                                       rows, other};
        // Unlike above, 否 is a real choice here and takes the joined reading; only an empty answer
        // stops the import.
        const std::optional<bool> apart = ask(question);
        if (!apart) return false;
        takeJoined = !*apart;
    }
    return true;
}

}  // namespace qlk::exchange
