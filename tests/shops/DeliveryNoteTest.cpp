// The delivery-note template window: its openers, the default note, design, preview, restore.
#include "TemplateFixture.h"
#include "shops/Unit4.h"

namespace {

// Works on the installed notes and judges each command by what the order file, the template files
// and the print engine's recorded calls show afterwards.
class DeliveryNotes : public shopstest::TemplateWindow {
protected:
    void SetUp() override { Start(); }
    // Joins the names of all default notes, each closed by a semicolon. Two defaults would read as
    // two names and none as an empty text, so a single comparison proves there is exactly one.
    std::string Defaults() {
        std::string names;
        for (const auto& row : qlktest::Query(folder_.OrderDb(), "select name from report where 默认=1 order by sort"))
            names += row[0] + ";";
        return names;
    }
    // A failed assertion leaves just this helper and not the calling test, which goes on with the
    // old row but is already marked as failed.
    void ChooseNote(const std::string& name) { ASSERT_TRUE(Form4->ADOQuery1->Locate("name", Variant(name))); }
    std::string CurrentNote() { return Form4->ADOQuery1->FieldByName("name")->AsString(); }
};

TEST_F(DeliveryNotes, TheOpenerShowsTheDefaultAndEitherCommandMakesExactlyOneDefault) {
    Form1->SpeedButton20->Click();
    EXPECT_TRUE(Form4->Visible());
    EXPECT_EQ(CurrentNote(), "发货单A4二等分");

    ChooseNote("发货单A4三等分");
    Form4->SpeedButton3->Click();
    EXPECT_EQ(Defaults(), "发货单A4三等分;");
    EXPECT_EQ(CurrentNote(), "发货单A4三等分");
    EXPECT_TRUE(Form4->ADOQuery1->FieldByName("默认")->AsBoolean());

    ChooseNote("发货单A4整张");
    // Selected column and clicked column are set together, as a real click does. Column 0 holds
    // the name; column 1 is the one that sets the default.
    Form4->DBGridEh2->SetSelectedIndex(0);
    Form4->DBGridEh2CellClick(Form4->DBGridEh2->Columns()->Items(0));
    EXPECT_EQ(Defaults(), "发货单A4三等分;") << "a click on the name changes nothing";
    Form4->DBGridEh2->SetSelectedIndex(1);
    Form4->DBGridEh2CellClick(Form4->DBGridEh2->Columns()->Items(1));
    EXPECT_EQ(Defaults(), "发货单A4整张;");
    // Repeating the command on the present default must not switch it off.
    Form4->SpeedButton3->Click();
    EXPECT_EQ(Defaults(), "发货单A4整张;") << "the default set again stays the one default";

    Form4->SpeedButton11->Click();
    EXPECT_FALSE(Form4->Visible());
}

TEST_F(DeliveryNotes, TheDefaultGoesToTheChosenNoteWhenAnotherProgramAddedOneBeforeIt) {
    Form1->SpeedButton20->Click();
    ChooseNote("发货单A4三等分");
    // Sorted at -1, the new note comes before the others and shifts their row numbers once the
    // list is read again. A default set by row number would then land on the wrong note.
    qlktest::Execute(folder_.OrderDb(), "insert into report(name,\"group\",sort) values('后加的发货单','发货单',-1)");
    Form4->SpeedButton3->Click();
    EXPECT_EQ(Defaults(), "发货单A4三等分;");
    EXPECT_EQ(CurrentNote(), "发货单A4三等分");
}

TEST_F(DeliveryNotes, FirstEditKeepsThePristineCopyAndRestoreBringsItBack) {
    WriteFile("rept/fhd2.rmf", "first");
    Form1->SpeedButton20->Click();
    // The first design copies the template to a .rmo file before the designer can change it. The
    // second finds that copy and leaves it alone; otherwise the edited text would replace the
    // pristine one.
    Form4->SpeedButton6->Click();
    EXPECT_EQ(FileText("rept/fhd2.rmo"), "first");
    WriteFile("rept/fhd2.rmf", "edited");
    Form4->SpeedButton6->Click();
    EXPECT_EQ(FileText("rept/fhd2.rmo"), "first");
    // One call comes from opening the window and two from the design button, so index 2 is the
    // latest design.
    ASSERT_EQ(EngineCalls().size(), 3u);
    const RecordingPrintEngine::Call& call = EngineCalls()[2];
    EXPECT_EQ(call.code, tkDesignNote);
    EXPECT_EQ(call.args.row, Form4->ADOQuery1->RecNo());
    EXPECT_EQ(call.args.id, "") << "an empty order list passes the empty text";
    EXPECT_EQ(call.args.shopRow, Form1->ADOTable1->RecNo());
    EXPECT_EQ(call.args.dpiIndex, 0);

    // Two restores are answered in turn: No leaves the edited file, Yes brings back the first
    // text.
    program_.Dialogs().AnswerMessage(IDNO).AnswerMessage(IDYES);
    Form4->SpeedButton2->Click();
    EXPECT_EQ(FileText("rept/fhd2.rmf"), "edited");
    Form4->SpeedButton2->Click();
    EXPECT_EQ(FileText("rept/fhd2.rmf"), "first");
    EXPECT_EQ(Messages().back(), "模板-发货单A4二等分将被恢复到初始状态，是否继续？");

    // A note that was never edited has no pristine copy: nothing happens.
    ChooseNote("发货单A4整张");
    WriteFile("rept/fhd1.rmf", "one");
    // Yes is queued so that a question, if asked, would not be what keeps the file unchanged.
    program_.Dialogs().AnswerMessage(IDYES);
    Form4->SpeedButton2->Click();
    EXPECT_EQ(FileText("rept/fhd1.rmf"), "one");
}

TEST_F(DeliveryNotes, PreviewNeedsAnOrderAndPassesItsFirstRow) {
    Form1->SpeedButton20->Click();
    program_.Dialogs().AnswerMessage(IDOK);
    Form4->SpeedButton1->Click();
    EXPECT_EQ(Messages(), std::vector<std::string>{"请先录入订单！"});
    // The one call is the window's opening; the refused preview adds none.
    EXPECT_EQ(EngineCalls().size(), 1u);

    qlktest::Execute(folder_.OrderDb(), "insert into shou (订单号, tid, gid) values ('B', 'B', 0), ('B2', 'B', 2);");
    ListAllOrders();
    // Row 2 is made current, yet the preview must pass the id of order B, not that of the selected
    // row.
    Form1->MemTableEh1->SetRecNo(2);
    Form4->SpeedButton1->Click();
    ASSERT_EQ(EngineCalls().size(), 2u);
    EXPECT_EQ(EngineCalls()[1].code, tkPreviewNote);
    EXPECT_EQ(EngineCalls()[1].args.id, Stored("select id from shou where 订单号='B'"));
}

TEST_F(DeliveryNotes, ARightClickOnTheNotePreviewOpensTheDefaultInTheDesigner) {
    Form1->SpeedButton20->Click();
    ChooseNote("发货单A4整张");
    Form4->SpeedButton5->Click();
    // A left press must leave the window hidden, so its appearance below is due to the right
    // press.
    Form1->SpeedButton14->OnMouseDown(Form1->SpeedButton14, mbLeft, 0, 1, 1);
    EXPECT_FALSE(Form4->Visible());
    Form1->SpeedButton14->OnMouseDown(Form1->SpeedButton14, mbRight, 0, 1, 1);
    EXPECT_TRUE(Form4->Visible());
    // 发货单A4整张 was merely the current row and never made the default, so reopening goes back to the
    // default note.
    EXPECT_EQ(CurrentNote(), "发货单A4二等分");
    ASSERT_EQ(EngineCalls().size(), 2u);
    EXPECT_EQ(EngineCalls()[1].code, tkDesignNote);
    EXPECT_EQ(EngineCalls()[1].args.row, Form4->ADOQuery1->RecNo());
}

}  // namespace
