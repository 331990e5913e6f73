#pragma once
// Filling a template with an order's data and drawing its pages, on a printer or an image.
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/printengine/Template.h"

namespace qlk::os {
class WritingLock;
}

class QFile;
class QPagedPaintDevice;
class QPainter;
class QPdfWriter;
class QPrinter;

namespace qlk::print {

// One row of a table: column name to its value as text.
using Row = std::unordered_map<std::string, std::string>;

// What one printed document shows: an order (or a list) with its lines and the shop.
struct PrintData {
    Row order;               // the order's head row; empty for a list
    std::vector<Row> lines;  // goods lines of the order, or rows of a list
    Row shop;                // the shop's row of tuser
    int serial = 0;
    std::string printTime;  // "yyyy-MM-dd HH:mm:ss"
};

// A band placed on a page: its top in tenths of a millimetre and, for the detail band, the line.
struct Placement {
    const Band* band;
    int top;
    int line;
};
using PageLayout = std::vector<Placement>;

// The pages of one document with `lineCount` lines; always at least one.
std::vector<PageLayout> Paginate(const Template& layout, int lineCount);

// The text an item shows on page `page` (from 1) of `pages`; `line` is -1 outside the detail band.
std::string ItemText(const Item& item, const PrintData& data, int line, int page, int pages);

// Device pixels per tenth of a millimetre, and where the template's origin lies on the device.
struct Geometry {
    double scale = 1;
    QPointF origin;
};

// One item in `box` (device pixels), showing `text`; `scale` is pixels per tenth of a millimetre.
void DrawItem(QPainter& painter, const Item& item, const QRectF& box, double scale, const std::string& text);

void DrawPage(QPainter& painter, const Template& layout, const PageLayout& page, const PrintData& data, int pageNo,
              int pages, const Geometry& geometry);

// Every page of one document as pictures at `dpi`, for the preview.
std::vector<QImage> RenderPages(const Template& layout, const PrintData& data, int dpi);

// A print job that the printer did not take; the text says why in the program's words.
class EPrintFailure : public Exception {
public:
    using Exception::Exception;
};

// The printer offered beside the machine's: it writes each job as a PDF file, so a machine without
// printers prints too.
inline constexpr const char* kFilePrinterName = "Quillark PDF";

struct PrintSettings {
    std::string printerName;  // empty: the default printer
    std::string fileFolder;   // where the file printer writes its PDF files
    double offsetTop = 0;     // tenths of a millimetre
    double offsetLeft = 0;
    std::string jobName;
};

// One print job that takes its documents one at a time and keeps none of them: a batch of any
// length prints in the memory of one page. The printer is chosen when the job is made, which
// raises EPrintFailure when it cannot be used; Add and Finish may then run on another thread, one
// thread at a time. A job ended without Finish is aborted: the printer gets nothing.
class PrintJob {
public:
    PrintJob(const Template& layout, const PrintSettings& settings);
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Draws the document's pages after those before it. Raises EPrintFailure when the printer
    // does not accept the job.
    void Add(const PrintData& document);
    // Hands the job to the printer. Raises EPrintFailure when it is not accepted; then nothing
    // counts as printed.
    void Finish();

private:
    void Begin();
    // The failure of a page the device did not take: a file not written, or the printer's refusal.
    EPrintFailure PageRefused();

    const Template& layout_;
    std::string refused_;
    std::string file_;  // the file the job writes, under a temporary name until it ends
    std::unique_ptr<qlk::os::WritingLock> writing_;
    std::unique_ptr<QPrinter> printer_;
    // A file job writes its file itself, so that a write the disk refuses is seen.
    std::unique_ptr<QFile> pdfFile_;
    std::unique_ptr<QPdfWriter> pdf_;
    QPagedPaintDevice* device_ = nullptr;  // what the pages are drawn on: the printer or the file
    std::unique_ptr<QPainter> painter_;
    Geometry geometry_;
    bool begun_ = false;
    bool ended_ = false;
    bool first_ = true;
};

// Prints every document in one job, in order. Raises EPrintFailure when the printer cannot be
// used or does not accept the job; then nothing counts as printed.
void PrintDocuments(const Template& layout, const std::vector<PrintData>& documents, const PrintSettings& settings);

// Chooses the printer of a job: true when `printer` is ready for `printerName`, else false with
// the reason in `failure`. Tests put a PDF file in the printer's place.
using PrinterChoice = std::function<bool(QPrinter& printer, const std::string& printerName, std::string& failure)>;
// Returns the choice it replaces; an empty one restores the installed printers.
PrinterChoice SetPrinterChoice(PrinterChoice choice);

}  // namespace qlk::print
