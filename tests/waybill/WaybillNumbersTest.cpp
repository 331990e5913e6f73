// Plain waybill numbers: the next number of a pad, numbers typed into the grid, and ticked
// orders numbered up or down from a typed base.
#include <gtest/gtest.h>

#include <optional>

#include "CommandFixture.h"
#include "core/domain/OrderWriters.h"
#include "waybill/WaybillNumbers.h"

namespace {

using qlk::waybill::NumberAt;

TEST(WaybillNumberArithmetic, CountsTheLastEightCharactersAndKeepsTheirWidth) {
    // The base is cut before its last eight characters: "1234500000099" is "12345" and "00000099",
    // and one step gives "00000100" behind the same front. In "YT1234567X" the last eight are
    // "1234567X", which is no number, so there is no result. From "P00000001" a step of -1 still
    // reaches zero, while -2 would give -1 and yields nothing.
    const struct {
        const char* base;
        long long step;
        std::optional<std::string> expected;
    } cases[] = {
        {"1234500000099", 1, "1234500000100"},  // zeros of the counter stay
        {"AB00000099", 1, "AB00000100"},
        {"57", 1, "58"},  // eight characters or fewer are all counter
        {"57", 2, "59"},
        {"99999999", 1, "100000000"},  // a carry past the width makes it longer
        {"XY99999999", 1, "XY100000000"},
        {"P00000001", -1, "P00000000"},
        {"P00000001", -2, std::nullopt},  // never below zero
        {"YT1234567X", 1, std::nullopt},  // a counter that is no number
        {"", 1, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberAt(c.base, c.step), c.expected) << c.base << " step " << c.step;
}

class PlainNumbers : public ::testing::Test, protected waybilltest::CommandFixture {
protected:
    PlainNumbers() {
        // numbo holds the number last used, not the next free one, so the first order gets ...100.
        // Ending in 99 makes that first step carry over two digits.
        UseTab("圆通普通", "多打", {{"numbo", "1234500000099"}, {"wpid", "YTO-ID"}, {"code", "YTO"}});
        // Rows follow this order, so ShowOrders(3) stands on N3. The derived tests depend on these
        // positions for what lies above or below the base.
        for (const char* no : {"N1", "N2", "N3", "N4", "N5", "N6", "N7"}) AddOrder(no);
    }
};

TEST_F(PlainNumbers, GetNumberGivesEachOrderTheNextNumberAndTheTemplateKeepsIt) {
    ShowOrders(1);
    Form1->N4->Click();
    ShowOrders(2);
    // The second draw must start from what the first one stored: ...099 gives ...100 to N1, then
    // ...100 gives ...101 to N2.
    Form1->N4Click(nullptr);
    EXPECT_EQ(Stored("N1", "快递单号"), "1234500000100");
    EXPECT_EQ(Stored("N2", "快递单号"), "1234500000101") << "two orders never share a number";
    EXPECT_EQ(Stored("N2", "快递"), "圆通普通");
    EXPECT_EQ(Stored("N2", "cpcode"), "YTO-ID");
    EXPECT_EQ(StoredTemplate("圆通普通", "numbo"), "1234500000101");
    // The template row in memory has to move together with the stored one; otherwise the two would
    // disagree about which number was used last.
    EXPECT_EQ(Form2->MemTableEh1->FieldByName("numbo")->AsString(), "1234500000101");
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("快递单号")->AsString(), "1234500000101");
}

TEST_F(PlainNumbers, GetNumberRefusesATemplateThatNeverPrinted) {
    // An empty numbo leaves nothing to count from, so the command must refuse and leave the order
    // without a number.
    UseTab("中通普通", "多打", {{"numbo", ""}});
    ShowOrders(1);
    Dialogs().AnswerMessage();
    Form1->N4Click(nullptr);
    EXPECT_EQ(Dialogs().MessageTexts(),
              std::vector<std::string>{"该类型面单未曾打印，普通面单只能从历史单号中自动获取！"});
    EXPECT_EQ(Stored("N1", "快递单号"), "");
}

TEST_F(PlainNumbers, TypingIntoAThermalTemplatesNumbersIsRefused) {
    UseTab("电子", "热敏");
    ShowOrders(1);
    Dialogs().AnswerMessage();
    Form1->N5->Click();
    EXPECT_EQ(Dialogs().MessageTexts(), std::vector<std::string>{"电子面单单号不可修改！"});
    // The refusal also leaves manual entry off, so keys pressed afterwards do not arm a number for
    // storing.
    EXPECT_EQ(Form1->ManualEntryMode, 0);
}

// Rows 2, 5 and 6 ticked, the base typed into row 3.
class SequentialNumbers : public PlainNumbers {
protected:
    // The PlainNumbers constructor has already added the orders, and base_ has its initial value
    // before this body starts although it is declared last, so both can be used here.
    SequentialNumbers() {
        // N2 lies above the base in row 3, N5 and N6 below it, and N4 stays unticked between them.
        // A run therefore has to skip by position as well as by tick.
        for (const char* no : {"N2", "N5", "N6"})
            Form1->ADOConnection2->Execute("update shou set gid=1 where 订单号=?", {Variant(no)});
        // A gid of 2 marks a merged row, which a run must not take for a ticked one with gid 1.
        Form1->ADOConnection2->Execute("update shou set gid=2 where 订单号='N7'");
        ShowOrders(3);
        // Manual entry has to be on before TypeNumber, since a key pressed outside it arms nothing
        // and the post would store no number.
        Form1->N5Click(nullptr);
        TypeNumber(base_);
    }
    // Imitates typing into the grid: select the number column, press a key to arm the pending
    // number, then edit and post. The key must come before the post, because a post with nothing
    // armed leaves the stored order alone.
    void TypeNumber(const std::string& number) {
        TMemTableEh& rows = *Form1->MemTableEh1;
        Form1->DBGridEh1->SetSelectedIndex(8);
        // The character only does the arming; the number stored is the one set on the field, so
        // '1' serves for any number.
        wchar_t key = L'1';
        Form1->DBGridEh1KeyPress(Form1->DBGridEh1, key);
        rows.Edit();
        rows.FieldByName("快递单号")->SetAsString(number);
        rows.Post();
    }
    std::string base_ = "7700000000098";
};

TEST_F(SequentialNumbers, NumberTheTickedOrdersBelowTheBaseUpOrDown) {
    // From base ...098 the up run gives ...099 and ...100, and the down run ...097 and ...096. The
    // template keeps the highest number of the run: ...100 going up, but the base ...098 itself
    // going down.
    const struct {
        void (TForm1::*command)(TObject*);
        const char* row5;
        const char* row6;
        const char* last;
    } cases[] = {{&TForm1::N1Click, "7700000000099", "7700000000100", "7700000000100"},
                 {&TForm1::N2Click, "7700000000097", "7700000000096", "7700000000098"}};
    // Both commands run on the same orders, so the down run also has to replace the numbers of the
    // up run and take numbo back from ...100 to ...098.
    for (const auto& c : cases) {
        (Form1->*c.command)(nullptr);
        EXPECT_EQ(Stored("N3", "快递单号"), base_);
        EXPECT_EQ(Stored("N3", "快递"), "圆通普通");
        EXPECT_EQ(Stored("N2", "快递单号"), "") << "rows above the base keep theirs";
        EXPECT_EQ(Stored("N4", "快递单号"), "") << "unticked rows use up no number";
        EXPECT_EQ(Stored("N5", "快递单号"), c.row5);
        EXPECT_EQ(Stored("N6", "快递单号"), c.row6);
        EXPECT_EQ(Stored("N6", "cpcode"), "YTO-ID");
        EXPECT_EQ(Stored("N7", "快递单号"), "") << "merged rows use up no number";
        EXPECT_EQ(StoredTemplate("圆通普通", "numbo"), c.last);
        EXPECT_EQ(Form2->MemTableEh1->FieldByName("numbo")->AsString(), c.last);
        EXPECT_EQ(Form1->ManualNumberPending, 0) << "nothing stays armed for another order's post";
        EXPECT_EQ(Form1->MemTableEh1->FieldByName("快递单号")->AsString(), base_) << "the grid shows the run";
    }
}

TEST_F(SequentialNumbers, ADownRunStopsBeforeZeroAndSaysSo) {
    // This replaces the base typed by the constructor. Counting down, N5 gets P00000000, and N6
    // would need a number below zero, so the run ends there with a message.
    TypeNumber("P00000001");
    Dialogs().AnswerMessage();
    Form1->N20->Click();
    EXPECT_EQ(Stored("N5", "快递单号"), "P00000000");
    EXPECT_EQ(Stored("N6", "快递单号"), "");
    EXPECT_EQ(Dialogs().MessageTexts(), std::vector<std::string>{"单号已递减到0，后面勾选的订单没有录入单号！"});
}

TEST_F(SequentialNumbers, WithoutTickedOrdersBelowOnlyTheBaseIsStored) {
    // Row 6 is ticked, but a run looks only at the rows below its base. The one left is N7, a
    // merged row, so there is nothing to number.
    ShowOrders(6);
    TypeNumber("55");
    Dialogs().AnswerMessage();
    Form1->N19->Click();
    EXPECT_EQ(Dialogs().MessageTexts(), std::vector<std::string>{"请选择要自动录入的订单！"});
    EXPECT_EQ(Stored("N6", "快递单号"), "55");
    // Typing a base does not move the template's number, and neither does a run that numbers no
    // order.
    EXPECT_EQ(StoredTemplate("圆通普通", "numbo"), "1234500000099");
}

TEST_F(SequentialNumbers, ATypedNumberIsStoredWithTheTabsCourierOnlyInManualEntry) {
    // The number checked here was typed by the constructor while manual entry was on; posting it
    // stored the tab's courier too and cleared the pending mark.
    EXPECT_EQ(Stored("N3", "快递单号"), base_);
    EXPECT_EQ(Stored("N3", "快递"), "圆通普通");
    EXPECT_EQ(Form1->ManualNumberPending, 0);

    Form1->N6Click(nullptr);  // 禁止修改
    ShowOrders(4);
    Form1->DBGridEh1->SetSelectedIndex(8);
    wchar_t key = L'9';
    Form1->DBGridEh1KeyPress(Form1->DBGridEh1, key);
    EXPECT_EQ(Form1->ManualNumberPending, 0) << "a key outside manual entry arms nothing";
    TMemTableEh& rows = *Form1->MemTableEh1;
    // The same edit and post as in TypeNumber, but with nothing armed, so "STRAY" must not reach
    // the stored order.
    rows.Edit();
    rows.FieldByName("快递单号")->SetAsString("STRAY");
    rows.Post();
    EXPECT_EQ(Stored("N4", "快递单号"), "");
}

// A print batch, a number run or a ship run reads the orders first and writes them later by id:
// a number typed or counted meanwhile would be overwritten or printed on the wrong label.
TEST_F(SequentialNumbers, NoNumberIsWrittenWhileABatchWritesTheOrders) {
    const std::string refused = "正在打印订单，请等这次打印完成后再修改订单！";
    // The hold is kept in a named variable so that it lasts to the end of the test and every press
    // below meets a running batch.
    const qlk::core::OrderWriters::Hold batch = Form1->RunSession().Writers.TryBegin(qlk::core::OrderJob::PrintBatch);
    // Without the hold the commands would be free to write, and the checks below would say nothing
    // about refusal.
    ASSERT_TRUE(batch);
    const struct {
        const char* what;
        void (*press)();
    } presses[] = {
        {"获取单号", [] { Form1->N4->Click(); }},
        {"单号递增", [] { Form1->N19->Click(); }},
        {"单号递减", [] { Form1->N20->Click(); }},
        {"录入快递单号", [] { Form1->N18Click(nullptr); }},
    };
    for (const auto& p : presses) {
        // Each press raises one message and needs its own answer. The texts pile up over the loop,
        // hence the look at the last one.
        Dialogs().AnswerMessage();
        p.press();
        EXPECT_EQ(Dialogs().MessageTexts().back(), refused) << p.what;
        EXPECT_EQ(Stored("N5", "快递单号"), "") << p.what;
        EXPECT_EQ(Stored("N6", "快递单号"), "") << p.what;
        EXPECT_EQ(StoredTemplate("圆通普通", "numbo"), "1234500000099") << p.what;
    }
    EXPECT_EQ(Stored("N3", "快递单号"), base_) << "the base typed before the batch stays";

    Dialogs().AnswerMessage();
    // Typing is refused as well, while the batch runs: the post must not store the number, and the
    // grid row has to return to base_ instead of showing a number the order does not have.
    TypeNumber("8800000000001");
    EXPECT_EQ(Dialogs().MessageTexts().back(), refused);
    EXPECT_EQ(Stored("N3", "快递单号"), base_);
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("快递单号")->AsString(), base_) << "the grid shows what is stored";
}

}  // namespace
