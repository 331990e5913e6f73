// The template files the program ships: one for every own template of the catalogue, each
// readable, and printing an order onto its page.
#include <gtest/gtest.h>

#include <QPrinterInfo>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "EngineFixture.h"
#include "platform/printengine/Template.h"

using namespace qlk::print;

TEST(ShippedTemplates, EveryOwnTemplateOfTheCatalogueHasAReadableFile) {
    const std::filesystem::path data = qlktest::DataDir();
    std::ifstream catalogue(data / "report.tsv");
    std::string line;
    std::getline(catalogue, line);
    std::set<std::string> own = {"A4b"};
    while (std::getline(catalogue, line)) {
        std::vector<std::string> cells;
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
        const std::string& id = cells.at(2);
        if (cells.at(1) == "发货单" || (cells.at(17) == "0" && id.find("cn") == std::string::npos)) own.insert(id);
    }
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

    // A folder that cannot be made is said, and the job does not count as printed.
    settings.fileFolder = (folder.Path() / "pdf" / files[0].filename() / "below").string();
    EXPECT_THROW(PrintDocuments(layout, {order}, settings), EPrintFailure);
}
