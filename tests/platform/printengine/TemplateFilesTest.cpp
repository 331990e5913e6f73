// The template files the program ships: one for every own template of the catalogue, each
// readable, and printing an order onto its page.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "EngineFixture.h"
#include "support/FileFaults.h"
#include "platform/printengine/Template.h"

using namespace qlk::print;

namespace {

// The ids of the catalogue's own templates: its waybills and, with `notes`, its delivery notes.
std::set<std::string> OwnTemplates(bool notes) {
    std::ifstream catalogue(qlktest::DataDir() / "report.tsv");
    std::string line;
    std::getline(catalogue, line);
    std::set<std::string> own;
    while (std::getline(catalogue, line)) {
        std::vector<std::string> cells;
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
        const std::string& id = cells.at(2);
        if (cells.at(1) == "发货单" ? notes : cells.at(17) == "0" && id.find("cn") == std::string::npos) own.insert(id);
    }
    return own;
}

}  // namespace

TEST(ShippedTemplates, EveryOwnTemplateOfTheCatalogueHasAReadableFile) {
    const std::filesystem::path data = qlktest::DataDir();
    std::set<std::string> own = OwnTemplates(true);
    own.insert("A4b");
    EXPECT_GT(own.size(), 30u);
    for (const std::string& id : own) {
        const auto file = data / "templates" / (id + ".rmf");
        ASSERT_TRUE(std::filesystem::exists(file)) << id;
        const Template layout = LoadTemplate(file);
        EXPECT_FALSE(layout.bands.empty()) << id;
        // Nothing is placed off the paper.
        for (const Band& band : layout.bands)
            for (const Item& item : band.items)
                EXPECT_LE(std::max(item.x, item.x + item.w), layout.PageWidth())
                    << id << " " << item.field << item.text;
    }
}

// A landline beside a mobile, as a sender's or a recipient's phones are kept, shows whole in its
// box on every waybill, laid out as the page lays it out.
TEST(ShippedTemplates, BothPhonesOfTheSenderAndOfTheRecipientShowWholeOnEveryWaybill) {
    const int dpi = 300;
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    device.setDotsPerMeterY(device.dotsPerMeterX());
    const double scale = dpi / 254.0;
    const QString phones = QStringLiteral("13800000001 0571-88880001");
    int boxes = 0;
    for (const std::string& id : OwnTemplates(false)) {
        const Template layout = LoadTemplate(qlktest::DataDir() / "templates" / (id + ".rmf"));
        for (const Band& band : layout.bands)
            for (const Item& item : band.items) {
                if (item.field != "tuser.电话" && item.field != "shou.电话") continue;
                ++boxes;
                const QRectF box(0, 0, item.w * scale, item.h * scale);
                const int flags = item.wrap ? Qt::AlignTop | Qt::TextWordWrap : Qt::AlignVCenter;
                const QRectF needed = QFontMetricsF(item.Font(), &device).boundingRect(box, flags, phones);
                EXPECT_LE(needed.width(), box.width()) << id << " " << item.field;
                EXPECT_LE(needed.height(), box.height()) << id << " " << item.field;
            }
    }
    EXPECT_GT(boxes, 60);
}

TEST(ShippedTemplates, AThermalWaybillShowsTheOrderAndItsReadableBarcode) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    const Template layout = LoadTemplate(qlktest::DataDir() / "templates" / "zto0.rmf");
    PrintData order;
    order.order = {
        {"姓名", "张三"}, {"快递单号", "773012345678"}, {"地址", "浙江省杭州市西湖区文三路1号"}, {"目的地", "杭州"}};
    order.shop = {{"姓名", "王寄件"}};
    order.serial = 12;
    const std::vector<QImage> pages = RenderPages(layout, order, 300);
    ASSERT_EQ(pages.size(), 1u);
    const auto png = folder.File("zto0.png");
    ASSERT_TRUE(pages[0].save(QString::fromStdString(png.string())));
    EXPECT_EQ(enginetest::Run("zbarimg --quiet --raw " + enginetest::Quoted(png)), "773012345678\n");

    enginetest::PdfPrinters printers(folder.Path());
    PrintDocuments(layout, {order}, {});
    const std::string text = enginetest::PdfText(printers.Jobs().at(0));
    for (const char* part : {"张三", "文三路", "杭州", "王寄件", "12", "中通"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

TEST(ShippedTemplates, TheFilePrinterWritesEachJobAsAPdfOfItsFolder) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    const Template layout = LoadTemplate(qlktest::DataDir() / "templates" / "zto0.rmf");
    PrintData order;
    order.order = {{"姓名", "张三"}, {"快递单号", "773012345678"}};
    PrintSettings settings;
    settings.printerName = kFilePrinterName;
    settings.fileFolder = (folder.Path() / "pdf").string();
    settings.jobName = "快递单";
    PrintDocuments(layout, {order}, settings);
    PrintDocuments(layout, {order, order}, settings);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "pdf")) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(enginetest::PdfText(files[1]).find("张三"), std::string::npos);

    // No printer chosen on a machine without a default one prints to the file printer too.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        settings.printerName.clear();
        PrintDocuments(layout, {order}, settings);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path() / "pdf"),
                                std::filesystem::directory_iterator()),
                  3);
    }

    // A job under way is in no file of the folder's names; one cut off leaves nothing.
    {
        const auto pdfs = [&folder] {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "pdf"))
                if (entry.path().extension() == ".pdf") names.push_back(entry.path().filename().string());
            return names;
        };
        const std::vector<std::string> before = pdfs();
        const auto entries = [&folder] {
            return std::distance(std::filesystem::directory_iterator(folder.Path() / "pdf"),
                                 std::filesystem::directory_iterator());
        };
        const auto all = entries();
        {
            PrintJob job(layout, settings);
            job.Add(order);
            EXPECT_EQ(pdfs(), before) << "the job's file takes its name only at the end";
        }
        EXPECT_EQ(entries(), all) << "a job cut off leaves nothing";
        PrintJob job(layout, settings);
        job.Add(order);
        job.Finish();
        EXPECT_EQ(pdfs().size(), before.size() + 1);
        EXPECT_EQ(entries(), all + 1);
    }

    // A folder that cannot be made is said, and the job does not count as printed.
    settings.fileFolder = (folder.Path() / "pdf" / files[0].filename() / "below").string();
    EXPECT_THROW(PrintDocuments(layout, {order}, settings), EPrintFailure);
}

// A file printer's job that the disk does not take whole, cut off among its pages or only in its
// last bytes, is said as a file not written (not as a printer's refusal) and leaves no file.
TEST(ShippedTemplates, AFileTheDiskDoesNotTakeWholeIsSaidAndLeavesNothing) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    const Template layout = LoadTemplate(qlktest::DataDir() / "templates" / "zto0.rmf");
    PrintSettings settings;
    settings.printerName = kFilePrinterName;
    settings.fileFolder = (folder.Path() / "pdf").string();
    settings.jobName = "快递单";
    std::vector<PrintData> orders(20);
    for (size_t i = 0; i < orders.size(); ++i)
        orders[i].order = {{"姓名", "张三" + std::to_string(i)}, {"快递单号", "7730" + std::to_string(100000 + i)}};
    PrintDocuments(layout, orders, settings);
    const auto files = [&folder] {
        std::vector<std::filesystem::path> all;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "pdf"))
            all.push_back(entry.path());
        return all;
    };
    ASSERT_EQ(files().size(), 1u);
    const auto whole = std::filesystem::file_size(files()[0]);
    std::filesystem::remove(files()[0]);
    const struct {
        const char* name;
        unsigned long room;
    } cases[] = {{"among the pages", static_cast<unsigned long>(whole / 4)},
                 {"in the last bytes", static_cast<unsigned long>(whole - 16)}};
    for (const auto& c : cases) {
        std::string said;
        {
            qlktest::FileSizeLimit full(c.room);
            try {
                PrintDocuments(layout, orders, settings);
            } catch (const EPrintFailure& e) {
                said = e.what();
            }
        }
        EXPECT_NE(said.find("PDF文件无法写入，磁盘可能已满"), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find(settings.fileFolder), std::string::npos) << c.name << ": " << said;
        EXPECT_TRUE(files().empty()) << c.name;
    }
}
