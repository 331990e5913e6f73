// The stock-up list's 导出: a workbook under the booklb layout for the desktop's spreadsheet
// program, or, without one, book.xls as an HTML table in the program folder.
#include "core/Unit1.h"
#include "core/Unit3.h"
#include "exchange/ExportCommands.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/sheet/SpreadsheetProgram.h"
#include "printing/Unit13.h"

namespace {

constexpr const char* kStockBusyCaption = "正在导出...";
constexpr const char* kStockNoProgram = "Excel未安装或安装不完整！可在导出后另存为xls格式";
// The names serve twice: as the fields read from the list and as the order of the values in a row.
// StockListHtml takes those values by position, so moving or adding a name here shifts what lands
// in its columns.
constexpr const char* kStockColumns[] = {"品名", "商家编码", "规格", "数量"};

// A closed list gives an empty result instead of an error. The walk moves the dataset's own
// cursor, which stands past the last row afterwards.
qlk::exchange::ExportRows StockListRows(TDataSet& list) {
    qlk::exchange::ExportRows rows;
    if (!list.Active()) return rows;
    for (list.First(); !list.Eof(); list.Next()) {
        std::vector<std::string>& row = rows.emplace_back();
        for (const char* column : kStockColumns) row.push_back(list.FieldByName(column)->AsString());
    }
    return rows;
}

// Reads row[0] to row[3] unchecked, so each row needs the four values StockListRows puts in. With
// no rows the table holds its headings only.
std::string StockListHtml(const qlk::exchange::ExportRows& rows) {
    using qlk::sheet::CellKind;
    qlk::sheet::HtmlTable table(qlk::sheet::HtmlPreamble::Gbk);
    table.AddHeaderRow({{"品名", 5000}, {"商家编码", 80}, {"规格属性", 230}, {"数量", 60}});
    for (const auto& row : rows)
        table.AddRow(
            {{CellKind::Left, row[0]}, {CellKind::Text, row[1]}, {CellKind::Left, row[2]}, {CellKind::Right, row[3]}});
    return table.Bytes();
}

}  // namespace

void TForm13::SpeedButton7Click(TObject*) {
    Form3->ShowBusy(kStockBusyCaption);
    if (qlk::sheet::HasSpreadsheetProgram()) {
        if (qlk::exchange::ExportWorkbook({"booklb", false, kStockNoProgram},
                                          [this] { return StockListRows(*ADOQuery1); }))
            Form3->Hide();
        // A workbook export that failed ends here too; the HTML table is only for a desktop
        // without a spreadsheet program.
        return;
    }
    qlk::exchange::SayExport(kStockNoProgram);
    Form3->ShowBusy(kStockBusyCaption);
    const std::string path = Form1->AppDir + "book.xls";
    if (!qlk::exchange::WriteExportFile(path, StockListHtml(StockListRows(*ADOQuery1)))) return;
    qlk::exchange::OpenExported(path);
    Form3->Hide();
}
