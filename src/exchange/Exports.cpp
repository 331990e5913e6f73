// The exports that the export dialog's 确定 runs, by kind and format.
#include <filesystem>

#include "core/Unit1.h"
#include "core/Unit3.h"
#include "exchange/ExportCommands.h"
#include "exchange/Unit20.h"
#include "exchange/domain/ShippingCouriers.h"

using qlk::exchange::CollectRows;
using qlk::exchange::CollectShippingLines;
using qlk::exchange::ExportRows;
using qlk::exchange::RowTest;
using qlk::sheet::HtmlPreamble;

namespace {

constexpr const char* kBusyCaption = "正在导出...";
constexpr const char* kNoProgramChooseIndependent =
    "Excel未安装或安装不完整,请选择独立xls格式导出！导出后可用Excel或wps打开另存为标准xls格式";

}  // namespace

// Asks for a file name until the user picks one that does not exist, agrees to overwrite an
// existing one or cancels the save dialog, which gives nullopt. Answering no to the overwrite
// question brings the save dialog back.
std::optional<std::string> TForm20::ChooseTarget(const char* filter, const char* fileName, const char* extension) {
    SaveDialog1->SetFilter(filter);
    SaveDialog1->SetFileName(fileName);
    SaveDialog1->SetDefaultExt(extension);
    for (;;) {
        if (!SaveDialog1->Execute()) return std::nullopt;
        const std::string path = SaveDialog1->FileName();
        std::error_code error;
        // A path that cannot be examined counts as not existing and is returned without a
        // question; the later write then reports the trouble.
        if (!std::filesystem::exists(path, error)) return path;
        if (Application->MessageBox("文件已存在，是否覆盖？", "提示", MB_YESNO) == IDYES) return path;
    }
}

bool TForm20::ExportSimplified(int format) {
    Form3->ShowBusy(kBusyCaption);
    const auto& columns = qlk::exchange::SimplifiedColumns();
    // Collects on call, not here: ExportWorkbook calls it after its tests, and the HTML branch
    // after the user has chosen a file.
    auto rows = [&] { return CollectRows(*Form1->ADOQuery1, RowTest::TickedLocal, columns); };
    if (format == 0) return qlk::exchange::ExportWorkbook({"booklc", false, kNoProgramChooseIndependent}, rows);
    if (format != 1) return false;
    // The busy window gives way to the save dialog and comes back once a path is chosen.
    Form3->Hide();
    const auto path = ChooseTarget("*.xls|*.xls|*.xlsx|*.xlsx", "book.xls", "xls");
    if (!path) return false;
    Form3->ShowBusy(kBusyCaption);
    if (!qlk::exchange::WriteExportFile(*path, qlk::exchange::HtmlExport(HtmlPreamble::Gbk, columns, rows())))
        return false;
    qlk::exchange::OpenExported(*path);
    return true;
}

bool TForm20::ExportCustomised(int format) {
    Form3->ShowBusy(kBusyCaption);
    const auto& columns = qlk::exchange::CustomisedColumns();
    // Unlike the simplified export, this one also hands ADOTable1 to the collecting of rows.
    auto rows = [&] { return CollectRows(*Form1->ADOQuery1, RowTest::TickedLocal, columns, Form1->ADOTable1); };
    switch (format) {
    case 0:
        return qlk::exchange::ExportWorkbook({"booklm", true, "Excel未安装或安装不完整,请选择独立xls格式导出！"}, rows);
    case 1: {
        // A fixed file in the program folder, replaced without a question on each export. The
        // history's table exports write the same book.xls, so the later of them is what remains.
        const std::string path = Form1->AppDir + "book.xls";
        if (!qlk::exchange::WriteExportFile(path,
                                            qlk::exchange::HtmlExport(HtmlPreamble::Gb2312Landscape, columns, rows())))
            return false;
        qlk::exchange::OpenExported(path);
        return true;
    }
    case 2: {
        // Also a fixed name, built from the same rows as the other two formats but turned into CSV
        // text.
        const std::string path = Form1->AppDir + "bookl.csv";
        if (!qlk::exchange::WriteExportFile(path, qlk::exchange::CustomisedCsv(rows()))) return false;
        qlk::exchange::OpenExported(path);
        return true;
    }
    default: return true;  // nothing chosen: the dialog closes
    }
}

bool TForm20::ExportKuaishou(int format) {
    // Turns the ticked orders into shipping lines with the Kuaishou courier names, then into
    // export rows. The row test is a parameter because the two formats below pass different ones.
    auto rows = [](RowTest test) {
        return qlk::exchange::ShippingRows(
            CollectShippingLines(*Form1->ADOQuery1, test, &qlk::exchange::KuaishouCourier));
    };
    if (format == 0)
        return qlk::exchange::ExportWorkbook({"booklp", false, kNoProgramChooseIndependent},
                                             [&] { return rows(RowTest::TickedLocal); });
    if (format != 1) return false;
    // The chosen ending does not change the content: an .xlsx and an .xls name both receive the
    // HTML table built below. That is why the closing question says that failing to open it does
    // not hinder the import.
    const auto path = ChooseTarget("*.xlsx|*.xlsx|*.xls|*.xls", "new_import_excel.xlsx", "xlsx");
    if (!path) return false;
    Form3->ShowBusy(kBusyCaption);
    // The table gets a second header row besides the one from its columns.
    const std::string bytes = qlk::exchange::HtmlExport(HtmlPreamble::Utf8, qlk::exchange::KuaishouColumns(),
                                                        rows(RowTest::Ticked), qlk::exchange::KuaishouSecondHeader());
    if (!qlk::exchange::WriteExportFile(*path, bytes)) return false;
    // Hidden before the question, which waits for the user's answer. The file is complete by then,
    // so the answer decides about opening it and the export counts as done either way.
    Form3->Hide();
    if (Application->MessageBox("已成功导出，是否打开？如因版本问题不能打开不影响导入！", "提示", MB_YESNO) == IDYES)
        qlk::exchange::OpenExported(*path);
    return true;
}

bool TForm20::ExportDouyin(int format) {
    if (format == 0)
        return qlk::exchange::ExportWorkbook({"bookld", false, "Excel未安装或安装不完整,请选择csv格式导出！"}, [] {
            return qlk::exchange::ShippingRows(
                CollectShippingLines(*Form1->ADOQuery1, RowTest::Ticked, &qlk::exchange::DouyinCourier));
        });
    if (format != 1) return false;
    const auto path = ChooseTarget("*.csv|*.csv", "piliangfahuo.csv", "csv");
    if (!path) return false;
    // Collected after the file is chosen, so a cancelled dialog reads no orders.
    const auto lines = CollectShippingLines(*Form1->ADOQuery1, RowTest::TickedLocal, &qlk::exchange::DouyinCourier);
    if (!qlk::exchange::WriteExportFile(*path, qlk::exchange::DouyinCsv(lines))) return false;
    qlk::exchange::OpenExported(*path);
    return true;
}
