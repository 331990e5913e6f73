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
void OpenExportDialog(TForm1& form, int kind) {
    TADOQuery& shops = *form.ADOQuerya;
    const std::string shop = shops.Active() && !shops.IsEmpty() ? shops.FieldByName("用户名")->AsString() : "";
    if (shop != "admin") {
        ShowMessage("仅限于导出手工录入或导入的订单，平台订单可通过卖家中心后台电子面单平台导出!");
        return;
    }
    if (!AnyOrderTicked(form)) {
        ShowMessage("请勾选需要导出的订单！");
        return;
    }
    Form20->OpenForKind(kind);
}

// The history exports into the program folder's book.xls.
void ExportHistoryTable(TForm1& form, RowTest test, const std::vector<ExportColumn>& columns) {
    if (!form.ADOQuery2->Active()) return;
    Form3->ShowBusy(kBusyCaption);
    const ExportRows rows = CollectRows(*form.ADOQuery2, test, columns);
    const std::string path = form.AppDir + "book.xls";
    if (WriteExportFile(path, HtmlExport(qlk::sheet::HtmlPreamble::Gbk, columns, rows))) OpenExported(path);
    Form3->Hide();
}

void ExportHistoryWorkbook(TForm1& form, RowTest test, const std::vector<ExportColumn>& columns, const char* layout) {
    if (!form.ADOQuery2->Active()) return;
    Form3->ShowBusy(kBusyCaption);
    ExportWorkbook({layout, true, "Excel未安装或安装不完整,请下载安装后重试！", true},
                   [&] { return CollectRows(*form.ADOQuery2, test, columns); });
    Form3->Hide();
}

}  // namespace

void BindExportCommands(TForm1& form) {
    if (form.N7) form.N7->OnClick = [&form](TObject* s) { form.N7Click(s); };
    if (form.N25) form.N25->OnClick = [&form](TObject* s) { form.N25Click(s); };
    if (form.N16) form.N16->OnClick = [&form](TObject* s) { form.N16Click(s); };
    if (form.N13) form.N13->OnClick = [&form](TObject* s) { form.N13Click(s); };
    if (form.xls1) form.xls1->OnClick = [&form](TObject* s) { form.xls1Click(s); };
    if (form.N34) form.N34->OnClick = [&form](TObject* s) { form.N34Click(s); };
    if (form.N35) form.N35->OnClick = [&form](TObject* s) { form.N35Click(s); };
    if (form.xls2) form.xls2->OnClick = [&form](TObject* s) { form.xls2Click(s); };
}

bool AnyOrderTicked(TForm1& form) {
    TADOQuery& orders = *form.ADOQuery1;
    return orders.Active() && orders.Locate("gid", Variant(1), form.LocateOpts);
}

void SayExport(const std::string& text) {
    Form3->Hide();
    ShowMessage(text);
}

bool WriteExportFile(const std::string& path, const std::string& bytes) {
    if (const auto failure = qlk::os::ReplaceFileContents(path, bytes)) {
        qlk::os::Log("export: " + path + " not written: " + *failure);
        SayExport("无法写入文件" + path + "，原文件未改动。请关闭正在使用它的程序，或选择可写入的文件夹后重新导出！");
        return false;
    }
    return true;
}

void OpenExported(const std::string& path) {
    if (!qlk::os::OpenDocument(path)) qlk::os::Log("export: no program opened " + path);
}

bool ExportWorkbook(const WorkbookExport& spec, const std::function<ExportRows()>& rows) {
    const std::string layoutPath = Form1->AppDir + spec.layout + ".json";
    std::optional<qlk::sheet::WorkbookLayout> layout;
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
    if (spec.layoutFirst ? !layoutPresent() || !programPresent() : !programPresent() || !layoutPresent()) return false;

    const std::string folder = Form1->AppDir + "导出";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = folder + "/" + spec.layout + "-" +
                             QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss").toStdString() + ".xlsx";
    if (const auto failure = qlk::sheet::WriteWorkbook(path, *layout, rows())) {
        qlk::os::Log("export: workbook " + path + " not written: " + *failure);
        SayExport("无法写入文件" + path + "，请检查程序文件夹中的“导出”文件夹是否可写后重新导出！");
        return false;
    }
    OpenExported(path);
    return true;
}

}  // namespace qlk::exchange

void TForm1::N7Click(TObject*) { qlk::exchange::OpenExportDialog(*this, 0); }
void TForm1::N25Click(TObject*) { qlk::exchange::OpenExportDialog(*this, 1); }
void TForm1::N16Click(TObject*) { qlk::exchange::OpenExportDialog(*this, 2); }
void TForm1::N13Click(TObject*) { qlk::exchange::OpenExportDialog(*this, 3); }

void TForm1::xls1Click(TObject*) {
    qlk::exchange::ExportHistoryWorkbook(*this, qlk::exchange::RowTest::All, qlk::exchange::WaybillNumberColumns(),
                                         "booklme");
}
void TForm1::N34Click(TObject*) {
    qlk::exchange::ExportHistoryTable(*this, qlk::exchange::RowTest::All, qlk::exchange::WaybillNumberColumns());
}
void TForm1::N35Click(TObject*) {
    qlk::exchange::ExportHistoryWorkbook(*this, qlk::exchange::RowTest::NotTaobao, qlk::exchange::NonTaobaoColumns(),
                                         "booklmt");
}
void TForm1::xls2Click(TObject*) {
    qlk::exchange::ExportHistoryTable(*this, qlk::exchange::RowTest::NotTaobao, qlk::exchange::NonTaobaoColumns());
}
