/*
 * Turns order data sets into the files a user exports. A column list names the headings and the
 * fields behind them; CollectRows reads those fields into plain text rows, and HtmlExport or
 * CustomisedCsv writes the rows by position, so both steps must use the same list. Shipping
 * notices take a second path, from CollectShippingLines to ShippingRows or DouyinCsv.
 * ReadSheetLayout stands apart and reads a workbook's layout from JSON.
 */
#include "exchange/domain/OrderExport.h"

#include <json/json.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "core/domain/JsonParse.h"
#include "platform/data/DataSet.h"
#include "platform/text/Gbk.h"

namespace qlk::exchange {

namespace {

using qlk::sheet::CellKind;

std::string Text(TDataSet& row, const char* field) {
    TField* f = row.FindField(field);
    // A field the data set lacks reads as "", so a column list may name fields that not every data
    // set has.
    return f ? f->AsString() : std::string();
}

}  // namespace

bool IsMarketplaceChannel(std::string_view channel) {
    return channel == "PIN_DUO_DUO" || channel == "TB" || channel == "TM";
}

// Looks at the current row only and does not move the data set, so the collecting loops can call
// it at any step.
bool PassesRowTest(TDataSet& row, RowTest test) {
    switch (test) {
    case RowTest::All: return true;
    case RowTest::NotTaobao: {
        const std::string channel = Text(row, "channel");
        // Narrower than IsMarketplaceChannel: a PIN_DUO_DUO row passes here but fails TickedLocal.
        return channel != "TB" && channel != "TM";
    }
    case RowTest::Ticked: return row.FieldByName("gid")->AsInteger() == 1;
    case RowTest::TickedLocal:
        return row.FieldByName("gid")->AsInteger() == 1 && !IsMarketplaceChannel(Text(row, "channel"));
    }
    // A test the switch does not name lets no row through.
    return false;
}

const std::vector<ExportColumn>& SimplifiedColumns() {
    // Each entry gives the heading, the width, the cell kind and the field read. Heading and field
    // may differ: 收件人姓名 is filled from 姓名. The list is built once, so the reference handed out
    // stays valid.
    static const std::vector<ExportColumn> columns = {
        {"订单号", 160, CellKind::Text, "订单号"},     {"收件人姓名", 100, CellKind::Left, "姓名"},
        {"收件人电话", 100, CellKind::Left, "电话"},   {"收件地址", 230, CellKind::Left, "地址"},
        {"快递单号", 150, CellKind::Text, "快递单号"}, {"内件信息", 200, CellKind::Left, "内件信息"},
        {"实收总额", 80, CellKind::Left, "付款总额"},
    };
    return columns;
}

const std::vector<ExportColumn>& CustomisedColumns() {
    // A closing `true` takes the value from the sender instead of the order, which is why 姓名 and 省
    // can stand here twice. The first two columns must stay the two numbers, since CustomisedCsv
    // puts its apostrophe by position.
    static const std::vector<ExportColumn> columns = {
        {"物流订单号(唯一标识)", 180, CellKind::Text, "订单号"},
        {"面单号（必填）", 150, CellKind::Text, "快递单号"},
        {"商品名称(必填)", 200, CellKind::Left, "品名"},
        {"数量（必填）", 150, CellKind::Centre, "总数量"},
        {"买家姓名（必填）", 150, CellKind::Left, "姓名"},
        {"买家收货省（必填）", 150, CellKind::Left, "省"},
        {"买家收货市（必填）", 150, CellKind::Left, "城市"},
        {"买家收货区（必填）", 150, CellKind::Left, "区"},
        {"买家收货地址（必填）", 200, CellKind::Left, "详细地址"},
        {"买家手机号码（必填）", 180, CellKind::Left, "手机"},
        {"发件人（必填）", 150, CellKind::Left, "姓名", true},
        {"发件人电话（必填）", 150, CellKind::Left, "电话", true},
        {"发件人省（必填）", 150, CellKind::Left, "省", true},
        {"发件人市（必填）", 150, CellKind::Left, "城市", true},
        {"发件人区（必填）", 150, CellKind::Left, "区县", true},
        {"发件地址（必填）", 200, CellKind::Left, "详址", true},
        {"发件人邮编（必填）", 150, CellKind::Left, "邮编", true},
        {"大头笔（必填）", 150, CellKind::Left, "目的地"},
        {"代收货款", 150, CellKind::Centre, "代收金额"},
        {"备注", 150, CellKind::Left, "卖家备注"},
        {"买家邮编", 150, CellKind::Left, "邮编"},
        {"买家电话", 150, CellKind::Left, "固话"},
        {"重量(KG)", 150, CellKind::Centre, "重量"},
        {"保价金额", 150, CellKind::Centre, "保价金额"},
    };
    return columns;
}

const std::vector<ExportColumn>& WaybillNumberColumns() {
    // 创建时间 over the payment time, as the bulk tools have long read it.
    static const std::vector<ExportColumn> columns = {
        {"订单号", 180, CellKind::Text, "订单号"},     {"收件人", 150, CellKind::Left, "姓名"},
        {"快递单号", 180, CellKind::Text, "快递单号"}, {"打印时间", 180, CellKind::Left, "printime"},
        {"发货时间", 180, CellKind::Left, "sendtime"}, {"创建时间", 180, CellKind::Left, "paytime"},
    };
    return columns;
}

// The list filters nothing: which rows go in is settled by the RowTest given to CollectRows.
const std::vector<ExportColumn>& NonTaobaoColumns() {
    static const std::vector<ExportColumn> columns = {
        {"订单号", 160, CellKind::Text, "订单号"},     {"打印时间", 160, CellKind::Left, "printime"},
        {"收件人", 130, CellKind::Left, "姓名"},       {"电话", 150, CellKind::Left, "电话"},
        {"地址", 260, CellKind::Left, "地址"},         {"快递单号", 160, CellKind::Text, "快递单号"},
        {"内件信息", 150, CellKind::Left, "内件信息"}, {"付款总额", 120, CellKind::Right, "付款总额"},
    };
    return columns;
}

const std::vector<ExportColumn>& KuaishouColumns() {
    static const std::vector<ExportColumn> columns = {
        {"订单号", 160, CellKind::Text, "订单号"},
        {"快递公司", 100, CellKind::Left, "快递"},
        {"快递单号", 160, CellKind::Text, "快递单号"},
    };
    return columns;
}

const std::vector<qlk::sheet::HeaderCell>& KuaishouSecondHeader() {
    // Stands under the headings of KuaishouColumns, so its cells keep that list's number, order
    // and widths.
    static const std::vector<qlk::sheet::HeaderCell> cells = {
        {"order_sn", 160}, {"shipping_name", 100}, {"shipping_sn", 160}};
    return cells;
}

ExportRows CollectRows(TDataSet& orders, RowTest test, const std::vector<ExportColumn>& columns, TDataSet* sender) {
    // The sender's values are the same for all rows, so they are read once, from its current
    // record. Without a sender, or with one closed or empty, those columns stay blank.
    std::vector<std::string> senderValues(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].fromSender && sender && sender->Active() && !sender->IsEmpty())
            senderValues[c] = Text(*sender, columns[c].field);
    ExportRows rows;
    // Moves the data set's own cursor and leaves it at the end; a caller that needs its place must
    // keep it.
    for (orders.First(); !orders.Eof(); orders.Next()) {
        if (!PassesRowTest(orders, test)) continue;
        std::vector<std::string> row;
        row.reserve(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c)
            row.push_back(columns[c].fromSender ? senderValues[c] : Text(orders, columns[c].field));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string HtmlExport(qlk::sheet::HtmlPreamble preamble, const std::vector<ExportColumn>& columns,
                       const ExportRows& rows, const std::vector<qlk::sheet::HeaderCell>& secondHeader) {
    qlk::sheet::HtmlTable table(preamble);
    std::vector<qlk::sheet::HeaderCell> header;
    for (const ExportColumn& column : columns) header.push_back({column.heading, column.width});
    table.AddHeaderRow(header);
    // An empty second header adds no row, so a table with one heading row passes an empty list.
    if (!secondHeader.empty()) table.AddHeaderRow(secondHeader);
    std::vector<qlk::sheet::TableCell> cells(columns.size());
    for (const auto& row : rows) {
        // A row shorter than the columns is filled up with empty cells; values beyond the last
        // column are dropped.
        for (std::size_t c = 0; c < columns.size(); ++c) cells[c] = {columns[c].kind, c < row.size() ? row[c] : ""};
        table.AddRow(cells);
    }
    return table.Bytes();
}

std::string CustomisedCsv(const ExportRows& rows) {
    const auto& columns = CustomisedColumns();
    std::string text;
    // The headings go in unquoted, which works because none holds a comma, quote or line break; a
    // new one that did would need CsvField.
    for (std::size_t c = 0; c < columns.size(); ++c) text += (c ? "," : "") + std::string(columns[c].heading);
    text += "\r\n";
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            // The apostrophe keeps a spreadsheet from reading the numbers as numbers.
            const std::string value = c < 2 ? "'" + row[c] : qlk::sheet::FormulaSafe(row[c]);
            text += (c ? "," : "") + qlk::sheet::CsvField(value);
        }
        text += "\r\n";
    }
    // The text is put together in UTF-8 and turned into GBK in one go at the end, headings and
    // values alike.
    return qlk::gbk::FromUtf8(text);
}

std::vector<ShippingLine> CollectShippingLines(TDataSet& orders, RowTest test,
                                               std::string (*courierName)(std::string_view)) {
    std::vector<ShippingLine> lines;
    orders.First();
    // The step to the next row is taken inside the loop, because one pass may use up several rows.
    while (!orders.Eof()) {
        if (!PassesRowTest(orders, test)) {
            orders.Next();
            continue;
        }
        // Courier and waybill come from the order's first row and are repeated for its further
        // ones, which give only their own order number.
        const std::string courier = courierName(Text(orders, "快递"));
        const std::string waybill = Text(orders, "快递单号");
        lines.push_back({Text(orders, "订单号"), courier, waybill});
        // The count includes the row just read: 3 takes two more rows, while 1 or 0 takes none. An
        // order's rows must therefore stand together in the data set, and the check for its end
        // stops a count that is too high.
        const int count = orders.FieldByName("ordercount")->AsInteger();
        orders.Next();
        // The order's further rows follow it, whatever their own tick and channel.
        for (int k = 1; k < count && !orders.Eof(); ++k) {
            lines.push_back({Text(orders, "订单号"), courier, waybill});
            orders.Next();
        }
    }
    return lines;
}

ExportRows ShippingRows(const std::vector<ShippingLine>& lines) {
    ExportRows rows;
    rows.reserve(lines.size());
    // Order number, courier, waybill: the order of KuaishouColumns, so these rows can be written
    // with that list.
    for (const ShippingLine& line : lines) rows.push_back({line.orderNo, line.courier, line.waybill});
    return rows;
}

std::string DouyinCsv(const std::vector<ShippingLine>& lines) {
    std::string text = "订单编号,物流公司代码,运单号\r\n";
    // The apostrophe is added before CsvField, so it lies inside any quotes the field gets. The
    // courier goes without one.
    for (const ShippingLine& line : lines)
        text += qlk::sheet::CsvField("'" + line.orderNo) + "," + qlk::sheet::CsvField(line.courier) + "," +
                qlk::sheet::CsvField("'" + line.waybill) + "\r\n";
    return qlk::gbk::FromUtf8(text);
}

std::optional<qlk::sheet::WorkbookLayout> ReadSheetLayout(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::optional<Json::Value> root = qlk::core::ParseJson(text);
    if (!root || !root->isObject()) return std::nullopt;
    // `root` is const, so a missing key gives a null value instead of being added; null is no
    // array and ends the reading here.
    const Json::Value& headers = (*root)["headerRows"];
    if (!headers.isArray() || headers.empty()) return std::nullopt;
    qlk::sheet::WorkbookLayout layout;
    for (const Json::Value& row : headers) {
        if (!row.isArray()) return std::nullopt;
        std::vector<std::string> captions;
        // A number or a boolean is taken as its text, and null as an empty caption.
        for (const Json::Value& caption : row) captions.push_back(caption.asString());
        layout.headerRows.push_back(std::move(captions));
    }
    // Unlike the header rows, widths and text columns may be missing: null has nothing to loop
    // over. An entry of the wrong type is left out without failing the layout.
    for (const Json::Value& width : (*root)["widths"])
        if (width.isNumeric()) layout.columnWidths.push_back(width.asDouble());
    for (const Json::Value& column : (*root)["textColumns"])
        if (column.isInt()) layout.textColumns.push_back(column.asInt());
    return layout;
}

}  // namespace qlk::exchange
