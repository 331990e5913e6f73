/*
 * Decides what a sheet row stands for when its own cells do not say it: whether an order number
 * merged down over it belongs to another recipient, whether it is the totals that end the orders,
 * and whether a goods cell also carries the quantity. Columns are known only by the order column
 * that settings.mapping gives them. Nothing is remembered between calls and the sheet is only
 * read; the one change made is to the cells vector handed to SplitQuantityFromMergedGoods. Mapping
 * and cell vectors count from 0 while the sheet's rows and columns count from 1, hence the + 1 and
 * - 1 wherever the two meet.
 */
#include "exchange/domain/SheetRowShapes.h"

#include <algorithm>
#include <cctype>

#include "exchange/domain/RowImporter.h"
#include "platform/sheet/SheetReader.h"
#include "platform/text/SysUtils.h"

namespace qlk::exchange {

namespace {

bool IsOneOf(const std::string& column, std::initializer_list<std::string_view> columns) {
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

bool IsPhone(const std::string& column) { return IsOneOf(column, {"电话", "手机", "固话"}); }
// The phone columns count as the recipient's too, so a phone alone can tell two recipients apart
// in OtherRecipient.
bool IsRecipient(const std::string& column) { return IsPhone(column) || IsOneOf(column, {"姓名", "地址", "详细地址"}); }
// A column that only an order, or a line of one, fills.
bool IsOrdersOwn(const std::string& column) {
    return IsRecipient(column) || IsOneOf(column, {"品名", "规格", "商家编码"});
}

// Columns past the end of the mapping read as unmapped. The empty string is static because a
// reference to it is returned.
const std::string& ColumnOf(const RowImportSettings& settings, std::size_t column) {
    static const std::string none;
    return column < settings.mapping.size() ? settings.mapping[column] : none;
}

// A recipient's value as two lines of one order would give it: a phone by its digits, an address
// without its blanks.
std::string Compared(const std::string& column, std::string_view value) {
    std::string kept;
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        // Every byte of a phone that is not a digit goes, so "010-1234 5678" and "01012345678"
        // compare equal. A phone cell without digits becomes empty, which OtherRecipient takes as
        // not given.
        if (IsPhone(column) ? !std::isdigit(static_cast<unsigned char>(c)) : c == ' ' || c == '\t') continue;
        // The full-width blank.
        if (!IsPhone(column) && value.substr(at).starts_with("\u3000")) {
            // U+3000 takes three bytes in UTF-8: two are passed here and the third by the loop's
            // own step.
            at += 2;
            continue;
        }
        kept += c;
    }
    return kept;
}

// "合计：5单", "总计", "共12笔", "Total": what a row of sums is labelled with.
bool IsTotalsLabel(std::string_view text) {
    static constexpr std::string_view kWords[] = {"合计", "总计", "共计", "小计", "汇总", "总数",
                                                  "合計", "總計", "共計", "小計", "彙總", "總數"};
    for (const std::string_view word : kWords)
        if (text.starts_with(word)) return true;
    // The length test has to come first, as begin() + 5 would run past a shorter text. The other
    // side is lower case already, so only the cell's letters are folded.
    if (text.size() >= 5 && std::equal(text.begin(), text.begin() + 5, "total",
                                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
        return true;
    if (!text.starts_with("共")) return false;
    std::string_view rest = text.substr(std::string_view("共").size());
    const std::size_t digits = rest.find_first_not_of("0123456789 ");
    // "共12笔" leaves "12笔" here and digits is 2, so the unit is looked for in "笔". With 0 no number
    // follows 共, as in "共享"; with npos nothing follows the number, as in "共12". Neither is a
    // label.
    if (digits == 0 || digits == std::string_view::npos) return false;
    rest.remove_prefix(digits);
    static constexpr std::string_view kUnits[] = {"单", "單", "笔", "筆", "件", "个", "個", "条", "條"};
    return std::any_of(std::begin(kUnits), std::end(kUnits),
                       [&](std::string_view unit) { return rest.starts_with(unit); });
}

// A sum or a count: digits with a sign, a point, thousands' commas, a currency sign or a unit.
bool IsAmount(std::string_view text) {
    // Each sign is tried once, in this order, and then each unit: "¥-120.50元" loses "¥", "-" and
    // "元" and leaves "120.50".
    for (const std::string_view sign : {"¥", "￥", "$", "+", "-"})
        if (text.starts_with(sign)) text.remove_prefix(sign.size());
    for (const std::string_view unit : {"元", "件", "单", "單", "个", "個", "笔", "筆", "条", "條"})
        if (text.ends_with(unit)) text.remove_suffix(unit.size());
    // A digit is asked for as well, so that a lone "-" or "." does not pass for an amount.
    return text.find_first_of("0123456789") != std::string_view::npos &&
           text.find_first_not_of("0123456789.,") == std::string_view::npos;
}

}  // namespace

bool OtherRecipient(const qlk::sheet::Sheet& source, int firstRow, const std::vector<std::string_view>& own,
                    const RowImportSettings& settings) {
    for (std::size_t c = 0; c < own.size(); ++c) {
        const std::string& column = ColumnOf(settings, c);
        if (!IsRecipient(column)) continue;
        const std::string mine = Compared(column, Trim(own[c]));
        const std::string theirs = Compared(column, Trim(source.Cell(firstRow, static_cast<int>(c) + 1)));
        // A value missing on either side proves nothing; the first column that both rows fill
        // differently decides. The same name with another phone is therefore another recipient.
        if (!mine.empty() && !theirs.empty() && mine != theirs) return true;
    }
    return false;
}

std::vector<int> RowsOfOtherRecipients(const qlk::sheet::Sheet& source, int firstRow, int lastRow,
                                       const RowImportSettings& settings) {
    std::vector<int> rows;
    std::vector<std::string_view> own;
    // Ranges come by column, then by first row: each row of a column is looked at once, however the
    // ranges overlap.
    int column = 0, nextRow = 0;
    for (const qlk::sheet::Sheet::MergedRange& range : source.MergedRanges()) {
        const auto c = static_cast<std::size_t>(range.first.column - 1);
        if (range.first.column > settings.columnCount || ColumnOf(settings, c) != "订单号") continue;
        if (range.first.column != column) {
            column = range.first.column;
            nextRow = 0;
        }
        // The range's first line holds the number itself, so the covered lines start one below.
        // With ranges over rows 2 to 5 and 4 to 8 of one column, the first looks at 3 to 5 and
        // sets nextRow to 6, where the second then starts instead of at 5.
        const int first = std::max({range.first.row + 1, firstRow, nextRow});
        const int last = std::min(range.last.row, lastRow);
        nextRow = std::max(nextRow, last + 1);
        for (int row = first; row <= last; ++row) {
            // Compared by address, so `range` must stay a reference into the sheet's own list; a
            // copy would never match.
            if (source.MergeOf(row, column) != &range) continue;
            source.RowCells(row, settings.columnCount, own);
            // A covered cell may still hold text of its own; such a row is not judged here.
            if (Trim(own[c]).empty() && OtherRecipient(source, range.first.row, own, settings)) rows.push_back(row);
        }
    }
    // With two columns mapped to the order number, rows come out column by column and may come
    // twice. unique drops only neighbours, so the sort must go first.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::vector<std::string> OrdersWithReplacedBytes(const qlk::sheet::Sheet& source, int firstRow, int lastRow,
                                                 const RowImportSettings& settings, std::size_t atMost) {
    std::vector<std::string> orders;
    std::vector<std::string_view> cells;
    for (int row = firstRow; row <= lastRow && orders.size() < atMost; ++row) {
        source.RowCells(row, settings.columnCount, cells);
        if (std::none_of(cells.begin(), cells.end(),
                         [](std::string_view cell) { return cell.find("\uFFFD") != std::string_view::npos; }))
            continue;
        std::string number, recipient;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // Where two columns are mapped to the same order column, the first that is filled
            // gives the value.
            if (ColumnOf(settings, c) == "订单号" && number.empty()) number = Trim(cells[c]);
            if (ColumnOf(settings, c) == "姓名" && recipient.empty()) recipient = Trim(cells[c]);
        }
        orders.push_back(!number.empty() ? number : !recipient.empty() ? recipient : "第" + std::to_string(row) + "行");
    }
    return orders;
}

std::string OtherRecipientsText(const std::vector<int>& rows) {
    if (rows.empty()) return {};
    std::string named;
    // At most five rows are named, and the total follows when there are more: rows 3 to 9 give
    // "第3、4、5、6、7行等共7行".
    for (std::size_t i = 0; i < rows.size() && i < 5; ++i) named += (i ? "、" : "") + std::to_string(rows[i]);
    if (rows.size() == 1)
        return "第" + named + "行与上面的行合并了订单号单元格，但收件人不同，已作为另一个订单导入，请核对它的订单号。";
    return "第" + named + "行" + (rows.size() > 5 ? "等共" + std::to_string(rows.size()) + "行" : std::string()) +
           "与上面的行合并了订单号单元格，但收件人不同，已各作为另一个订单导入，请核对它们的订单号。";
}

bool EndsTheOrders(const qlk::sheet::Sheet& source, int row, const std::vector<std::string>& cells,
                   const RowImportSettings& settings) {
    bool labelled = false;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (cells[c].empty()) continue;
        // The label is tested before the column, so "合计" may stand even under the recipient or the
        // goods. Any other filled cell there, or one elsewhere that is no amount, makes this an
        // ordinary row.
        if (IsTotalsLabel(cells[c]))
            labelled = true;
        else if (IsOrdersOwn(ColumnOf(settings, c)) || !IsAmount(cells[c]))
            return false;
    }
    // Numbers alone are not enough: without a label the row stays an import row.
    if (!labelled) return false;
    // The totals' own lines (who made the list, when) are few: more rows before an empty one are
    // the file's, not the totals'.
    constexpr int kLinesAfterTotals = 20;
    std::vector<std::string_view> after;
    // Up to 20 filled lines may follow the totals, so the loop looks one further, at row + 21, for
    // the empty row that must close them.
    for (int next = row + 1; next <= row + kLinesAfterTotals + 1; ++next) {
        source.RowCells(next, settings.columnCount, after);
        bool any = false;
        for (std::size_t c = 0; c < after.size(); ++c) {
            if (Trim(after[c]).empty()) continue;
            // Recipient or goods below mean that orders go on, so the label was a subtotal within
            // them and must not end the import.
            if (IsOrdersOwn(ColumnOf(settings, c))) return false;
            any = true;
        }
        if (!any) return true;
    }
    return false;
}

void SplitQuantityFromMergedGoods(const qlk::sheet::Sheet& source, int row, std::vector<std::string>& cells,
                                  const RowImportSettings& settings) {
    const auto goods = std::find(settings.mapping.begin(), settings.mapping.end(), "品名");
    const auto quantity = std::find(settings.mapping.begin(), settings.mapping.end(), "数量");
    if (goods == settings.mapping.end() || quantity == settings.mapping.end()) return;
    const auto g = static_cast<std::size_t>(goods - settings.mapping.begin());
    const auto q = static_cast<std::size_t>(quantity - settings.mapping.begin());
    // The quantity column must lie to the right of the goods, since a merge keeps its value in its
    // first cell. A quantity already given is never overwritten.
    if (g >= cells.size() || q >= cells.size() || q < g || cells[g].empty() || !cells[q].empty()) return;
    const qlk::sheet::Sheet::MergedRange* range = source.MergeOf(row, static_cast<int>(g) + 1);
    // The merge must start at this very cell and reach the quantity column; otherwise a number at
    // the end of the name is just part of the name.
    if (!range || range->first != qlk::sheet::Sheet::Position{row, static_cast<int>(g) + 1} ||
        range->last.column < static_cast<int>(q) + 1)
        return;
    const std::size_t blank = cells[g].find_last_of(" \t");
    if (blank == std::string::npos) return;
    const std::string name = Trim(cells[g].substr(0, blank)), number = cells[g].substr(blank + 1);
    // Only 1 to 9999 without a leading zero counts as a quantity: "纪念品 2" splits, while "纪念品 007"
    // and "纪念品 20240" stay whole.
    if (name.empty() || number.empty() || number.size() > 4 || number[0] == '0' || !AllDigits(number)) return;
    // Both cells are written only after every check has passed, so a row that fails one keeps its
    // cells as they were.
    cells[g] = name;
    cells[q] = number;
}

}  // namespace qlk::exchange
