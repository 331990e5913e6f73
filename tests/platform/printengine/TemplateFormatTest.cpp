/*
 * Checks the template format and the Code 128 encoder without the engine. Templates go from text
 * through ParseTemplate to a Template, back through TemplateJson, and to disk and back through
 * SaveTemplate and LoadTemplate. Errors arrive as ETemplateError, whose text must name the reason.
 * Barcodes are checked twice: by counting element widths, and by letting a reader program decode
 * the drawn image.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include <filesystem>
#include <fstream>

#include "EngineFixture.h"
#include "platform/printengine/Code128.h"
#include "platform/printengine/Template.h"
#include "support/FileFaults.h"

using namespace qlk::print;
using enginetest::ReadText;
using enginetest::WriteText;

namespace {

// A template with one page band holding `item`.
std::string WithItem(const std::string& item) {
    // The item is pasted in as it stands, so a case can pass something that is no object, such as
    // 7. The closing text ends the items, the band, the band list and the file, in that order.
    return R"({"format":"quillark-template","version":1,"page":{"width":1000,"height":1500},)"
           R"("bands":[{"kind":"page","height":1500,"items":[)" +
           item + "]}]}";
}

// One refusal case. The message is matched as a part, so the wording around it may change freely.
struct Malformed {
    const char* what;
    std::string bytes;
    const char* message;  // part of the refusal
};

}  // namespace

TEST(TemplateFormat, RefusesMalformedFilesWithAClearReason) {
    const std::string page = R"("page":{"width":1000,"height":1500})";
    // Sizes are in tenths of a millimetre, so a width of 10000000 is one kilometre, and a band of
    // 1600 does not fit the page of 1500. The oversized file is one byte over the limit and all
    // blanks: as it is refused for its size and not its format, the size is checked first.
    const Malformed cases[] = {
        {"empty file", "", "不是本软件的模板格式"},
        {"old key=value layout", "[template]\nid=zto0\n", "不是本软件的模板格式"},
        {"cut short", R"({"format":"quillark-template","version":1,"page":{"wid)", "不是本软件的模板格式"},
        {"another format", R"({"format":"other","version":1})", "不是本软件的模板格式"},
        {"newer version", R"({"format":"quillark-template","version":2})", "版本不受支持"},
        {"no page", R"({"format":"quillark-template","version":1,"bands":[]})", "缺少页面设置"},
        {"zero width", R"({"format":"quillark-template","version":1,"page":{"width":0,"height":10},"bands":[]})",
         "超出范围"},
        {"page of a kilometre",
         R"({"format":"quillark-template","version":1,"page":{"width":10000000,"height":10},"bands":[]})", "超出范围"},
        {"odd orientation",
         R"({"format":"quillark-template","version":1,"page":{"width":100,"height":100,"orientation":"up"},"bands":[]})",
         "页面方向"},
        {"no bands", R"({"format":"quillark-template","version":1,)" + page + "}", "缺少区域列表"},
        {"unknown band",
         R"({"format":"quillark-template","version":1,)" + page +
             R"(,"bands":[{"kind":"side","height":10,"items":[]}]})",
         "第1个区域的种类“side”无法识别"},
        {"two detail bands",
         R"({"format":"quillark-template","version":1,)" + page +
             R"(,"bands":[{"kind":"detail","height":10,"items":[]},{"kind":"detail","height":10,"items":[]}]})",
         "第2个区域与前面的区域重复"},
        {"band taller than the page",
         R"({"format":"quillark-template","version":1,)" + page +
             R"(,"bands":[{"kind":"header","height":1600,"items":[]}]})",
         "超出范围"},
        {"unknown item", WithItem(R"({"type":"circle","x":0,"y":0,"w":10,"h":10})"), "类型“circle”无法识别"},
        {"text without width", WithItem(R"({"type":"text","x":0,"y":0,"h":10,"text":"a"})"), "缺少数值“w”"},
        {"place beyond any integer", WithItem(R"({"type":"text","x":1e300,"y":0,"w":10,"h":10,"text":"a"})"),
         "超出范围"},
        {"fractional place", WithItem(R"({"type":"text","x":1.5,"y":0,"w":10,"h":10,"text":"a"})"), "超出范围"},
        {"field without name", WithItem(R"({"type":"field","x":0,"y":0,"w":10,"h":10})"), "缺少字段名"},
        {"unknown field", WithItem(R"({"type":"field","x":0,"y":0,"w":10,"h":10,"field":"order.姓名"})"),
         "字段“order.姓名”无法识别"},
        {"font size of 500", WithItem(R"({"type":"text","x":0,"y":0,"w":10,"h":10,"text":"a","size":500})"),
         "字号超出范围"},
        {"text as a number", WithItem(R"({"type":"text","x":0,"y":0,"w":10,"h":10,"text":5})"), "不是文字"},
        {"odd alignment", WithItem(R"({"type":"text","x":0,"y":0,"w":10,"h":10,"text":"a","align":"middle"})"),
         "对齐方式"},
        {"empty barcode", WithItem(R"({"type":"barcode","x":0,"y":0,"w":10,"h":10})"), "缺少条码内容"},
        {"item not an object", WithItem("7"), "第1个区域的第1个项目不是对象"},
        {"oversized file", std::string(kMaxTemplateBytes + 1, ' '), "模板文件过大"},
    };
    for (const Malformed& c : cases) {
        // A case that is accepted or gives the wrong reason is noted and the loop goes on, so one
        // run reports all such cases.
        try {
            ParseTemplate(c.bytes);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const ETemplateError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// The properties are set to values that a reader falling back on defaults would not produce
// together.
TEST(TemplateFormat, SavesAndReadsBackEveryProperty) {
    Template layout = ParseTemplate(enginetest::kNote);
    Item& name = layout.bands[0].items[1];
    name.bold = true;
    name.wrap = true;
    name.align = Align::Center;
    name.size = 10.5;
    name.font = "黑体";
    layout.landscape = true;
    layout.flowTop = 30;
    const Template again = ParseTemplate(TemplateJson(layout));
    // Equal texts alone would not reveal a property that the writer leaves out both times, so the
    // changed ones are also read one by one below.
    EXPECT_EQ(TemplateJson(again), TemplateJson(layout));
    const Item& read = again.bands[0].items[1];
    EXPECT_TRUE(read.bold && read.wrap);
    EXPECT_EQ(read.align, Align::Center);
    EXPECT_EQ(read.font, "黑体");
    EXPECT_DOUBLE_EQ(read.size, 10.5);
    // Landscape swaps the sides: 1480 is the height of the upright note, 148 mm.
    EXPECT_EQ(again.PageWidth(), 1480);
    EXPECT_EQ(again.Find(BandKind::Footer)->items[1].field, "sum.数量");
}

// A save that fails has to leave the old file whole, with nothing beside it.
TEST(TemplateFormat, AFileThatCannotBeReplacedKeepsItsOldLayout) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    const auto file = folder.File("rept/t.rmf");
    WriteText(file, enginetest::kWaybill);
    Template layout = LoadTemplate(file);
    // Emptying the band makes the new layout differ from the stored one, so the file's content
    // tells which of the two it holds.
    layout.bands[0].items.clear();
    {
        // The folder is locked only within this block; the same save succeeds once it ends.
        qlktest::ReadOnlyFolder locked(file.parent_path());
        EXPECT_THROW(SaveTemplate(layout, file), ETemplateError);
    }
    EXPECT_EQ(ReadText(file), enginetest::kWaybill);
    // The empty braces make a default directory_iterator, which is the end of any listing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1) << "no temporary left";
    SaveTemplate(layout, file);
    EXPECT_TRUE(LoadTemplate(file).bands[0].items.empty());
}

// Set C packs two digits into a symbol, so "1234" needs two symbols, while "SF12A" needs one for
// each character.
TEST(Code128, EncodesDigitsInSetCAndTextInSetB) {
    // Start C, 12, 34, checksum, stop; start B, five characters, checksum, stop.
    const auto digits = Code128Modules("1234");
    ASSERT_TRUE(digits);
    // The result lists the widths of bars and spaces in turn: six for each symbol and seven for
    // the stop.
    EXPECT_EQ(digits->size(), 4u * 6 + 7);
    const auto text = Code128Modules("SF12A");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), 7u * 6 + 7);
    for (const auto& widths : {*digits, *text}) {
        int modules = 0;
        for (int w : widths) modules += w;
        // A symbol is 11 modules wide and the stop 13. "1234" has 31 widths, so (31 - 7) / 6 = 4
        // symbols and 4 * 11 + 13 = 57 modules; "SF12A" has 49 widths and 90 modules.
        EXPECT_EQ(modules, static_cast<int>(widths.size() - 7) / 6 * 11 + 13);
    }
    // An empty value or one with characters outside the code's sets gives no result at all, not a
    // partial barcode.
    EXPECT_FALSE(Code128Modules(""));
    EXPECT_FALSE(Code128Modules("单号"));
}

TEST(Code128, ABarcodeReaderReadsWhatWasDrawn) {
    qlktest::ProgramFolder folder(qlktest::ProgramFolder::Empty{});
    for (const std::string value : {"773012345678", "SF1234567890X", "JT0001"}) {
        // The barcode's box leaves 40 white pixels on the left and right, as a reader needs a
        // blank margin to find the start and the stop.
        QImage image(700, 160, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter ends with this block, so the drawing is complete before the image is
            // saved.
            QPainter painter(&image);
            ASSERT_TRUE(DrawCode128(painter, QRectF(40, 10, 620, 140), value));
        }
        const auto file = folder.File("code.png");
        ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
        // zbarimg ends each decoded value with a line break, hence the one added to the expected
        // text.
        EXPECT_EQ(enginetest::Run("zbarimg --quiet --raw " + enginetest::Quoted(file)), value + "\n");
    }
}
