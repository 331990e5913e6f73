#pragma once
// The exports of the order list and the history list: which rows an export takes, its columns,
// and the bytes of its HTML table, CSV text or workbook rows.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet/SheetWriter.h"

class TDataSet;

namespace qlk::exchange {

// Orders that the download brings from Pinduoduo, Taobao and Tmall; the platforms export them.
bool IsMarketplaceChannel(std::string_view channel);

enum class RowTest {
    Ticked,       // gid 1
    TickedLocal,  // gid 1 and not a marketplace order
    All,          // every row (history lists)
    NotTaobao,    // channel neither TB nor TM (history lists)
};
bool PassesRowTest(TDataSet& row, RowTest test);

struct ExportColumn {
    const char* heading;
    int width;  // pixels of the HTML header cell
    qlk::sheet::CellKind kind;
    const char* field;        // column of the order row, or of the account row for a sender column
    bool fromSender = false;  // read from the shop's account row
};

const std::vector<ExportColumn>& SimplifiedColumns();
const std::vector<ExportColumn>& CustomisedColumns();
const std::vector<ExportColumn>& WaybillNumberColumns();  // 单号导出
const std::vector<ExportColumn>& NonTaobaoColumns();      // 淘外订单导出

using ExportRows = std::vector<std::vector<std::string>>;

// Walks `orders` from its first row to its end: each row that passes `test` gives the columns'
// texts (sender columns from the current row of `sender`). Leaves `orders` at its end.
ExportRows CollectRows(TDataSet& orders, RowTest test, const std::vector<ExportColumn>& columns,
                       TDataSet* sender = nullptr);

// A whole HTML table file: one header row of the columns (and `secondHeader` below it when
// given), the rows as cells of the columns' kinds.
std::string HtmlExport(qlk::sheet::HtmlPreamble preamble, const std::vector<ExportColumn>& columns,
                       const ExportRows& rows, const std::vector<qlk::sheet::HeaderCell>& secondHeader = {});

// bookl.csv: GBK, CR LF, the headings, then per row the fields with an apostrophe before the
// order and waybill numbers, the others made FormulaSafe.
std::string CustomisedCsv(const ExportRows& rows);

// One line of a marketplace's bulk-shipping file.
struct ShippingLine {
    std::string orderNo;
    std::string courier;  // in the marketplace's naming
    std::string waybill;
};

// Walks `orders` from its first row to its end. An order of several lines (ordercount above 1)
// gives a line per row with the head's courier and waybill number; it ends early where the list
// does.
std::vector<ShippingLine> CollectShippingLines(TDataSet& orders, RowTest test,
                                               std::string (*courierName)(std::string_view));

ExportRows ShippingRows(const std::vector<ShippingLine>& lines);
// The Kuaishou file's columns and its second header row.
const std::vector<ExportColumn>& KuaishouColumns();
const std::vector<qlk::sheet::HeaderCell>& KuaishouSecondHeader();
// piliangfahuo.csv: GBK, CR LF.
std::string DouyinCsv(const std::vector<ShippingLine>& lines);

// A workbook layout of the program folder (header rows, widths, text columns); nothing when the
// file is missing or unreadable.
std::optional<qlk::sheet::WorkbookLayout> ReadSheetLayout(const std::string& path);

}  // namespace qlk::exchange
