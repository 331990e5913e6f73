// Batch remark and total weight from the order grid's menu, over the working file and the
// archive, and 设为已发货.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "OrderRows.h"
#include "core/Unit1.h"
#include "core/Unit16.h"
#include "support/StartedProgram.h"

namespace {

using qlktest::InsertOrderRow;
using qlktest::Query;
using qlktest::Rows;
using qlktest::Today;
using qlktest::WaitingLine;
using Texts = std::vector<std::string>;

// Drives the batch remark, batch weight and ship commands of the order grid on a started program
// and reads the results back by SQL. Each test gets fresh copies of six order rows in the working
// file and five in the archive, written before Start so that the list loads them. Tests then tick
// rows, send a value through the shared entry panel and compare both files. Whatever a command
// must leave alone shows by the starting remark 旧 and weight 1.
class BatchCommands : public ::testing::Test {
protected:
    BatchCommands() {
        // T1 ticked and archived, T2 ticked, M a ticked merged order in the archive, U neither
        // ticked nor listed first, X ticked but shipped, so outside the list.
        Add("T1", {{"outb", "2"}, {"pay_time", Today("12:00:00")}}, true);
        Add("T2", {{"pay_time", Today("11:50:00")}}, false);
        Add("M1", {{"tid", "M"}, {"ordercount", "2"}, {"outb", "2"}, {"pay_time", Today("11:40:00")}}, true);
        Add("M2",
            {{"tid", "M"},
             {"gid", "3"},
             {"orderno", "2"},
             {"ordercount", "2"},
             {"outb", "2"},
             {"pay_time", Today("11:40:00")}},
            true);
        Add("U", {{"outb", "2"}, {"pay_time", Today("11:30:00")}}, true);
        Add("X", {{"gid", "1"}, {"statu", "已发货"}, {"outb", "2"}, {"pay_time", Today("11:20:00")}}, true);
    }
    // Writes the row to the working file and, when archived, an identical copy to the archive. T2
    // is added without a copy, so the archive holds five rows against the working file's six.
    void Add(const std::string& orderNo, const qlktest::Columns& columns, bool archived) {
        qlktest::Columns all = columns;
        all.insert(all.end(), {{"卖家备注", "旧"}, {"总重", "1"}});
        InsertOrderRow(folder_.OrderDb(), WaitingLine(orderNo, all));
        if (archived) InsertOrderRow(folder_.BackupDb(), WaitingLine(orderNo, all));
    }
    void Start() {
        program_.Start();
        Form1->CheckBox47->SetChecked(false);
    }
    // The click handler works on the current row, so Locate has to come first, and the grid stays
    // on that order afterwards. A failed ASSERT leaves only this helper, not the test that called
    // it.
    void Tick(const char* orderNo) {
        ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant(orderNo)));
        Form1->DBGridEh1CellClick(Form1->DBGridEh1->Columns()->Items(0));
    }
    void TickListed() {
        for (const char* orderNo : {"T1", "T2", "M1"}) Tick(orderNo);
    }
    // Remark and weight share this panel, its box and its confirm button, so the menu item decides
    // what the value means. Whether the panel closes is left to the caller, since a refused value
    // keeps it open. A test that expects a message must queue its answer before calling this.
    void Apply(TMenuItem* command, const std::string& value) {
        command->Click();
        EXPECT_TRUE(Form1->Panel63->Visible());
        Form1->Edit25->SetText(value);
        Form1->Button6->Click();
    }
    // The column text goes into the SQL as it stands, so an expression such as 总重 || 卖家备注 works
    // too. Sorting by order number gives the comparisons a fixed row order.
    Rows Values(const std::filesystem::path& db, const char* column) {
        return Query(db, std::string("select 订单号, ") + column + " from shou order by 订单号");
    }

    // Must stay declared before program_, which is constructed from it and destroyed ahead of it.
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

TEST_F(BatchCommands, ThePanelHidesTheListUnderIt) {
    Start();
    Form1->Show();
    // Rows have to lie under the panel, or an empty list would let the test pass with nothing to
    // show through.
    ASSERT_GT(Form1->MemTableEh1->RecordCount(), 2);
    Form1->N42->Click();
    const QImage shot = Form1->Widget()->grab().toImage();
    const QPoint panel = Form1->Panel63->Widget()->mapTo(Form1->Widget(), QPoint());
    // Left of 确定 and under the entry box the panel holds nothing: only its own face shows there.
    const QColor face = shot.pixelColor(panel + QPoint(TCustomForm::s(8), TCustomForm::s(70)));
    int otherPixels = 0;
    // Before s() is applied the scan covers x 4 to 235 and y 66 to 91. The sampled point (8, 70)
    // lies inside it, so a single differing pixel is enough to fail.
    for (int y = TCustomForm::s(66); y < TCustomForm::s(92); ++y)
        for (int x = TCustomForm::s(4); x < TCustomForm::s(236); ++x)
            if (shot.pixelColor(panel + QPoint(x, y)) != face) ++otherPixels;
    EXPECT_EQ(otherPixels, 0) << "the list shows through the panel";
}

TEST_F(BatchCommands, ARemarkGoesToTheTickedListedOrdersAndTheirArchivedCopies) {
    Start();
    TickListed();
    // Moves off the ticked rows onto U, which is not ticked. A remark written to the current row
    // instead of the ticked ones would show up in U, and the saved position shows whether the grid
    // comes back to it.
    ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant("U")));
    const int row = Form1->MemTableEh1->RecNo();
    // The apostrophe would end an SQL string literal early, so the remark has to reach the
    // database unharmed.
    Apply(Form1->N40, "it's 加急");
    EXPECT_FALSE(Form1->Panel63->Visible());
    const std::string v = "it's 加急";
    // Of merged order M only the head row M1 changes here, while M2 keeps 旧; in the archive both
    // rows change.
    EXPECT_EQ(Values(folder_.OrderDb(), "卖家备注"),
              (Rows{{"M1", v}, {"M2", "旧"}, {"T1", v}, {"T2", v}, {"U", "旧"}, {"X", "旧"}}))
        << "head rows of the listed ticked orders";
    EXPECT_EQ(Values(folder_.BackupDb(), "卖家备注"), (Rows{{"M1", v}, {"M2", v}, {"T1", v}, {"U", "旧"}, {"X", "旧"}}))
        << "every archived row of those orders";
    EXPECT_EQ(Form1->MemTableEh1->RecNo(), row);
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("订单号")->AsString(), "U");
    EXPECT_TRUE(program_.Dialogs().Messages().empty());
}

TEST_F(BatchCommands, WithNothingTickedTheCurrentOrderTakesTheWeight) {
    Start();
    ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant("U")));
    // The blanks around the number are accepted: " 12 " is stored as 12.0.
    Apply(Form1->N42, " 12 ");
    EXPECT_EQ(Values(folder_.OrderDb(), "总重"),
              (Rows{{"M1", "1.0"}, {"M2", "1.0"}, {"T1", "1.0"}, {"T2", "1.0"}, {"U", "12.0"}, {"X", "1.0"}}));
    EXPECT_EQ(Query(folder_.BackupDb(), "select 总重 from shou where 订单号='U'"), (Rows{{"12.0"}}));
    EXPECT_EQ(Values(folder_.BackupDb(), "总重").size(), 5u);
}

TEST_F(BatchCommands, AWeightThatIsNoWholeNumberChangesNothing) {
    Start();
    for (const char* weight : {"12a", "", "-5", "1.5"}) {
        // The answer is queued first because the refusal message appears inside Apply.
        program_.Dialogs().AnswerMessage();
        Apply(Form1->N42, weight);
        EXPECT_TRUE(Form1->Panel63->Visible()) << weight;
    }
    // Exactly one message for each of the four values, all with the same text.
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts(4, "总重量必须输入一个有效的纯数字！"));
    Form1->Button7->Click();
    EXPECT_FALSE(Form1->Panel63->Visible());
    Form1->N40->Click();
    EXPECT_EQ(Form1->Label69->Caption(), "将所有被选订单统一备注为：");
    EXPECT_EQ(Form1->Edit25->Text(), "1.5") << "the box keeps the last text";
    // A second way to close the panel, next to Button7 above.
    Form1->SpeedButton72->Click();
    EXPECT_FALSE(Form1->Panel63->Visible());
    // Weight and remark are joined into one text, so "1.0旧" proves both untouched in a single
    // comparison.
    for (const auto& db : {folder_.OrderDb(), folder_.BackupDb()})
        for (const auto& row : Values(db, "总重 || 卖家备注")) EXPECT_EQ(row[1], "1.0旧") << row[0];
}

TEST_F(BatchCommands, AFailureOrAMissingRightLeavesBothFilesAsTheyWere) {
    Start();
    TickListed();
    // Makes every update of the archive's orders fail while the working file stays writable. The
    // remark must then be missing from both files, not kept in the one that could take it.
    qlktest::Execute(folder_.BackupDb(),
                     "create trigger refuse before update on shou begin select raise(abort, 'disk full'); end");
    program_.Dialogs().AnswerMessage();
    Apply(Form1->N40, "新");
    ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
    // Compares only the beginning of the message, since the rest depends on the error reported.
    EXPECT_EQ(program_.Dialogs().MessageTexts()[0].rfind("备注未能保存，", 0), 0u)
        << program_.Dialogs().MessageTexts()[0];

    Form1->ADOConnection2->Execute("update userid set odedit=0");
    // Changing the table is not enough for the running program, so the rights are read again. The
    // trigger is still in place, yet the refusal must now name the missing right and not the
    // failed save.
    Form16->LoadLoginRights();
    program_.Dialogs().AnswerMessage();
    Apply(Form1->N40, "新");
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), "无此权限，请用主账号登录！");
    for (const auto& db : {folder_.OrderDb(), folder_.BackupDb()})
        for (const auto& row : Values(db, "卖家备注")) EXPECT_EQ(row[1], "旧") << row[0];
}

// The list a quick search shows is all the seller sees: ticking every order, or the first ones,
// and the remark after it reach only those, never the rest of the time window.
TEST_F(BatchCommands, AfterAQuickSearchTheSelectBoxAndTheRemarkReachOnlyTheOrdersFound) {
    // Only the working file gets the new name. The archived M1 and M2 keep their old one, so the
    // remark can reach them only through the order, not through the searched name.
    qlktest::Execute(folder_.OrderDb(), "update shou set 姓名='王小明' where 订单号 in ('T2','M1','M2')");
    Start();
    auto ticked = [&] { return Query(folder_.OrderDb(), "select 订单号 from shou where gid=1 order by 订单号"); };
    // Two heads are found, fewer than 20, so both choices must tick the same rows. Unticking at
    // the end of a round lets the next one start from none.
    for (const char* count : {"全部", "20"}) {
        SCOPED_TRACE(count);
        Form1->Edit22->SetText("王小明");
        Form1->SpeedButton67->Click();
        Form1->ComboBox16->SetText(count);
        Form1->CheckBox1->SetChecked(true);
        EXPECT_EQ(ticked(), (Rows{{"M1"}, {"T2"}})) << "the heads of the orders found";
        Form1->CheckBox1->SetChecked(false);
        EXPECT_EQ(ticked(), Rows{});
    }
    Form1->CheckBox1->SetChecked(true);
    Apply(Form1->N40, "加急");
    EXPECT_EQ(Values(folder_.OrderDb(), "卖家备注"),
              (Rows{{"M1", "加急"}, {"M2", "旧"}, {"T1", "旧"}, {"T2", "加急"}, {"U", "旧"}, {"X", "旧"}}));
    EXPECT_EQ(Values(folder_.BackupDb(), "卖家备注"),
              (Rows{{"M1", "加急"}, {"M2", "加急"}, {"T1", "旧"}, {"U", "旧"}, {"X", "旧"}}));
}

TEST_F(BatchCommands, SetShippedPressesTheShipButton) {
    Start();
    int pressed = 0;
    // Replaces the button's real handler with a counter, so nothing is shipped and the test sees
    // only that the menu item goes through the button.
    Form1->SpeedButton12->OnClick = [&pressed](TObject*) { ++pressed; };
    // The menu is never shown here, so its popup handler is called by hand before the items'
    // enabled state is checked.
    Form1->PopupMenu2->OnPopup(Form1->PopupMenu2);
    for (TMenuItem* item : {Form1->N29, Form1->N40, Form1->N42}) EXPECT_TRUE(item->Enabled()) << item->Caption();
    Form1->N29->Click();
    EXPECT_EQ(pressed, 1);
}

}  // namespace
