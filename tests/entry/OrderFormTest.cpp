// The manual order form's window, the order total, the goods fields, 清空, the recipient change
// tracking, the options and the help, as a user meets them.
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>

#include "EntryFixture.h"
#include "platform/os/IniFiles.h"

namespace {

using qlktest::EntryForm;
using qlktest::Texts;
using qlktest::Type;

// Positions are compared in scaled pixels: TCustomForm::s turns a design size into the size on the
// current screen, so the expected values hold at other scalings too.
TEST_F(EntryForm, OpensCentredWithoutFrameOnTopAndDragsByItsTitleStrip) {
    Start();
    TForm10& form = OpenNew();
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Label10->Caption(), "自由订单(智能识别一键录入)");
    EXPECT_EQ(form.BorderStyle(), bsNone);
    EXPECT_EQ(form.FormStyle(), fsStayOnTop);
    const int s800 = TCustomForm::s(800), s516 = TCustomForm::s(516);
    EXPECT_EQ(form.Left(), (Screen->Width() - s800) / 2);
    // The vertical centring uses the fixed design height 516 and not the form's current height,
    // which changes with the goods area.
    EXPECT_EQ(form.Top(), (Screen->Height() - s516) / 2);
    EXPECT_EQ(form.Width(), s800);

    // Both limits are exclusive: the strip covers x from 0 to edge - 1 and y from 0 to bottom - 1,
    // and 28 scaled pixels at the right end of the image stay outside it.
    const int edge = form.Image10->Width() - TCustomForm::s(28), bottom = TCustomForm::s(35);
    EXPECT_TRUE(form.InDragArea(0, 0));
    EXPECT_TRUE(form.InDragArea(edge - 1, bottom - 1));
    EXPECT_FALSE(form.InDragArea(edge, 0)) << "the × stays a button";
    EXPECT_FALSE(form.InDragArea(0, bottom));

    // A drag on the title image and on the title moves the window; one right of the strip does not.
    auto drag = [&form](TControl* on, int x, int y) {
        // The start point is given in the form's coordinates and turned into a screen position at
        // once, because the form moves during the drag.
        const QPoint from = form.Widget()->mapToGlobal(QPoint(x, y));
        auto send = [on](QEvent::Type type, QPoint global, Qt::MouseButtons held) {
            // The real cursor is moved along with the event, so a handler gets the same position
            // whether it reads the event or asks for the cursor.
            QCursor::setPos(global);
            // The local position is worked out anew for each event, since the widget under the
            // cursor may have moved with the window since the last one.
            QMouseEvent event(type, QPointF(on->Widget()->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, held,
                              Qt::NoModifier);
            QApplication::sendEvent(on->Widget(), &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, from + QPoint(-30, 20), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + QPoint(-30, 20), Qt::NoButton);
    };
    const int left = form.Left(), top = form.Top();
    drag(form.Image10, edge - 1, 2);
    // The window follows the cursor by the same distance, 30 to the left and 20 down. The second
    // drag adds to the first, hence 60 and 40.
    EXPECT_EQ(std::tuple(form.Left(), form.Top()), std::tuple(left - 30, top + 20));
    drag(form.Label10, form.Label10->Left() + 5, form.Label10->Top() + 5);
    EXPECT_EQ(std::tuple(form.Left(), form.Top()), std::tuple(left - 60, top + 40));
    drag(form.Image10, edge + 1, 2);
    EXPECT_EQ(form.Left(), left - 60);
}

TEST_F(EntryForm, TheTotalFollowsTypedAmountsOnly) {
    Start();
    TForm10& form = OpenNew();
    // Type stands for the user's typing and SetText for a change by code. The whole test rests on
    // this difference: typing an amount recomputes the total, setting it does not.
    Type(form.Edit17, "10");
    Type(form.Edit3, "2");
    EXPECT_EQ(form.Edit4->Text(), "20");

    // A leftover total of 99 makes it visible that 清空 really empties the box.
    form.Edit4->SetText("99");
    form.SpeedButton7->Click();  // 清空 sets the amounts in code
    form.Edit17->SetText("10");
    form.Edit3->SetText("3");
    EXPECT_EQ(form.Edit4->Text(), "") << "清空 empties the total and code never recomputes it";
    Type(form.Edit4, "77");
    form.Edit16->SetText("8");
    EXPECT_EQ(form.Edit4->Text(), "77") << "a typed total stays until an amount is typed";

    // Discount 90, freight 5, lines 10 × 1 and 20 × 2.
    form.Edit3->SetText("1");
    form.SpeedButton12->Click();
    form.SpeedButton1->Click();  // the second line starts as a copy of the first
    form.Edit17->SetText("20");
    form.Edit3->SetText("2");
    form.Edit16->SetText("5");
    // The goods come to 10 + 40 = 50; at 90 percent that is 45, and the freight of 5, which is not
    // discounted, brings it back to 50.
    Type(form.Edit18, "90");
    EXPECT_EQ(form.Edit4->Text(), "50");

    Type(form.Edit18, "abc");
    EXPECT_EQ(form.Edit4->Text(), "50") << "a discount that is no number leaves the total";
    // Without a discount the sum is 50 + 5 = 55. The 50 kept above was therefore the old total and
    // not one computed with the discount ignored.
    Type(form.Edit18, "100");
    EXPECT_EQ(form.Edit4->Text(), "55");
    // Adding up covers both lines, yet it must not leave the form on another line, or the next
    // typed amount would change the wrong one.
    EXPECT_EQ(form.MemTableEh1->RecNo(), 2) << "the current line stays current";

    // The second line's quantity emptied by typing counts as 1.
    Type(form.Edit3, "");
    EXPECT_EQ(form.Edit3->Text(), "");
    EXPECT_EQ(qlktest::EntryForm::Line(form, 1)[4], "1");
    EXPECT_EQ(form.Edit4->Text(), "35");
}

TEST_F(EntryForm, GoodsFieldsEditTheCurrentLineAndClearingEmptiesThem) {
    Start();
    TForm10& form = OpenNew();
    // Reset so that the 1 expected below can come only from the edits that follow.
    form.Modified = 0;
    // The goods name has to be typed, because a name set by code does not reach the line, as the
    // clearing further down shows. The other fields write to the line even when set by code.
    Type(form.ComboBox5, "帽子");
    form.Edit15->SetText("红色");
    form.Edit6->SetText("HAT");
    form.Edit17->SetText("12.5");
    form.Edit3->SetText("4");
    // The fields change the one line a new order starts with and do not add another.
    ASSERT_EQ(form.MemTableEh1->RecordCount(), 1);
    EXPECT_EQ(Line(form, 0), (Texts{"帽子", "红色", "HAT", "12.5", "4", "0"}));
    EXPECT_EQ(form.Modified, 1);

    // Text that is no number is stored as a usable default, price 0 and quantity 1, so the line
    // stays fit for the total.
    form.Edit17->SetText("y");
    form.Edit3->SetText("x");
    EXPECT_EQ(Line(form, 0), (Texts{"帽子", "红色", "HAT", "0", "1", "0"}));
    EXPECT_EQ(form.Edit3->Text(), "x") << "what was typed stays in the field";

    form.Edit5->SetText("王五");
    form.CheckBox1->SetChecked(true);
    form.ComboBox4->SetText("李四");
    form.Memo1->SetText("粘贴的文字");
    form.Edit18->SetText("80");
    // Reset again, so that the check below shows that clearing counts as a change by itself.
    form.Modified = 0;
    form.SpeedButton7->Click();
    EXPECT_EQ(Line(form, 0), (Texts{"帽子", "", "", "0", "1", "0"})) << "the goods name is set in code: no change";
    // The quantity goes back to "1" and not to empty, while the price field is empty although the
    // line holds 0.
    EXPECT_EQ(Fields(form), (Texts{"", "", "", "", "1"}));
    const Texts cleared = {form.Edit5->Text(),  form.Edit18->Text(),    form.Edit8->Text(),
                           form.Edit16->Text(), form.ComboBox4->Text(), form.Memo1->Text()};
    // Not all of these become empty: the discount returns to 100, which leaves the price whole,
    // and the freight to 0.
    EXPECT_EQ(cleared, (Texts{"", "100", "0", "0", "", ""}));
    EXPECT_FALSE(form.CheckBox1->Checked());
    EXPECT_EQ(form.Modified, 1);
    EXPECT_EQ(form.GoodsWriting, 0);
}

TEST_F(EntryForm, RecipientEditsCountFromTheShowingOnAndClosingConfirmsOnlyAfterASave) {
    Start();
    TForm10& form = *Form10;
    form.Edit13->SetText("13800000001");  // an opener fills the hidden form
    // Showing the form must not count the phone filled in before as an edit of the recipient.
    Form1->N11->Click();
    EXPECT_EQ(Form1->OrdersChanged, 0);
    form.Edit9->SetText("");
    EXPECT_EQ(Form1->OrdersChanged, 0) << "an emptied address is no edit";
    form.Edit14->SetText("");
    EXPECT_EQ(Form1->OrdersChanged, 0) << "a phone set to what it shows is no change";
    form.Edit14->SetText("0571-1234");
    EXPECT_EQ(Form1->OrdersChanged, 1) << "a phone changed on the shown form is";

    // Both flags are set by hand. A merge would put OrdersChanged back to 0, so the 1 that remains
    // after closing proves that none was started, while Modified is reset.
    form.Modified = 1;
    Form1->OrdersChanged = 1;
    form.SpeedButton10->Click();  // 取消 with unsaved edits only closes
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(form.Modified, 0);
    EXPECT_EQ(Form1->OrdersChanged, 1) << "no merge ran";

    Form1->N11->Click();
    form.ComboBox5->SetText("杯子");
    form.Edit5->SetText("张三");
    form.ComboBox1->SetText("浙江省");
    form.Edit13->SetText("13800000001");
    // This saves the order and leaves the form open, which SavedSinceShow records for the closing
    // that follows.
    form.SpeedButton6->Click();
    ASSERT_EQ(form.SavedSinceShow, 1);
    // Set once more, because only a change from 1 to 0 shows that closing ran the merge. The
    // thread is waited for before the flag is read.
    Form1->OrdersChanged = 1;
    form.SpeedButton3->Click();  // × after a save confirms first: the merge runs
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(Form1->OrdersChanged, 0);
}

TEST_F(EntryForm, OptionsAndHelpPanels) {
    Start();
    TForm10& form = OpenNew();
    // The two options are given opposite values, so a panel that mixed up its boxes would be
    // noticed.
    Form1->EntryItemSpec = 0;
    Form1->EntryRecognize = 1;
    form.SpeedButton13->Click();
    EXPECT_TRUE(form.Panel9->Visible());
    EXPECT_EQ(form.Panel9->Left(), TCustomForm::s(265));
    EXPECT_EQ(form.Panel9->Caption(), "点增单或确定后自动清空：");
    EXPECT_FALSE(form.CheckBox2->Checked());
    EXPECT_TRUE(form.CheckBox3->Checked());
    form.CheckBox2->SetChecked(true);
    // The box was ticked just before, so closing by × has a change to discard. Opening the panel
    // again must load the stored values and not show the old tick.
    form.SpeedButton14->Click();
    EXPECT_FALSE(form.Panel9->Visible());
    EXPECT_EQ(Form1->EntryItemSpec, 0) << "× stores nothing";

    form.SpeedButton13->Click();
    EXPECT_FALSE(form.CheckBox2->Checked()) << "the boxes show what is stored";
    form.CheckBox2->SetChecked(true);
    form.CheckBox3->SetChecked(false);
    // Both boxes were turned over, so the button has to store a 1 and a 0.
    form.Button3->Click();
    EXPECT_FALSE(form.Panel9->Visible());
    EXPECT_EQ(Form1->EntryItemSpec, 1);
    EXPECT_EQ(Form1->EntryRecognize, 0);

    form.SpeedButton9->Click();
    EXPECT_TRUE(form.Panel5->Visible());
    EXPECT_EQ(form.Panel5->Left(), TCustomForm::s(88));
    EXPECT_EQ(form.Panel5->Top(), TCustomForm::s(8));
    // The help text starts with one line break and separates its 14 paragraphs by an empty line.
    // That makes 1 + 13 × 2 = 27 breaks and therefore the 28 lines counted below.
    const std::string expected =
        "\r\n　　收件人信息可直接录入也可一次性复制粘贴到下面订单信息中自动识别。如不能正确识别，请按正确格式"
        "\r\n\r\n　　调整后再按识别按钮。本软件电子面单获取支持开发区或其它新设区，如不能获取大头笔，请检查是否有"
        "\r\n\r\n　　错别字或与买家联系确定正确的地址。　　"
        "\r\n\r\n  　品名可以直接输入也可以选择。基础设置中添加商品简称后即可在此选择。如果是淘宝商品，点刷新按钮"
        "\r\n\r\n　　后可以自动添加，然后再设置简称。"
        "\r\n\r\n　　格式1 仅含收件信息。收件人电话地址顺序随意无需分隔，当地址后面紧跟国外、少数民族或其他容易误"
        "\r\n\r\n　　判的人名或公司简称时多数可根据场景进行识别，为了精确识别也可加空格、逗号等分隔符。"
        "\r\n\r\n　　因二三级城镇变化较快，二三级城镇应含“市”、“区”或“县”等关键字，省或自治区可省略，省份只"
        "\r\n\r\n　　含全部或只含前面2到3个字均可识别。如果不含地级市只有省和县级市或县也可自动识别，并自动补全。"
        "\r\n\r\n　　格式2和3 可含品名和收件信息。品名部分可只有品名也可包含规格和数量，并用空格分隔，与收件信息用"
        "\r\n\r\n　　换行分隔。如果没有换行也可用逗号分隔，但是品名内不能再含其它逗号。"
        "\r\n\r\n　　格式1或2或3 如果其中加上发件人信息也可自动识别，如：发件人李思13100000000，需带“发件人”或"
        "\r\n\r\n　　\"寄件人”关键字。"
        "\r\n\r\n　　如果一个订单有多件商品可点下面的更多按钮，然后点添加，添加后可直接修改或删除。";
    EXPECT_EQ(form.Memo2->Text(), expected);
    EXPECT_EQ(form.Memo2->Lines()->Count(), 28);
    form.Button1->Click();
    EXPECT_FALSE(form.Panel5->Visible());
}

// Whether a box shows its text whole: with the cursor at the text's end the box scrolled none of
// it out of sight, so the end lies one text width right of the start.
bool ShowsWhole(TEdit* box) {
    auto* edit = static_cast<QLineEdit*>(box->Widget());
    // Puts the cursor at a position and returns its horizontal place inside the box as drawn. The
    // text's own width is not used here, so it can serve as the measure to compare with.
    auto cursorAt = [edit](int position) {
        edit->setCursorPosition(position);
        edit->grab();  // a paint sets the scroll
        return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    };
    // The start is measured first, with the text scrolled fully back. If a text 150 wide sat in a
    // box 100 wide, showing its end would scroll it, and the distance would come out well short of
    // 150.
    const int start = cursorAt(0);
    return cursorAt(static_cast<int>(edit->text().size())) - start ==
           edit->fontMetrics().horizontalAdvance(edit->text());
}

TEST_F(EntryForm, TheOrderNumberAndTheTimeShowWholeBesideTheBuyerAndTheRecipient) {
    Start();
    TForm10& form = OpenNew();
    // A date and time written like 2023-12-14 23:58:58 has 19 characters; a shorter text would
    // make the width check below too easy.
    ASSERT_EQ(form.Edit2->Text().size(), 19u) << form.Edit2->Text();
    EXPECT_TRUE(ShowsWhole(form.Edit1)) << form.Edit1->Text();
    EXPECT_TRUE(ShowsWhole(form.Edit2)) << form.Edit2->Text();
    // An order opened for editing may carry a Pinduoduo number.
    form.Edit1->SetText("231214-123456789012345");
    form.Edit2->SetText("2023-12-14 23:58:58");
    EXPECT_TRUE(ShowsWhole(form.Edit1)) << form.Edit1->Text();
    EXPECT_TRUE(ShowsWhole(form.Edit2)) << form.Edit2->Text();
    // The row's labels and boxes follow each other without overlapping, inside the window.
    int right = 0;
    // The boxes are visited from left to right, and right carries the right edge of the previous
    // one. Each label is found by the name of its box with "Label" added, so renaming a box breaks
    // the pair.
    for (TEdit* box : {form.Edit1, form.Edit2, form.Edit10, form.Edit5}) {
        auto* label = dynamic_cast<TControl*>(form.FindComponent(box->Name() + "Label"));
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->Left(), right) << box->Name();
        EXPECT_GE(box->Left(), label->Left() + label->Width()) << box->Name();
        EXPECT_GE(box->Width(), TCustomForm::s(60)) << box->Name();
        right = box->Left() + box->Width();
    }
    auto* star = dynamic_cast<TControl*>(form.FindComponent("Edit5Star"));
    ASSERT_NE(star, nullptr);
    // After the loop, right is the edge of the last box, Edit5, so its star has to follow it and
    // still end inside the panel.
    EXPECT_GE(star->Left(), right);
    EXPECT_LE(star->Left() + star->Width(), form.Panel1->Width());
}

// The stored options as start-up hands them to the form.
TEST(EntryFormCreation, FollowsTheStoredGoodsAreaAndPasteFormat) {
    // The stored format is not always taken as it is: 0 and 6 lead to 5, 2 leads to 3, and 4 stays
    // 4. Each case also names the radio button that must be checked.
    const struct {
        int pasteFormat, moreShown;
        const char* chosen;
        int stored;
    } cases[] = {
        {0, 1, "RadioButton3", 5}, {6, 0, "RadioButton3", 5}, {2, 0, "RadioButton1", 3}, {4, 0, "RadioButton2", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasteFormat);
        // Each case gets its own folder, so no settings carry over from the one before.
        qlktest::ProgramFolder folder;
        {
            // The inner block ends the settings object before the program starts, so the file is
            // complete when it is read.
            TIniFile settings(folder.File("daviz.dba").string());
            settings.WriteInteger("pacid", "f10rd", c.pasteFormat);
            settings.WriteInteger("pacid", "f10m1", c.moreShown);
        }
        qlktest::StartedProgram program(folder);
        program.Start();
        TForm10& form = *Form10;
        auto* chosen = dynamic_cast<TRadioButton*>(form.FindComponent(c.chosen));
        ASSERT_NE(chosen, nullptr);
        EXPECT_TRUE(chosen->Checked());
        EXPECT_EQ(Form1->PasteFormat, c.stored);
        EXPECT_EQ(form.DBGridEh1->Visible(), c.moreShown == 1);
        EXPECT_EQ(form.SpeedButton12->Caption(), c.moreShown == 1 ? "收起︽" : "更多︾");
        // The full height of 528 includes the goods area; when it is closed, the form is lower by
        // the height of the grid and the paste box takes the grid's place.
        EXPECT_EQ(form.ClientHeight(), TCustomForm::s(528) - (c.moreShown == 1 ? 0 : form.DBGridEh1->Height()));
        EXPECT_EQ(form.Memo1->Top(), c.moreShown == 1 ? TCustomForm::s(323) : form.DBGridEh1->Top());
        EXPECT_EQ(form.Label73->Top(), form.Memo1->Top() + TCustomForm::s(7));
    }
}

}  // namespace
