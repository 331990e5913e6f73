// The template windows' 编辑 and 预览 on the program's own engine: the designer opens on the
// template with the current order and saves a change; the note preview shows the order's note.
// Both windows are designed larger than the test screen and must fit it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "contents/OrderRows.h"
#include "core/Unit1.h"
#include "platform/printengine/DesignerWindow.h"
#include "platform/printengine/OwnPrintEngine.h"
#include "platform/printengine/PreviewWindow.h"
#include "shops/Unit2.h"
#include "shops/Unit4.h"
#include "support/StartedProgram.h"

namespace {

using qlk::print::DesignerWindow;
using qlk::print::OwnPrintEngine;

// Reads in binary so that a comparison with the shipped template is byte for byte. A file that
// cannot be opened gives an empty string, not an error.
std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Its size: where a maximised window lies is the window manager's part.
void ExpectWithinTheScreen(const QWidget& window) {
    // The available geometry leaves out areas such as a taskbar, so a window that fits the bare
    // screen can still fail here.
    const QSize work = window.screen()->availableGeometry().size();
    EXPECT_TRUE(window.width() <= work.width() && window.height() <= work.height())
        << window.objectName().toStdString() << " is larger than the screen's work area";
}

// Every test starts with one waiting order, 张三's, already open in the main window. The tests then
// click the template windows' buttons and look at the designer or preview through Engine().
class OwnTemplateWindows : public ::testing::Test {
protected:
    void SetUp() override {
        qlktest::InsertOrderRow(
            folder_.OrderDb(),
            qlktest::WaitingLine("T1", {{"姓名", "张三"}, {"品名", "苹果"}, {"数量", "2"}, {"快递单号", "7730001"}}));
        // The engine is picked before Start, because Engine() later casts the main window's engine
        // to this type.
        program_.UseOwnPrintEngine();
        program_.Start();
        // The query is closed before its SQL changes. The grid's table is reopened after it, so
        // that it takes the inserted order from the new result.
        Form1->ADOQuery1->Close();
        Form1->ADOQuery1->SQL()->SetText("select * from shou order by id");
        Form1->ADOQuery1->Open();
        Form1->MemTableEh1->Close();
        Form1->MemTableEh1->Open();
    }
    // The cast is to a reference, so a program running on another engine throws std::bad_cast here
    // and the test fails at once.
    OwnPrintEngine& Engine() { return dynamic_cast<OwnPrintEngine&>(*Form1->PrintEngine); }
    std::filesystem::path Rept(const std::string& file) const { return folder_.Path() / "rept" / file; }

    qlktest::ProgramFolder folder_;
    // Declared after folder_, which it is built from; the program is therefore also destroyed
    // before its folder.
    qlktest::StartedProgram program_{folder_};
};

TEST_F(OwnTemplateWindows, EditOpensTheDesignerWithTheCurrentOrderAndSavesAChange) {
    const std::string shipped = FileText(qlktest::DataDir() / "templates" / "zto0.rmf");
    // The reply is the template's plain bytes, although the path ends in .zip. The same bytes are
    // expected in the .rmo at the end.
    program_.Server().Script("/rept/zto0.zip", shipped);
    Form1->ProviderMode = 2;
    // Asserted, because the click below works on the grid's current row and would otherwise edit
    // some other template.
    ASSERT_TRUE(Form2->MemTableEh1->Locate("name", Variant("中通电子面单")));
    Form2->SpeedButton6->Click();

    DesignerWindow* designer = Engine().Designer();
    ASSERT_TRUE(designer);
    EXPECT_TRUE(designer->isVisible());
    ExpectWithinTheScreen(*designer);
    EXPECT_EQ(designer->File(), Rept("zto0.rmf"));
    EXPECT_EQ(designer->Sample().order.at("姓名"), "张三");
    ASSERT_EQ(designer->Sample().lines.size(), 1u);

    // Counted before the text is added, so the check after saving holds however many items the
    // shipped template has.
    const size_t items = designer->Layout().bands[0].items.size();
    designer->AddText();
    ASSERT_TRUE(designer->Save());
    // Loaded from the disk again, not read from the designer, so it shows that Save reached the
    // file.
    EXPECT_EQ(qlk::print::LoadTemplate(Rept("zto0.rmf")).bands[0].items.size(), items + 1);
    EXPECT_EQ(FileText(Rept("zto0.rmo")), shipped) << "the pristine copy stays";

    // The delivery-note window's 编辑 replaces the designer, which has nothing unsaved.
    Form4->OpenAtDefault();
    Form4->SpeedButton6->Click();
    ASSERT_TRUE(Engine().Designer());
    // The file is named after the id of the delivery-note window's current template.
    EXPECT_EQ(Engine().Designer()->File().filename(), Form4->ADOQuery1->FieldByName("id")->AsString() + ".rmf");
}

TEST_F(OwnTemplateWindows, NotePreviewShowsTheCurrentOrdersNote) {
    Form4->OpenAtDefault();
    Form4->SpeedButton1->Click();
    qlk::print::PreviewWindow* preview = Engine().Preview();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle().toStdString(), "发货单预览");
    ExpectWithinTheScreen(*preview);
    ASSERT_EQ(preview->PageCount(), 1);
    ASSERT_EQ(preview->Documents().size(), 1u);
    EXPECT_EQ(preview->Documents()[0].order.at("姓名"), "张三");
    // at() throws when the line or the column is missing, so a preview without the order's goods
    // fails here too.
    EXPECT_EQ(preview->Documents()[0].lines.at(0).at("品名"), "苹果");
}

TEST_F(OwnTemplateWindows, AnUnreadableTemplateIsExplainedAndOpensNothing) {
    Form4->OpenAtDefault();
    const std::string id = Form4->ADOQuery1->FieldByName("id")->AsString();
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before the click reads it.
    std::ofstream(Rept(id + ".rmf"), std::ios::trunc) << "[template]\nplaceholder=1\n";
    // The answer is prepared before the click, since the message comes up while the click is being
    // handled.
    program_.Dialogs().AnswerMessage(IDOK);
    Form4->SpeedButton1->Click();
    EXPECT_FALSE(Engine().Preview());
    ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
    EXPECT_NE(program_.Dialogs().Messages()[0].text.find("不是本软件的模板格式"), std::string::npos);
}

}  // namespace
