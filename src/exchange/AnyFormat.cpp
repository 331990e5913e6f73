// The import dialog's any-format road: the CSV file or workbook opened, the column mapping
// proposed and the mapping window shown.
#include "core/Unit1.h"
#include "core/Unit3.h"
#include "exchange/Unit18.h"
#include "exchange/Unit21.h"
#include "exchange/domain/ColumnRecognition.h"
#include "exchange/domain/CsvSource.h"
#include "platform/os/Log.h"

namespace {

// What the user is told about a file the reader refused, and what to do.
std::string RefusedText(const qlk::sheet::SheetError& error) {
    using Kind = qlk::sheet::SheetError::Kind;
    const std::string retry = "请用Excel或WPS打开后另存为.xlsx或.csv文件再导入。";
    switch (error.kind()) {
    case Kind::Unreadable: return "表格文件无法打开，请检查文件是否存在、是否正被其他程序使用，然后重新导入！";
    case Kind::TooLarge: return "表格文件太大，无法导入！请分成几个较小的文件后分别导入。";
    case Kind::Encrypted: return "表格文件设有密码，无法读取！请取消密码，" + retry;
    case Kind::Damaged: return "表格文件已损坏或格式不正确，无法读取！" + retry;
    case Kind::Unknown: break;
    }
    return "此文件不是可以识别的表格文件！" + retry;
}

}  // namespace

void TForm18::OpenAnyFormatFile() {
    const std::string path = Edit2->Text();
    const bool csv = std::string_view(path).ends_with("csv") || std::string_view(path).ends_with("CSV");
    try {
        if (csv) {
            qlk::exchange::CsvSource source = qlk::exchange::ReadCsvSource(path);
            Form21->CsvMode = 1;
            Form21->CsvText = std::move(source.rows);
            HeaderLine = std::move(source.headerLine);
            ImportPlatform = std::move(source.platform);
        } else {
            Form3->ShowBusy("正在打开Excel文件...");
            auto sheet = std::make_unique<qlk::sheet::Sheet>(qlk::sheet::OpenSheet(path));
            Form21->CsvMode = 0;
            Form21->ExcelSheet = std::move(sheet);
            ImportPlatform = "OTHERS";
        }
    } catch (const qlk::sheet::SheetError& e) {
        Form3->Hide();
        qlk::os::LogSwallowed("the spreadsheet import could not read its file", e);
        ShowMessage(RefusedText(e));
        return;
    }
    RecognizeColumns();
}

void TForm18::RecognizeColumns() {
    Form1->ImportMode = 1;
    TForm21& mapping = *Form21;
    const qlk::sheet::Sheet& source = mapping.CsvMode == 1 ? mapping.CsvText : *mapping.ExcelSheet;
    mapping.SheetRow = mapping.CsvMode == 1 ? 1 : qlk::exchange::FindHeaderRow(source);
    const qlk::exchange::ColumnMapping proposal =
        qlk::exchange::RecognizeColumns(qlk::exchange::HeaderTexts(source, mapping.SheetRow), ImportPlatform);
    mapping.ComboBox1->Items()->Assign(proposal.headers);
    mapping.ListBox1->Items()->Assign(proposal.lines);
    mapping.ListBox2->Items()->Assign(proposal.columns);
    mapping.ColumnCount = static_cast<int>(proposal.headers.size());
    mapping.ComboBox1->SetItemIndex(0);
    Form3->Hide();
    mapping.Show();
}
