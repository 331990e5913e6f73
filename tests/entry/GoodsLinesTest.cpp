// The goods lines of the manual order form: 添加, 删除 with its order rows, ticks, the single-line
// fields following the clicked line, and the goods area.
#include <QAbstractItemModel>

#include "EntryFixture.h"
#include "contents/OrderRows.h"

namespace {

using qlktest::Query;
using qlktest::Rows;
using qlktest::Texts;

// The constructor stores order T3 before the program starts: three rows with goods 杯子1 to 杯子3,
// quantities 1, 2 and 3, price 10 and freight 0. The goods therefore come to 10 + 20 + 30 = 60,
// the figure from which the totals in the tests below can be worked out.
class GoodsLines : public qlktest::EntryForm {
protected:
    GoodsLines() {
        for (int line = 1; line <= 3; ++line)
            qlktest::InsertOrderRow(folder_.OrderDb(),
                                    qlktest::WaitingLine("T3", {{"orderno", std::to_string(line)},
                                                                {"ordercount", "3"},
                                                                {"gid", line == 1 ? "0" : "3"},
                                                                {"channel", "OTHERS"},
                                                                {"姓名", "王五"},
                                                                {"品名", "杯子" + std::to_string(line)},
                                                                {"数量", std::to_string(line)},
                                                                {"单价", "10"},
                                                                {"运费", "0"}}));
    }
    // 拆分订单 on the three-line order: the form opens it with the goods area open.
    TForm10& OpenOrder() {
        // Starting comes after the rows are stored, so the main grid already holds T3 when Locate
        // looks for it.
        Start();
        EXPECT_TRUE(Form1->MemTableEh1->Locate("tid", Variant("T3")));
        Form1->N22->Click();
        return *Form10;
    }
    // Sorting by id keeps the order of insertion, so a renumbering shows as changed orderno values
    // and not as rows changing places.
    Rows Stored() { return Query(folder_.OrderDb(), "select 品名, ordercount, orderno from shou order by id"); }
    // The row counts from 1 and the column from 0. Setting RecNo alone does not run the click
    // handler, so it is called here directly. Column 0 is the tick and column 1 the goods name.
    void Click(TForm10& form, int row, int column = 1) {
        form.MemTableEh1->SetRecNo(row);
        form.DBGridEh1->OnCellClick(form.DBGridEh1->Columns()->Items(column));
    }
};

TEST_F(GoodsLines, DeletingALineTakesItsRowAtOnceAndNumbersTheRest) {
    TForm10& form = OpenOrder();
    ASSERT_EQ(form.MemTableEh1->RecordCount(), 3);
    // Deleting the middle line leaves a gap in the numbers: 杯子3 has to move from orderno 3 to 2,
    // and ordercount has to fall from 3 to 2 in both remaining rows.
    Click(form, 2);
    form.SpeedButton2->Click();
    EXPECT_EQ(Stored(), (Rows{{"杯子1", "2", "1"}, {"杯子3", "2", "2"}}));
    EXPECT_EQ(form.MemTableEh1->RecordCount(), 2);
    EXPECT_EQ(Fields(form), (Texts{"杯子3", "", "", "10", "3"})) << "the fields show the line that took its place";
    // The lines left are 10 × 1 and 10 × 3, so the total is 40.
    EXPECT_EQ(form.Edit4->Text(), "40");
    EXPECT_EQ(form.LineDeleted, 1);

    // The answer is queued before the click because the message comes up while the click is still
    // being handled. The first line is the main order and cannot be deleted, so both lines stay.
    program_.Dialogs().AnswerMessage();
    Click(form, 1);
    form.SpeedButton2->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts{"主订单无法删除,请选择下面的子订单!"});
    EXPECT_EQ(form.MemTableEh1->RecordCount(), 2);

    // A line added in the form has no row: the others are numbered all the same.
    form.SpeedButton1->Click();
    ASSERT_EQ(form.MemTableEh1->RecNo(), 3);
    // Every row gets the wrong number 9 first. Without that the rows would already read 1 and 2,
    // and the test could not tell whether deleting the line without a row renumbers them.
    Query(folder_.OrderDb(), "update shou set orderno=9");
    form.SpeedButton2->Click();
    EXPECT_EQ(Stored(), (Rows{{"杯子1", "2", "1"}, {"杯子3", "2", "2"}}));
}

TEST_F(GoodsLines, AFailedDeletionSaysSoAndLeavesLineAndRows) {
    TForm10& form = OpenOrder();
    // The trigger refuses any update that sets orderno, so the deletion fails at the renumbering.
    // Whatever it had written by then must be undone, which the three untouched rows show below.
    qlktest::Execute(folder_.OrderDb(),
                     "create trigger refuse before update of orderno on shou begin select raise(abort, 'disk'); end");
    program_.Dialogs().AnswerMessage();
    Click(form, 2);
    form.SpeedButton2->Click();
    ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the message and leaves the rest of its text open.
    EXPECT_EQ(program_.Dialogs().MessageTexts()[0].rfind("商品删除失败，订单没有改动", 0), 0u);
    EXPECT_EQ(Stored(), (Rows{{"杯子1", "3", "1"}, {"杯子2", "3", "2"}, {"杯子3", "3", "3"}}));
    EXPECT_EQ(form.MemTableEh1->RecordCount(), 3);
    EXPECT_EQ(form.LineDeleted, 0);
}

TEST_F(GoodsLines, TicksAndTheFieldsOfAClickedLine) {
    TForm10& form = OpenOrder();
    // A click in column 0 turns the tick over: "1" after the first click, "0" after the second.
    // Row 2 of the grid is index 1 for Line, which counts from 0.
    Click(form, 2, 0);
    EXPECT_EQ(Line(form, 1)[5], "1");
    Click(form, 2, 0);
    EXPECT_EQ(Line(form, 1)[5], "0");
    EXPECT_EQ(Fields(form), (Texts{"杯子2", "", "", "10", "2"}));

    form.MemTableEh1->SetRecNo(3);
    form.MemTableEh1->Edit();
    form.MemTableEh1->FieldByName("数量")->Clear();  // emptied in the grid's cell
    form.MemTableEh1->Post();
    form.DBGridEh1->OnColExit(form.DBGridEh1);
    EXPECT_EQ(form.Edit3->Text(), "1");
}

TEST_F(GoodsLines, AddingFillsALineFromTheFieldsAndTheTotal) {
    Start();
    TForm10& form = OpenNew();
    form.SpeedButton12->Click();
    // SetText stands for a change made by code: it reaches the current line but leaves the total
    // alone. Adding then makes two lines of 10 × 2, which is 40.
    form.Edit17->SetText("10");
    form.Edit3->SetText("2");
    form.SpeedButton1->Click();  // a copy of the current line
    EXPECT_EQ(form.Edit4->Text(), "40") << "添加 recomputes without typing";
    form.Edit17->SetText("5");
    form.Edit3->SetText("1");
    EXPECT_EQ(form.Edit4->Text(), "40");
    // The line changed to 5 × 1 is copied, so the sum is 20 + 5 + 5 = 30. The earlier 40 was still
    // shown until this click.
    form.SpeedButton1->Click();
    EXPECT_EQ(form.Edit4->Text(), "30");
    qlktest::Type(form.Edit17, "1");
    EXPECT_EQ(form.Edit4->Text(), "26") << "10 × 2, 5 × 1 and the new line 1 × 1";

    form.Edit17->SetText("");
    form.Edit3->SetText("");
    form.SpeedButton1->Click();
    EXPECT_EQ(Line(form, 3)[3], "0") << "an empty price adds 0";
    EXPECT_EQ(Line(form, 3)[4], "1") << "an empty quantity adds 1";

    // One text that is no number, one number above the range and one below it. Each attempt needs
    // its own queued answer.
    for (const char* price : {"abc", "1e308", "-5"}) {
        program_.Dialogs().AnswerMessage();
        form.Edit17->SetText(price);
        form.SpeedButton1->Click();
    }
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts(3, "单价必须是0到99999999.99之间的数字，请改正后再添加！"));
    EXPECT_EQ(form.MemTableEh1->RecordCount(), 4) << "nothing added";
    EXPECT_EQ(form.GoodsWriting, 0);
    Click(form, 2);
    EXPECT_EQ(Fields(form), (Texts{Line(form, 1)[0], "", "", "5", "1"})) << "the fields still follow the lines";
}

// The total follows the goods when a line is added, and when a price or quantity is typed over in
// the grid, and 确定 stores it with the lines it was made of.
TEST_F(GoodsLines, TheTotalFollowsALineAddedAndTypedOverInTheGrid) {
    // The stored total 82.3 differs from the goods sum of 60 on purpose: opening the order has to
    // show the stored amount and not a computed one.
    qlktest::Execute(folder_.OrderDb(),
                     "update shou set 省='浙江省', 手机='13800000001';"
                     "update shou set 付款总额=82.3 where orderno=1");
    TForm10& form = OpenOrder();
    ASSERT_EQ(form.Edit4->Text(), "82.3");
    form.SpeedButton1->Click();  // 添加: a copy of the first line, 10 × 1
    EXPECT_EQ(form.Edit4->Text(), "70");
    // The edits go through the model behind the grid, as a cell editor would commit them, and so
    // bypass the single-line fields.
    QAbstractItemModel* cells = form.DBGridEh1->View()->model();
    const struct {
        int column;
        const char* typed;
        const char* total;
    } edits[] = {{4, "5", "65"}, {5, "3", "75"}, {1, "杯垫", "75"}};
    for (const auto& e : edits) {
        SCOPED_TRACE(e.typed);
        // The model counts rows from 0, so row 3 is the fourth line, the one just added.
        ASSERT_TRUE(cells->setData(cells->index(3, e.column), QString::fromStdString(e.typed), Qt::EditRole));
        form.DBGridEh1->OnColExit(form.DBGridEh1);
        EXPECT_EQ(form.Edit4->Text(), e.total);
    }
    form.SpeedButton8->Click();
    // Confirming may start a merge in the background; it has to finish before the rows are read.
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    ASSERT_FALSE(form.Visible());
    // The order's total is kept on its first row and the other rows carry 0, so adding up the
    // column gives 75 once.
    EXPECT_EQ(Query(folder_.OrderDb(), "select 品名, 单价, 数量, 付款总额 from shou where tid='T3' order by orderno"),
              (Rows{{"杯子1", "10.0", "1", "75.0"},
                    {"杯子2", "10.0", "2", "0.0"},
                    {"杯子3", "10.0", "3", "0.0"},
                    {"杯垫", "5.0", "3", "0.0"}}));
}

TEST_F(GoodsLines, TheGoodsAreaOpensAndClosesAndIsRemembered) {
    Start();
    TForm10& form = OpenNew();
    // Both values are taken while the goods area is closed, so the second click can be checked
    // against the exact starting layout.
    const int height = form.ClientHeight(), memoTop = form.Memo1->Top();
    form.SpeedButton12->Click();
    // The window grows by the height of the grid, and the paste box moves down to make room for
    // it.
    EXPECT_EQ(form.ClientHeight(), height + form.DBGridEh1->Height());
    EXPECT_EQ(form.Memo1->Top(), TCustomForm::s(323));
    EXPECT_TRUE(form.SpeedButton1->Visible() && form.SpeedButton11->Visible() && form.SpeedButton2->Visible());
    EXPECT_EQ(Form1->EntryMoreShown, 1);
    form.SpeedButton12->Click();
    EXPECT_EQ(form.ClientHeight(), height);
    EXPECT_EQ(form.Memo1->Top(), memoTop);
    EXPECT_EQ(form.Label73->Top(), memoTop + TCustomForm::s(7));
    EXPECT_FALSE(form.DBGridEh1->Visible());
    EXPECT_EQ(Form1->EntryMoreShown, 0);
}

}  // namespace
