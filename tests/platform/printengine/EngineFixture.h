#pragma once
// A program folder with templates in rept/, orders in order.dba and the own print engine
// printing into PDF files, read back with poppler's tools.
#include <gtest/gtest.h>

#include <QImage>
#include <QPrinter>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "contents/OrderRows.h"
#include "platform/os/IniFiles.h"
#include "platform/printengine/OwnPrintEngine.h"
#include "printing/EngineRows.h"
#include "platform/printengine/Render.h"
#include "shops/domain/TemplateRows.h"
#include "support/ProgramFolder.h"
#include "support/ScriptedDialogs.h"
#include "support/SqliteProbe.h"

namespace enginetest {

namespace fs = std::filesystem;

// Standard output of a shell command.
inline std::string Run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

inline std::string Quoted(const fs::path& file) { return "'" + file.string() + "'"; }

// The text of a PDF file, pages separated by form feeds.
inline std::string PdfText(const fs::path& pdf) { return Run("pdftotext -layout " + Quoted(pdf) + " -"); }

inline int PdfPages(const fs::path& pdf) {
    const std::string info = Run("pdfinfo " + Quoted(pdf));
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

// Page `page` (from 1) of a PDF as a picture at `dpi`.
inline QImage PdfPage(const fs::path& pdf, int page, int dpi) {
    const fs::path stem = pdf.parent_path() / ("page" + std::to_string(page));
    Run("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " + std::to_string(page) +
        " -singlefile -png " + Quoted(pdf) + " " + Quoted(stem));
    return QImage(QString::fromStdString(stem.string() + ".png"));
}

// The bounding box of the dark pixels of `image` inside `area`; empty when there are none.
inline QRect Ink(const QImage& image, const QRect& area) {
    QRect ink;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (qGray(image.pixel(x, y)) < 128) ink = ink.united(QRect(x, y, 1, 1));
    return ink;
}

// Sends every job to a new PDF file of the folder; the printer named "坏打印机" fails.
class PdfPrinters {
public:
    explicit PdfPrinters(fs::path folder) : folder_(std::move(folder)) {
        previous_ =
            qlk::print::SetPrinterChoice([this](QPrinter& printer, const std::string& name, std::string& failure) {
                if (name == "坏打印机") {
                    failure = "打印机“坏打印机”不可用";
                    return false;
                }
                const fs::path file = folder_ / ("job" + std::to_string(jobs_.size() + 1) + ".pdf");
                jobs_.push_back(file);
                printers_.push_back(name);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(QString::fromStdString(file.string()));
                return true;
            });
    }
    ~PdfPrinters() { qlk::print::SetPrinterChoice(std::move(previous_)); }
    const std::vector<fs::path>& Jobs() const { return jobs_; }
    const std::vector<std::string>& Printers() const { return printers_; }

private:
    fs::path folder_;
    std::vector<fs::path> jobs_;
    std::vector<std::string> printers_;
    qlk::print::PrinterChoice previous_;
};

inline void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A 100 x 150 mm waybill: recipient, number as text and barcode, serial.
inline const char* kWaybill = R"({"format": "quillark-template", "version": 1,
  "page": {"width": 1000, "height": 1500},
  "bands": [{"kind": "page", "height": 1500, "items": [
    {"type": "text", "x": 50, "y": 50, "w": 300, "h": 80, "text": "收件人：", "size": 12},
    {"type": "field", "x": 350, "y": 50, "w": 600, "h": 80, "field": "shou.姓名", "size": 12},
    {"type": "field", "x": 50, "y": 200, "w": 900, "h": 80, "field": "shou.快递单号", "size": 12},
    {"type": "barcode", "x": 100, "y": 300, "w": 800, "h": 200, "field": "shou.快递单号"},
    {"type": "field", "x": 50, "y": 600, "w": 400, "h": 80, "field": "serial", "size": 12},
    {"type": "field", "x": 50, "y": 700, "w": 900, "h": 80, "field": "tuser.姓名", "size": 12},
    {"type": "box", "x": 20, "y": 20, "w": 960, "h": 1460}]}]})";

// A note: the order in the header, one detail line per goods line, the quantity sum below.
inline const char* kNote = R"({"format": "quillark-template", "version": 1,
  "page": {"width": 2100, "height": 1480},
  "bands": [
    {"kind": "header", "height": 200, "items": [
      {"type": "text", "x": 100, "y": 50, "w": 500, "h": 80, "text": "发货单", "size": 14, "bold": true},
      {"type": "field", "x": 700, "y": 50, "w": 1200, "h": 80, "field": "shou.姓名"}]},
    {"kind": "detail", "height": 80, "items": [
      {"type": "field", "x": 100, "y": 0, "w": 1200, "h": 80, "field": "shou.品名"},
      {"type": "field", "x": 1400, "y": 0, "w": 300, "h": 80, "field": "shou.数量", "align": "right"}]},
    {"kind": "footer", "height": 100, "items": [
      {"type": "text", "x": 1000, "y": 10, "w": 300, "h": 80, "text": "合计"},
      {"type": "field", "x": 1400, "y": 10, "w": 300, "h": 80, "field": "sum.数量", "align": "right"}]}]})";

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        qlktest::Query(folder_.OrderDb(), "update tuser set 姓名='王寄件' where 用户名='admin'");
        engine_ =
            std::make_unique<qlk::print::OwnPrintEngine>(folder_.Path(), std::make_unique<qlk::printing::EngineRows>());
        ASSERT_EQ(engine_->TaskKeys(tkAttach, {.id = "0"}), 0) << engine_->LastError();
    }
    void TearDown() override { engine_.reset(); }

    fs::path Db() const { return folder_.OrderDb(); }
    fs::path Rept(const std::string& file) const { return folder_.Path() / "rept" / file; }
    // The 1-based row of template `id` in a template window's list.
    int RowOf(const char* list, const std::string& id) const {
        const qlktest::Rows rows = qlktest::Query(Db(), list);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i][2] == id || rows[i][1] == id) return static_cast<int>(i) + 1;
        ADD_FAILURE() << id;
        return 0;
    }
    int ExpressRow(const std::string& id) {
        WriteText(Rept(id + ".rmf"), kWaybill);
        return RowOf(qlk::shops::kExpressTemplateRows, id);
    }
    int NoteRow(const std::string& id) {
        WriteText(Rept(id + ".rmf"), kNote);
        return RowOf(qlk::shops::kNoteTemplateRows, id);
    }
    void AddOrder(const std::string& tid, qlktest::Columns more) {
        qlktest::InsertOrderRow(Db(), qlktest::WaitingLine(tid, std::move(more)));
    }
    std::string IdOf(const std::string& orderNo) const {
        return qlktest::Query(Db(), "select id from shou where 订单号=?1 order by id", {orderNo}).at(0).at(0);
    }
    qlktest::Rows Marks(const std::string& columns) const {
        return qlktest::Query(Db(), "select 订单号," + columns + " from shou order by id");
    }
    void SetPrinter(const std::string& section, const std::string& key, const std::string& value) {
        TIniFile(folder_.File("rm.dba").string()).WriteString(section, key, value);
    }

    qlktest::ScriptedDialogs dialogs_;
    qlktest::ProgramFolder folder_;
    PdfPrinters printers_{folder_.Path()};
    std::unique_ptr<qlk::print::OwnPrintEngine> engine_;
};

}  // namespace enginetest
