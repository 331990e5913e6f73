// The import dialog's any-format road: the CSV file or workbook opened on a worker while the
// busy window stays drawn, the column mapping proposed and the mapping window shown.
#include <atomic>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>

#include "core/Unit1.h"
#include "core/Unit3.h"
#include "exchange/ImportSteps.h"
#include "exchange/Unit18.h"
#include "exchange/Unit21.h"
#include "exchange/domain/ColumnRecognition.h"
#include "exchange/domain/CsvSource.h"
#include "exchange/domain/ImportText.h"
#include "platform/os/Log.h"

namespace {

// Which of the reader's limits the file went past, as the user reads it.
std::string LimitText(const qlk::sheet::SheetError& error) {
    using Limit = qlk::sheet::SheetError::Limit;
    switch (error.limit()) {
    case Limit::FileBytes: return "文件大小不能超过" + qlk::exchange::MegabytesText(error.bound());
    case Limit::PartBytes: return "工作表解压后不能超过" + qlk::exchange::MegabytesText(error.bound());
    case Limit::HeldBytes: return "表格中的文字合计不能超过" + qlk::exchange::MegabytesText(error.bound());
    case Limit::TextBytes: return "一个单元格的文字不能超过" + qlk::exchange::MegabytesText(error.bound());
    case Limit::Rows: return "行号不能超过" + std::to_string(error.bound());
    case Limit::Columns: return "列号不能超过" + std::to_string(error.bound());
    case Limit::Memory: return "电脑内存不足";
    case Limit::Depth: return "文件内容的嵌套不能超过" + std::to_string(error.bound()) + "层";
    case Limit::Attributes: return "一个标签的属性不能超过" + std::to_string(error.bound()) + "个";
    case Limit::TagBytes: return "一个标签的长度不能超过" + std::to_string(error.bound() >> 10) + "KB";
    case Limit::Inflation: return "工作表解压后不能超过压缩大小的" + std::to_string(error.bound()) + "倍";
    // Merged ranges and a workbook's lists take some of the cells' room: the count is a near one.
    case Limit::Cells:
        return "单元格合计不能超过约" +
               (error.bound() % 10000 == 0 ? std::to_string(error.bound() / 10000) + "万"
                                           : std::to_string(error.bound())) +
               "个";
    case Limit::None: break;
    }
    return {};
}

// A spreadsheet form the reader does not read, as the user knows it.
std::string FormatName(qlk::sheet::SheetError::Format format) {
    using Format = qlk::sheet::SheetError::Format;
    switch (format) {
    case Format::Sylk: return "SYLK格式（.slk）的表格文件";
    case Format::Dif: return "DIF格式（.dif）的表格文件";
    case Format::Xlsb: return "Excel二进制工作簿（.xlsb）";
    case Format::OldExcel: return "旧版Excel（2.x至4.0版）的工作表";
    case Format::None: break;
    }
    return "其他格式的表格文件";
}

// What the user is told about a file the reader refused, and what to do.
std::string RefusedText(const std::string& path, const qlk::sheet::SheetError& error) {
    using Kind = qlk::sheet::SheetError::Kind;
    const std::string retry = "请用Excel或WPS打开后另存为.xlsx或.csv文件再导入。";
    switch (error.kind()) {
    case Kind::Unreadable: return "表格文件无法打开，请检查文件是否存在、是否正被其他程序使用，然后重新导入！";
    case Kind::TooLarge: {
        const std::string limit = LimitText(error);
        return "表格文件“" + std::filesystem::path(path).filename().string() + "”太大，无法导入" +
               (limit.empty() ? "" : "（" + limit + "）") + "！请分成几个较小的文件后分别导入。";
    }
    case Kind::Encrypted: return "表格文件设有密码，无法读取！请取消密码，" + retry;
    case Kind::Damaged: return "表格文件已损坏或格式不正确，无法读取！" + retry;
    case Kind::ReaderBroken: return "本软件自带的.xls表格读取程序缺失或已损坏，无法读取.xls文件！请重新安装本软件。";
    case Kind::OtherFormat: return "此文件是" + FormatName(error.format()) + "，本软件无法读取！" + retry;
    case Kind::Unknown:
    case Kind::Cancelled: break;
    }
    return "此文件不是可以识别的表格文件！" + retry;
}

// Reads the chosen file off the window's thread; the dialog takes the result on its own. The
// busy window's 取消 sets `cancel`: the reading stops soon and its result is let go.
class TSheetReadThread : public TThread {
public:
    TSheetReadThread(std::string path, bool csv, std::shared_ptr<std::atomic<bool>> cancel)
        : TThread(true), path_(std::move(path)), csv_(csv), cancel_(std::move(cancel)) {}

protected:
    void Execute() override {
        if (Read()) Recognize();
        Synchronize([this] {
            if (!Terminated()) Deliver();
        });
    }

private:
    // Whether the file was read; otherwise the reading was cancelled or refused.
    bool Read() {
        qlk::sheet::SheetLimits limits;
        limits.cancel = cancel_.get();
        try {
            // Importing the file again knows it by its digest, under any name.
            if (csv_) {
                csvSource_ = qlk::exchange::ReadCsvSource(path_, limits);
                digest_ = csvSource_.rows.FileDigest();
            } else {
                sheet_ = std::make_unique<qlk::sheet::Sheet>(qlk::sheet::OpenSheet(path_, limits));
                digest_ = sheet_->FileDigest();
                // The other reading of its doubtful line breaks, for 确定 to offer.
                if (sheet_->LoneBreaks().Any())
                    joined_ = std::make_unique<qlk::sheet::Sheet>(
                        qlk::sheet::OpenTextSheetKeeping(path_, limits, sheet_->LoneBreaks().breaks));
            }
            return true;
        } catch (const qlk::sheet::SheetError& e) {
            if (e.kind() == qlk::sheet::SheetError::Kind::Cancelled) return false;
            qlk::os::LogSwallowed("the spreadsheet import could not read its file", e);
            refusal_ = RefusedText(path_, e);
        } catch (const std::bad_alloc& e) {
            qlk::os::LogSwallowed("the spreadsheet import ran out of memory", e);
            refusal_ = RefusedText(path_, qlk::sheet::SheetError(qlk::sheet::SheetError::Kind::TooLarge, e.what(),
                                                                 qlk::sheet::SheetError::Limit::Memory));
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("the spreadsheet import failed on its file", e);
            refusal_ = RefusedText(path_, qlk::sheet::SheetError(qlk::sheet::SheetError::Kind::Damaged, e.what()));
        }
        return false;
    }

    // The header row and the mapping proposed for its columns, here too: a sheet's merged cells
    // may make it long work, and the window stays free for 取消 meanwhile.
    void Recognize() {
        Synchronize([this] {
            if (!*cancel_) Form3->ShowProgress("正在识别表格中的列...");
        });
        const qlk::sheet::Sheet& source = csv_ ? csvSource_.rows : *sheet_;
        platform_ = csv_ ? csvSource_.platform : "OTHERS";
        headerRow_ = csv_ ? 1 : qlk::exchange::FindHeaderRow(source);
        proposal_ = qlk::exchange::RecognizeColumns(source, headerRow_, platform_);
    }

    void Deliver() {
        Form18->SetImportRunning(false);
        // The cancel hid the busy window already; whatever was read is let go.
        if (*cancel_) return;
        if (refusal_) {
            Form3->Hide();
            ShowMessage(*refusal_);
            return;
        }
        if (csv_) {
            Form21->CsvMode = 1;
            Form21->CsvText = std::move(csvSource_.rows);
            Form18->HeaderLine = std::move(csvSource_.headerLine);
        } else {
            Form21->CsvMode = 0;
            Form21->ExcelSheet = std::move(sheet_);
            Form21->JoinedSheet = std::move(joined_);
        }
        Form18->ImportPlatform = std::move(platform_);
        Form21->SourceDigest = std::move(digest_);
        Form18->RecognizeColumns(headerRow_, proposal_);
    }

    const std::string path_;
    const bool csv_;
    const std::shared_ptr<std::atomic<bool>> cancel_;
    qlk::exchange::CsvSource csvSource_;
    std::unique_ptr<qlk::sheet::Sheet> sheet_, joined_;
    std::string digest_;
    std::optional<std::string> refusal_;
    std::string platform_;
    int headerRow_ = 0;
    qlk::exchange::ColumnMapping proposal_;
};

}  // namespace

void TForm18::OpenAnyFormatFile() {
    if (!SetImportRunning(true)) return;
    const std::string path = Edit2->Text();
    const bool csv = std::string_view(path).ends_with("csv") || std::string_view(path).ends_with("CSV");
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    Form3->ShowBusy(csv ? "正在打开文件..." : "正在打开Excel文件...", [cancel] {
        *cancel = true;
        Form3->Hide();
    });
    sheetReader_ = std::make_unique<TSheetReadThread>(path, csv, cancel);
    SheetReadThread = sheetReader_.get();
    sheetReader_->Start();
}

void TForm18::RecognizeColumns(int headerRow, const qlk::exchange::ColumnMapping& proposal) {
    Form1->ImportMode = 1;
    TForm21& mapping = *Form21;
    mapping.SheetRow = headerRow;
    mapping.ComboBox1->Items()->Assign(proposal.headers);
    mapping.ListBox1->Items()->Assign(proposal.lines);
    mapping.ListBox2->Items()->Assign(proposal.columns);
    mapping.ColumnCount = static_cast<int>(proposal.headers.size());
    mapping.ComboBox1->SetItemIndex(0);
    Form3->Hide();
    mapping.Show();
}
