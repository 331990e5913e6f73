/*
 * Turns a template and one document's data into drawn pages. Paginate stacks the bands into pages,
 * ItemText finds the words of an item, and DrawPage brings both together and passes each item to
 * DrawItem. The preview pictures and the print jobs share this path and differ in the device and
 * the Geometry they hand over. Positions are counted in tenths of a millimetre until DrawPage
 * scales them to pixels. A PrintJob settles its device when made, starts drawing at the first Add
 * or at Finish, and gives a PDF its own name only once it is written whole.
 */
#include "platform/printengine/Render.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <filesystem>
#include <system_error>
#include <cstdio>
#include <cstdlib>

#include "platform/os/LifeLock.h"
#include "platform/os/Log.h"
#include "platform/printengine/Code128.h"

namespace qlk::print {

namespace {

// A column the row lacks reads as empty text, so the item naming it draws nothing instead of
// failing the page.
std::string ValueIn(const Row& row, const std::string& column) {
    const auto found = row.find(column);
    return found == row.end() ? std::string() : found->second;
}

// strtod takes the leading number of each value and gives 0 where there is none. A whole sum
// prints without decimals: "2" and "3" give "5", while "1.5" and "2" give "3.50".
std::string SumText(const std::vector<Row>& lines, const std::string& column) {
    double sum = 0;
    for (const Row& line : lines) sum += std::strtod(ValueIn(line, column).c_str(), nullptr);
    // The 1e15 bound keeps the cast defined, as a double beyond the range of long long must not be
    // converted; larger sums take the %.2f form.
    if (sum == std::floor(sum) && std::fabs(sum) < 1e15) return std::to_string(static_cast<long long>(sum));
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", sum);
    return text;
}

// Sets `rest` only on a match, so a caller can try several heads with one variable: "shou.省" with
// the head "shou." leaves "省".
bool StartsWith(const std::string& text, const char* head, std::string& rest) {
    const std::string prefix(head);
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    rest = text.substr(prefix.size());
    return true;
}

// Wrapped text grows downwards from the top of its box; a single line is centred in the height.
int TextFlags(const Item& item) {
    int flags = item.wrap ? Qt::AlignTop | Qt::TextWordWrap : Qt::AlignVCenter;
    switch (item.align) {
    case Align::Left: return flags | Qt::AlignLeft;
    case Align::Center: return flags | Qt::AlignHCenter;
    case Align::Right: return flags | Qt::AlignRight;
    }
    return flags;
}

// Shared by the whole process and made at first use. While it is empty, PrintJob picks between the
// file printer and the installed ones itself.
PrinterChoice& Choice() {
    static PrinterChoice choice;
    return choice;
}

// isNull covers both a machine without a default printer and a name that is no longer installed;
// only the message differs.
bool InstalledPrinter(QPrinter& printer, const std::string& name, std::string& failure) {
    const QPrinterInfo info =
        name.empty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull()) {
        failure = name.empty() ? "没有找到默认打印机，请先安装打印机或在打印设置中选择打印机"
                               : "打印机“" + name + "”不可用，请在打印设置中重新选择打印机";
        return false;
    }
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(info.printerName());
    return true;
}

bool FilePrinter(QPrinter& printer, const PrintSettings& settings, std::string& failure) {
    const QString folder = QString::fromStdString(settings.fileFolder);
    // mkpath also succeeds for a folder that already exists, so this refuses just an unset folder
    // or one that cannot be made.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        failure = "打印机“" + settings.printerName + "”的文件夹无法创建，请检查程序文件夹是否可写";
        return false;
    }
    static int jobs = 0;
    // A stamp and a counter: two jobs of one second keep both files.
    const QString name = QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss-zzz") + "-" + QString::number(++jobs) +
                         "-" + QString::fromStdString(settings.jobName) + ".pdf";
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir(folder).filePath(name));
    return true;
}

}  // namespace

// `box` is already in pixels, but pen widths come from the item in tenths of a millimetre and
// still need `scale`.
void DrawItem(QPainter& painter, const Item& item, const QRectF& box, double scale, const std::string& text) {
    switch (item.type) {
    case ItemType::Text:
    case ItemType::Field:
        if (text.empty()) return;
        // The font is sized in points, which the device's own resolution turns into pixels;
        // `scale` has no part in it.
        painter.setFont(item.Font());
        painter.setPen(Qt::black);
        painter.drawText(box, TextFlags(item), QString::fromStdString(text));
        return;
    case ItemType::Barcode:
        // A barcode that cannot be drawn is logged and the page goes on; the caller is not told.
        if (!text.empty() && !DrawCode128(painter, box, text)) qlk::os::Log("barcode value not printable");
        return;
    case ItemType::Line:
        painter.setPen(QPen(Qt::black, item.pen * scale));
        painter.drawLine(box.topLeft(), box.topLeft() + QPointF(item.w * scale, item.h * scale));
        return;
    case ItemType::Box: {
        painter.setPen(QPen(Qt::black, item.pen * scale));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        return;
    }
    }
}

std::vector<PageLayout> Paginate(const Template& layout, int lineCount) {
    const Band* page = layout.Find(BandKind::Page);
    const Band* header = layout.Find(BandKind::Header);
    const Band* detail = layout.Find(BandKind::Detail);
    const Band* footer = layout.Find(BandKind::Footer);
    const int limit = layout.PageHeight() - layout.flowBottom;
    std::vector<PageLayout> pages;
    int y = 0;
    bool flowed = false;  // the current page holds a band beyond its header
    auto startPage = [&] {
        pages.emplace_back();
        if (page) pages.back().push_back({page, 0, -1});
        y = layout.flowTop;
        if (header) {
            pages.back().push_back({header, y, -1});
            y += header->height;
        }
        flowed = false;
    };
    auto place = [&](const Band* band, int line) {
        // A band too tall for the room under the header is placed there anyway and runs over the
        // limit. Without the `flowed` test it would leave a page with nothing but the header
        // before it.
        if (y + band->height > limit && flowed) startPage();
        pages.back().push_back({band, y, line});
        y += band->height;
        flowed = true;
    };
    // place writes to the last page, so one must exist before the first band.
    startPage();
    if (detail)
        for (int line = 0; line < lineCount; ++line) place(detail, line);
    // The footer comes once, straight after the last line, and is not pinned to the bottom of the
    // page.
    if (footer) place(footer, -1);
    return pages;
}

// A field wins over the item's fixed text. The names tested here must agree with KnownField, since
// a name that matches none of them shows nothing.
std::string ItemText(const Item& item, const PrintData& data, int line, int page, int pages) {
    const std::string& field = item.field;
    if (field.empty()) return item.text;
    std::string column;
    if (StartsWith(field, "shou.", column)) {
        // The same field reads the goods line inside the detail band and the order's head row
        // elsewhere. A column missing from the line stays empty; the head row is not tried for it.
        if (line >= 0 && line < static_cast<int>(data.lines.size())) return ValueIn(data.lines[line], column);
        return ValueIn(data.order, column);
    }
    if (StartsWith(field, "tuser.", column)) return ValueIn(data.shop, column);
    // Sums over every line of the document, not those on this page, so each page shows the same
    // total.
    if (StartsWith(field, "sum.", column)) return SumText(data.lines, column);
    if (field == "serial") return data.serial > 0 ? std::to_string(data.serial) : std::string();
    if (field == "printtime") return data.printTime;
    if (field == "page") return std::to_string(page);
    if (field == "pages") return std::to_string(pages);
    return {};
}

// At 300 dpi the scale is 300/254, about 1.181: an item at y 50 in a band placed at 200 starts 250
// * 1.181, about 295 pixels, below the origin. Items are drawn in template order, so later ones
// lie over earlier ones.
void DrawPage(QPainter& painter, const Template& layout, const PageLayout& page, const PrintData& data, int pageNo,
              int pages, const Geometry& geometry) {
    const double k = geometry.scale;
    for (const Placement& placement : page)
        for (const Item& item : placement.band->items) {
            const QRectF box(geometry.origin.x() + item.x * k, geometry.origin.y() + (placement.top + item.y) * k,
                             item.w * k, item.h * k);
            DrawItem(painter, item, box.normalized(), k,
                     item.HasText() ? ItemText(item, data, placement.line, pageNo, pages) : std::string());
        }
}

std::vector<QImage> RenderPages(const Template& layout, const PrintData& data, int dpi) {
    // An inch has 254 tenths of a millimetre. At 96 dpi a page 2100 wide comes to 793.7 pixels and
    // is rounded up to 794, so its edge is not cut.
    const double scale = dpi / 254.0;
    const std::vector<PageLayout> pages = Paginate(layout, static_cast<int>(data.lines.size()));
    std::vector<QImage> images;
    for (size_t i = 0; i < pages.size(); ++i) {
        QImage image(static_cast<int>(std::ceil(layout.PageWidth() * scale)),
                     static_cast<int>(std::ceil(layout.PageHeight() * scale)), QImage::Format_RGB32);
        // Point-sized fonts follow the image's own resolution. It must match `dpi` before the
        // painter starts, or the text would not fit the scaled boxes.
        image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(image.dotsPerMeterX());
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The origin stays at zero: the offsets of PrintSettings move the print, not the preview.
        DrawPage(painter, layout, pages[i], data, static_cast<int>(i) + 1, static_cast<int>(pages.size()), {scale, {}});
        // The painter must let go of the image before the image is moved away.
        painter.end();
        images.push_back(std::move(image));
    }
    return images;
}

// Keeps a reference to `layout`, so the template must outlive the job. No output is opened yet;
// Begin does that.
PrintJob::PrintJob(const Template& layout, const PrintSettings& settings)
    : layout_(layout),
      refused_("打印机没有接受打印任务，请检查打印机是否已连接并开启，然后重新打印"),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      painter_(std::make_unique<QPainter>()) {
    QPrinter& printer = *printer_;
    std::string failure;
    const PrinterChoice& choice = Choice();
    // No printer chosen on a machine without a default one: the print dialog offers the file
    // printer first there, so a job that never saw the dialog (a batch) goes to it too.
    const bool toFile = settings.printerName == kFilePrinterName ||
                        (settings.printerName.empty() && QPrinterInfo::defaultPrinter().isNull());
    // A choice that was set comes before everything, even when the file printer is named.
    const bool ready = choice   ? choice(printer, settings.printerName, failure)
                       : toFile ? FilePrinter(printer, settings, failure)
                                : InstalledPrinter(printer, settings.printerName, failure);
    if (!ready) throw EPrintFailure(failure);
    printer.setDocName(QString::fromStdString(settings.jobName));
    // Puts the origin at the corner of the paper instead of inside the printer's margins, so
    // template positions count from the paper's edge.
    printer.setFullPage(true);
    device_ = &printer;
    // A file is written under a temporary name and takes its own at the job's end: a job cut off
    // (a kill, a stop) leaves no file that passes for a whole one.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        file_ = printer.outputFileName().toStdString();
        // Held while the job lives: a later start removes the file only once its job has ended.
        writing_ = std::make_unique<qlk::os::WritingLock>(file_ + ".part");
        pdfFile_ = std::make_unique<QFile>(QString::fromStdString(file_ + ".part"));
        pdf_ = std::make_unique<QPdfWriter>(pdfFile_.get());
        // The pages go to this writer and the QPrinter only lends its settings. Equal resolutions
        // let the geometry below serve both.
        pdf_->setResolution(printer.resolution());
        pdf_->setTitle(QString::fromStdString(settings.jobName));
        device_ = pdf_.get();
    }
    const QPageSize paper(QSizeF(layout.width / 10.0, layout.height / 10.0), QPageSize::Millimeter, QString(),
                          QPageSize::ExactMatch);
    // A refused page size does not stop the job; it is logged and printing goes on with the
    // printer's paper.
    if (!device_->setPageLayout(QPageLayout(paper, layout.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                            QMarginsF(0, 0, 0, 0))))
        qlk::os::Log("the printer keeps its own paper size for " + settings.jobName);
    const double scale = printer.resolution() / 254.0;
    geometry_ = {scale, QPointF(settings.offsetLeft * scale, settings.offsetTop * scale)};
}

PrintJob::~PrintJob() {
    if (ended_) return;
    if (begun_) {
        // The abort comes before the painter ends, because ending it completes the document and
        // would let the printer have it.
        if (!pdf_) printer_->abort();
        painter_->end();
    }
    // A file takes no abort: what was written of it goes.
    if (pdfFile_) pdfFile_->close();
    if (!file_.empty()) QFile::remove(QString::fromStdString(file_ + ".part"));
}

// Add and Finish both call this and only the first call acts. The file is opened before the
// painter, which needs a device it can write to.
void PrintJob::Begin() {
    if (begun_) return;
    if (pdfFile_ && !pdfFile_->open(QIODevice::WriteOnly | QIODevice::Truncate)) throw PageRefused();
    if (!painter_->begin(device_)) throw PageRefused();
    begun_ = true;
}

// Builds the failure and leaves the throwing to the caller. A file job logs the cause and names
// the folder to the user.
EPrintFailure PrintJob::PageRefused() {
    if (!pdfFile_) return EPrintFailure(refused_);
    qlk::os::Log("the printed file " + file_ + " could not be written: " + pdfFile_->errorString().toStdString());
    const std::string folder = std::filesystem::path(file_).parent_path().string();
    return EPrintFailure("PDF文件无法写入，磁盘可能已满：请清理“" + folder +
                         "”所在磁盘的空间（或让这个文件夹可写）后重新打印");
}

void PrintJob::Add(const PrintData& data) {
    Begin();
    const std::vector<PageLayout> pages = Paginate(layout_, static_cast<int>(data.lines.size()));
    for (size_t i = 0; i < pages.size(); ++i) {
        // A painter that has begun already stands on its first page, so asking for one there would
        // put out a blank sheet. `first_` lasts over the whole job: documents of two and one pages
        // ask twice, while the page numbers start again at 1 for each document.
        if (!first_ && !device_->newPage()) throw PageRefused();
        first_ = false;
        DrawPage(*painter_, layout_, pages[i], data, static_cast<int>(i) + 1, static_cast<int>(pages.size()),
                 geometry_);
    }
}

void PrintJob::Finish() {
    // A job without documents must begin too, as ending a painter that never began counts as a
    // failure.
    Begin();
    // Set before the steps that can fail, so the destructor leaves the job alone; each failing way
    // out below removes the temporary file itself.
    ended_ = true;
    // Ending the painter writes the tail of the PDF, so flush and close have to follow it.
    const bool ended = painter_->end();
    // The file's last bytes reach the disk here, or are refused.
    const bool written = !pdfFile_ || (pdfFile_->flush() && pdfFile_->error() == QFileDevice::NoError);
    if (pdfFile_) pdfFile_->close();
    if (!ended || !written || (!pdf_ && printer_->printerState() == QPrinter::Error)) {
        const EPrintFailure failure = PageRefused();
        if (!file_.empty()) QFile::remove(QString::fromStdString(file_ + ".part"));
        throw failure;
    }
    if (file_.empty()) return;
    std::error_code failed;
    // Done after the close, since some systems refuse to rename an open file. The error code in
    // place of an exception leaves room to remove the temporary file.
    std::filesystem::rename(file_ + ".part", file_, failed);
    if (!failed) return;
    qlk::os::Log("the printed file " + file_ + " could not take its name: " + failed.message());
    QFile::remove(QString::fromStdString(file_ + ".part"));
    throw EPrintFailure(refused_);
}

// When Add throws, `job` is destroyed without Finish, which aborts it, so the documents already
// drawn are dropped as well.
void PrintDocuments(const Template& layout, const std::vector<PrintData>& documents, const PrintSettings& settings) {
    PrintJob job(layout, settings);
    for (const PrintData& data : documents) job.Add(data);
    job.Finish();
}

// The caller keeps the returned choice to put it back later.
PrinterChoice SetPrinterChoice(PrinterChoice choice) {
    PrinterChoice previous = std::move(Choice());
    Choice() = std::move(choice);
    return previous;
}

}  // namespace qlk::print
