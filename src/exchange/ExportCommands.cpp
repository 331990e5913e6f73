/*
 * Serves the export menu commands and gives the export dialog its shared steps for writing and
 * opening files. Four commands check the shop and the ticks and then open the dialog with a kind
 * from 0 to 3; the other four export the history at once, as a workbook or as an HTML table named
 * .xls. Failures are told through SayExport, which takes the busy window away first. The paths are
 * built by plain joining, so the program folder's name must end with a separator.
 */
#include "exchange/ExportCommands.h"

#include <QDateTime>
#include <filesystem>

#include "core/Unit1.h"
#include "core/Unit3.h"
#include "exchange/Unit20.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/sheet/SpreadsheetProgram.h"

namespace qlk::exchange {

namespace {

constexpr const char* kBusyCaption = "正在导出...";

// The opening commands' shared steps.
void OpenExportDialog(TDataSet& shops, TDataSet& orders, int kind) {
    // A closed or empty shop list gives an empty name, which is refused like any shop other than
    // admin.
    const std::string shop = shops.Active() && !shops.IsEmpty() ? shops.FieldByName("用户名")->AsString() : "";
    if (shop != "admin") {
        ShowMessage("仅限于导出手工录入或导入的订单，平台订单可通过卖家中心后台电子面单平台导出!");
        return;
    }
    if (!AnyOrderTicked(orders)) {
        ShowMessage("请勾选需要导出的订单！");
        return;
    }
    Form20->OpenForKind(kind);
}

// The history exports into the program folder's book.xls.
void ExportHistoryTable(TDataSet& history, const std::string& programFolder, RowTest test,
                        const std::vector<ExportColumn>& columns) {
    // A history that was not opened yet has nothing to export, and the command ends without a
    // message.
    if (!history.Active()) return;
    Form3->ShowBusy(kBusyCaption);
    const ExportRows rows = CollectRows(history, test, columns);
    const std::string path = programFolder + "book.xls";
    // The file is opened only after a complete write; on failure WriteExportFile has told the user
    // already.
    if (WriteExportFile(path, HtmlExport(qlk::sheet::HtmlPreamble::Gbk, columns, rows))) OpenExported(path);
    Form3->Hide();
}

void ExportHistoryWorkbook(TDataSet& history, RowTest test, const std::vector<ExportColumn>& columns,
                           const char* layout) {
    if (!history.Active()) return;
    Form3->ShowBusy(kBusyCaption);
    // The layout is looked for first, and a missing spreadsheet program also brings up its
    // download. The rows are passed as a function, so the history is not read when either test
    // fails.
    ExportWorkbook({layout, true, "Excel未安装或安装不完整,请下载安装后重试！", true},
                   [&] { return CollectRows(history, test, columns); });
    Form3->Hide();
}

}  // namespace

bool AnyOrderTicked(TDataSet& orders) { return orders.Active() && orders.Locate("gid", Variant(1)); }

void SayExport(const std::string& text) {
    Form3->Hide();
    ShowMessage(text);
}

bool WriteExportFile(const std::string& path, const std::string& bytes) {
    // A returned value is the reason for the failure: the log gets it, while the user gets the
    // path and what to do.
    if (const auto failure = qlk::os::ReplaceFileContents(path, bytes)) {
        qlk::os::Log("export: " + path + " not written: " + *failure);
        SayExport("无法写入文件" + path + "，原文件未改动。请关闭正在使用它的程序，或选择可写入的文件夹后重新导出！");
        return false;
    }
    return true;
}

void OpenExported(const std::string& path) {
    // The file is written by now, so a failure to open it is logged and does not undo the export's
    // success.
    if (!qlk::sheet::OpenWithSpreadsheetProgram(path)) qlk::os::Log("export: no program opened " + path);
}

bool ExportWorkbook(const WorkbookExport& spec, const std::function<ExportRows()>& rows) {
    const std::string layoutPath = Form1->AppDir + spec.layout + ".json";
    std::optional<qlk::sheet::WorkbookLayout> layout;
    // Fills `layout` as well as testing for it; the write below dereferences it and so depends on
    // this test having passed.
    auto layoutPresent = [&] {
        layout = ReadSheetLayout(layoutPath);
        if (layout) return true;
        qlk::os::Log("export: layout missing or unreadable: " + layoutPath);
        SayExport("文件丢失，请重新安装程序！");
        return false;
    };
    auto programPresent = [&] {
        if (qlk::sheet::HasSpreadsheetProgram()) return true;
        SayExport(spec.noProgramMessage);
        if (spec.offerDownload) OpenExported(Deploy().WebSite() + "files/office_excel.zip");
        return false;
    };
    // The order decides which message the user sees when both are missing, as the first failed
    // test stops the second. With layoutFirst the user is told to reinstall, otherwise that there
    // is no spreadsheet program.
    if (spec.layoutFirst ? !layoutPresent() || !programPresent() : !programPresent() || !layoutPresent()) return false;

    const std::string folder = Form1->AppDir + "导出";
    // The error is not looked at here: if the folder cannot be made, the write below fails and
    // tells the user. An existing folder is no error.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = folder + "/" + spec.layout + "-" +
                             QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString() + ".xlsx";
    // The rows are collected here, after both tests, and the file's name is already fixed by then.
    if (const auto failure = qlk::sheet::WriteWorkbook(path, *layout, rows())) {
        qlk::os::Log("export: workbook " + path + " not written: " + *failure);
        SayExport("无法写入文件" + path + "，请检查程序文件夹中的“导出”文件夹是否可写后重新导出！");
        return false;
    }
    OpenExported(path);
    return true;
}

}  // namespace qlk::exchange

void TForm1::BindExportCommands() {
    // A menu item that does not exist is passed over, so a window without it still binds the
    // others.
    if (N7) N7->OnClick = [this](TObject* s) { N7Click(s); };
    if (N25) N25->OnClick = [this](TObject* s) { N25Click(s); };
    if (N16) N16->OnClick = [this](TObject* s) { N16Click(s); };
    if (N13) N13->OnClick = [this](TObject* s) { N13Click(s); };
    if (xls1) xls1->OnClick = [this](TObject* s) { xls1Click(s); };
    if (N34) N34->OnClick = [this](TObject* s) { N34Click(s); };
    if (N35) N35->OnClick = [this](TObject* s) { N35Click(s); };
    if (xls2) xls2->OnClick = [this](TObject* s) { xls2Click(s); };
}

// The number is the export kind handed to the dialog; these four commands differ in nothing else.
void TForm1::N7Click(TObject*) { qlk::exchange::OpenExportDialog(*ADOQuerya, *ADOQuery1, 0); }
void TForm1::N25Click(TObject*) { qlk::exchange::OpenExportDialog(*ADOQuerya, *ADOQuery1, 1); }
void TForm1::N16Click(TObject*) { qlk::exchange::OpenExportDialog(*ADOQuerya, *ADOQuery1, 2); }
void TForm1::N13Click(TObject*) { qlk::exchange::OpenExportDialog(*ADOQuerya, *ADOQuery1, 3); }

// Same columns and rows as N34Click, but as a workbook under the layout booklme.json instead of
// the HTML table book.xls.
void TForm1::xls1Click(TObject*) {
    qlk::exchange::ExportHistoryWorkbook(*ADOQuery2, qlk::exchange::RowTest::All, qlk::exchange::WaybillNumberColumns(),
                                         "booklme");
}
void TForm1::N34Click(TObject*) {
    qlk::exchange::ExportHistoryTable(*ADOQuery2, AppDir, qlk::exchange::RowTest::All,
                                      qlk::exchange::WaybillNumberColumns());
}
// Same columns and rows as xls2Click, as a workbook under the layout booklmt.json.
void TForm1::N35Click(TObject*) {
    qlk::exchange::ExportHistoryWorkbook(*ADOQuery2, qlk::exchange::RowTest::NotTaobao,
                                         qlk::exchange::NonTaobaoColumns(), "booklmt");
}
void TForm1::xls2Click(TObject*) {
    qlk::exchange::ExportHistoryTable(*ADOQuery2, AppDir, qlk::exchange::RowTest::NotTaobao,
                                      qlk::exchange::NonTaobaoColumns());
}
