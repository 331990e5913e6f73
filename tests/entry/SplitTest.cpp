// 分单: the ticked goods lines of an opened order become an order of their own, or a single line is
// cut in two by its quantity; checks first, one transaction, the list reloaded afterwards.
#include <functional>
#include <optional>

#include "EntryFixture.h"
#include "contents/OrderRows.h"
#include "orders/domain/OrderTable.h"

namespace {

using qlktest::Query;
using qlktest::Rows;
using qlktest::Texts;

class Splitting : public qlktest::EntryForm {
protected:
    // The order T3 of `lines` lines, quantities 1, 2, 3 …, price 10, opened by 拆分订单.
    TForm10& OpenOrder(int lines, const std::string& detail = "文三路1号") {
        Form1->ADOConnection2->Execute("delete from shou");
        for (int line = 1; line <= lines; ++line)
            qlktest::InsertOrderRow(folder_.OrderDb(),
                                    qlktest::WaitingLine("T3", {{"订单号", "T3-" + std::to_string(line)},
                                                                {"orderno", std::to_string(line)},
                                                                {"ordercount", std::to_string(lines)},
                                                                {"gid", line == 1 ? "0" : "3"},
                                                                {"channel", "OTHERS"},
                                                                {"姓名", line == 1 ? "王五" : ""},
                                                                {"name", "王五"},
                                                                {"手机", "13800000001"},
                                                                {"省", "浙江省"},
                                                                {"城市", "杭州市"},
                                                                {"区", "西湖区"},
                                                                {"详细地址", detail},
                                                                {"品名", "杯子" + std::to_string(line)},
                                                                {"数量", std::to_string(line)},
                                                                {"单价", "10"},
                                                                {"付款总额", "60"},
                                                                {"运费", "5"},
                                                                {"内件信息", "杯子*" + std::to_string(line)}}));
        qlk::orders::ReloadOrderList(Form1->RunSession());
        EXPECT_TRUE(Form1->MemTableEh1->Locate("tid", Variant("T3")));
        Form1->N22->Click();
        return *Form10;
    }
    static void Tick(TForm10& form, std::initializer_list<int> lines) {
        for (int line : lines) {
            form.MemTableEh1->SetRecNo(line);
            form.DBGridEh1->OnCellClick(form.DBGridEh1->Columns()->Items(0));
        }
    }
    Rows Stored(const std::string& columns) {
        return Query(folder_.OrderDb(), "select " + columns + " from shou order by tid='T3' desc, tid, orderno");
    }
};

TEST_F(Splitting, TheTickedLinesBecomeAnOrderOfTheirOwn) {
    Start();
    const struct {
        const char* name;
        int lines;
        std::function<void(TForm10&)> prepare;
        const char* columns;
        Rows rows;  // the staying order first
        int staying;
        const char* detailShown = nullptr;
    } cases[] = {
        {"line 3 of three",
         3,
         [](TForm10& f) { Tick(f, {3}); },
         "品名, tid='T3', 订单号, orderno, ordercount, gid, 总数量, 付款总额, 运费, coalesce(付款方式, '')=tid, 姓名",
         {{"杯子1", "1", "T3-1", "1", "2", "0", "3", "60.0", "5.0", "0", "王五"},
          {"杯子2", "1", "T3-2", "2", "2", "3", "0", "0.0", "0.0", "0", ""},
          {"杯子3", "0", "T3-3", "1", "1", "0", "3", "0.0", "0.0", "1", "王五"}},
         2},
        {"lines 2 and 3",
         3,
         [](TForm10& f) {
             Tick(f, {2, 3});
         },
         // The head of each part names the part's lines.
         "品名, orderno, ordercount, gid, 总数量, 内件信息",
         {{"杯子1", "1", "1", "0", "1", "杯子1  *1"},
          {"杯子2", "1", "2", "0", "5", "杯子2  *2\r\n杯子3  *3"},
          {"杯子3", "2", "2", "3", "0", ""}},
         1},
        {"a line added in the form",
         2,
         [](TForm10& f) {
             f.SpeedButton1->Click();
             Tick(f, {3});
         },
         "订单号=?, statu, channel, orderno, tid='T3'",
         // The form's number is the opened head's, T3-1; the appended line takes it.
         {{"1", "等待发货", "OTHERS", "1", "1"},
          {"0", "等待发货", "OTHERS", "2", "1"},
          {"1", "等待发货", "OTHERS", "1", "0"}},
         2},
        {"a detailed address repeating the region, an apostrophe, 到付",
         2,
         [](TForm10& f) {
             f.Edit9->SetText("浙江省杭州市西湖区文三路'1'号");
             f.Edit14->SetText("0571-'88");
             f.CheckBox4->SetChecked(true);
             Tick(f, {2});
         },
         "详细地址, 地址, 固话, type",
         {{"文三路\"1\"号", "浙江省杭州市西湖区文三路'1'号", "0571-88", "d2"},
          {"文三路\"1\"号", "浙江省杭州市西湖区文三路'1'号", "0571-88", "d2"}},
         1,
         "文三路'1'号"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TForm10& form = OpenOrder(c.lines);
        c.prepare(form);
        const std::string number = form.Edit1->Text();
        form.SpeedButton11->Click();
        const std::string columns = StringReplace(c.columns, "订单号=?", "订单号='" + number + "'");
        EXPECT_EQ(Stored(columns), c.rows);
        EXPECT_EQ(form.SplitDone, 1);
        EXPECT_EQ(form.MemTableEh1->RecordCount(), c.staying) << "the form keeps the staying part";
        if (c.detailShown) {
            EXPECT_EQ(form.Edit9->Text(), c.detailShown) << "the user sees the cleaned address";
        }
        form.SpeedButton8->Click();  // 确定 after a split writes nothing more
        if (Form1->MergeThread) Form1->MergeThread->WaitFor();
        EXPECT_EQ(Stored(columns), c.rows);
    }
}

// The part 分单 cuts off is addressed as the order: a line that heads it keeps its own recipient
// only where that is the order's (its platform id with it); a line that holds no name (an earlier
// version wrote it on the head only) or the platform's old masked one, where the seller has since
// readdressed the order, takes the order's. Where no row holds a name, the order's is the one its
// head shows, and a line added in the form takes it too.
TEST_F(Splitting, APartIsAddressedAsItsOrderWhateverItsLineHolds) {
    Start();
    const struct {
        const char* name;
        std::optional<std::string> lineName;  // of lines 2 and 3; none: null
        const char* lineMobile;
        const char* lineOaid;
        Rows part;             // the cut-off part's rows: 姓名, name, 手机, 电话, 地址, oaid
        bool headName = true;  // the head holds the merge's key name
        bool addLine = false;  // a line added with 添加 goes with line 3
    } cases[] = {
        {"no name on the line",
         std::nullopt,
         "13800000001",
         "",
         {{"王五", "王五", "13800000001", "13800000001", "浙江省杭州市西湖区文三路1号", ""}}},
        {"the platform's old masked name",
         "王**",
         "138****0001",
         "oaid-3",
         {{"王五", "王五", "13800000001", "13800000001", "浙江省杭州市西湖区文三路1号", ""}}},
        {"the order's own recipient",
         "王五",
         "13800000001",
         "oaid-3",
         {{"王五", "王五", "13800000001", "13800000001", "浙江省杭州市西湖区文三路1号", "oaid-3"}}},
        {"no name on any row, a line added",
         std::nullopt,
         "13800000001",
         "",
         {{"王五", "王五", "13800000001", "13800000001", "浙江省杭州市西湖区文三路1号", ""},
          {"", "王五", "13800000001", "", "", ""}},
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form1->ADOConnection2->Execute("delete from shou");
        for (int line = 1; line <= 3; ++line) {
            qlktest::Columns columns = {{"channel", "OTHERS"},
                                        {"手机", line == 1 ? "13800000001" : c.lineMobile},
                                        {"oaid", line == 1 ? "" : c.lineOaid},
                                        {"品名", "杯子" + std::to_string(line)}};
            if (line == 1 && c.headName) columns.emplace_back("name", "王五");
            if (line > 1 && c.lineName) columns.emplace_back("name", *c.lineName);
            qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::MergedLine("T3", line, 3, columns));
        }
        qlk::orders::ReloadOrderList(Form1->RunSession());
        ASSERT_TRUE(Form1->MemTableEh1->Locate("tid", Variant("T3")));
        Form1->N22->Click();
        TForm10& form = *Form10;
        if (c.addLine) form.SpeedButton1->Click();
        if (c.addLine)
            Tick(form, {3, 4});
        else
            Tick(form, {3});
        form.SpeedButton11->Click();
        ASSERT_EQ(form.SplitDone, 1);
        EXPECT_EQ(Query(folder_.OrderDb(),
                        "select 姓名, name, 手机, 电话, 地址, coalesce(oaid,'') from shou "
                        "where tid<>'T3' order by orderno"),
                  c.part);
        form.SpeedButton8->Click();
        if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    }
}

// 分单 of a printed order asks first, 否 the default, and 否 writes nothing. With 是 the label and
// its number stay with the order; the part cut off holds no number, so it is not printed and
// waits for a label of its own. The split by quantity asks as well.
TEST_F(Splitting, APrintedOrderIsSplitOnlyWhenTheSellerSaysSo) {
    Start();
    TForm10& form = OpenOrder(3);
    qlktest::Execute(folder_.OrderDb(),
                     "update shou set 快单打印=1, outb=1, printime='2023-12-11 10:00:00';"
                     "update shou set 快递单号='YT8801' where gid=0");
    Tick(form, {3});
    const Rows before = Stored("*");
    program_.Dialogs().AnswerMessage(IDNO);
    form.SpeedButton11->Click();
    ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
    const qlktest::ShownMessage& question = program_.Dialogs().Messages().front();
    EXPECT_EQ(question.text,
              "这个订单的快递单已经打印（单号YT8801），上面印有全部商品。拆分后这张快递单和单号留给原订单，"
              "拆出的商品另成一个未打印的订单，需要另外打印快递单。\n是否仍要拆分？");
    EXPECT_EQ(question.flags & (MB_YESNO | MB_DEFBUTTON2), unsigned(MB_YESNO | MB_DEFBUTTON2)) << "否 is the default";
    EXPECT_EQ(Stored("*"), before);
    EXPECT_EQ(form.SplitDone, 0);

    program_.Dialogs().AnswerMessage(IDYES);
    form.SpeedButton11->Click();
    EXPECT_EQ(Stored("品名, tid='T3', gid, coalesce(快递单号,''), 快单打印, outb"),
              (Rows{{"杯子1", "1", "0", "YT8801", "1", "1"},
                    {"杯子2", "1", "3", "", "1", "1"},
                    {"杯子3", "0", "0", "", "0", "0"}}));
    form.SpeedButton8->Click();
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();

    // One line of five, by its quantity.
    OpenOrder(1);
    qlktest::Execute(folder_.OrderDb(), "update shou set 数量=5");
    qlk::orders::ReloadOrderList(Form1->RunSession());
    ASSERT_TRUE(Form1->MemTableEh1->Locate("tid", Variant("T3")));
    Form1->N22->Click();
    TForm10& single = *Form10;
    qlktest::Execute(folder_.OrderDb(), "update shou set 快单打印=1, 快递单号='YT8802'");
    program_.Dialogs().AnswerMessage(IDNO);
    single.SpeedButton11->Click();
    EXPECT_FALSE(single.Panel20->Visible());
    program_.Dialogs().AnswerMessage(IDYES);
    single.SpeedButton11->Click();
    EXPECT_TRUE(single.Panel20->Visible());
    EXPECT_EQ(program_.Dialogs().Messages().size(), 4u) << "asked once at each split";
}

TEST_F(Splitting, RefusalsComeBeforeAnythingIsWrittenAndAFailureWritesNothing) {
    Start();
    TForm10& form = OpenOrder(3);
    program_.Dialogs().AnswerMessage().AnswerMessage().AnswerMessage().AnswerMessage();
    form.SpeedButton11->Click();
    Tick(form, {1});
    form.SpeedButton11->Click();
    Tick(form, {2});
    form.SpeedButton11->Click();
    Tick(form, {1});
    Form1->CheckBox47->SetChecked(true);
    form.SpeedButton11->Click();
    EXPECT_EQ(
        program_.Dialogs().MessageTexts(),
        (Texts{"请勾选需要拆分的订单！", "主订单无法被拆分,请选择下面子订单!", "主订单无法被拆分,请选择下面子订单!",
               "请先在订单管理页上方取消勾选“订单自动合并”，否则会重新合并！"}));
    Form1->CheckBox47->SetChecked(false);

    qlktest::Execute(folder_.OrderDb(),
                     "create trigger refuse before update of tid on shou when new.tid<>'T3' "
                     "begin select raise(abort, 'disk full'); end");
    const Rows before = Stored("*");
    program_.Dialogs().AnswerMessage();
    form.SpeedButton11->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts().back().rfind("分单失败，订单没有改动", 0), 0u);
    EXPECT_EQ(Stored("*"), before);
    EXPECT_EQ(form.SplitDone, 0);
    EXPECT_EQ(form.MemTableEh1->RecordCount(), 3);

    Form1->N11->Click();
    program_.Dialogs().AnswerMessage();
    form.SpeedButton11->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), "分单仅用于已合并订单的修改，新录入订单请使用增单分别录入！");
}

TEST_F(Splitting, ASingleLineIsCutInTwoByItsQuantity) {
    Start();
    TForm10& form = OpenOrder(1);
    Form1->ADOConnection2->Execute("update shou set 数量=5, 总数量=5, 内件信息='杯子*5' where tid='T3'");
    qlk::orders::ReloadOrderList(Form1->RunSession());
    Form1->MemTableEh1->Locate("tid", Variant("T3"));
    Form1->N22->Click();
    form.SpeedButton11->Click();
    ASSERT_TRUE(form.Panel20->Visible());

    for (const char* refused : {"5", "7", "0", "-1", "x"}) {
        SCOPED_TRACE(refused);
        program_.Dialogs().AnswerMessage();
        form.Edit20->SetText(refused);
        form.Button2->Click();
        EXPECT_EQ(program_.Dialogs().MessageTexts().back(), std::string(refused) == "5" || std::string(refused) == "7"
                                                                ? "拆分发货数量应小于已有数量！"
                                                                : "拆分数量必须是大于0的整数！");
        EXPECT_EQ(Stored("count(*)"), (Rows{{"1"}}));
    }
    form.Edit20->SetText("2");
    form.Button2->Click();
    const Rows split = {{"T3-1", "T30", "2", "2", "20.0", "-1", "杯子*2", "5.0"},
                        {"T3-1", "T31", "3", "3", "30.0", "-2", "杯子*3", "5.0"}};
    EXPECT_EQ(Stored("订单号, tid, 数量, 总数量, 付款总额, 付款方式, 内件信息, 运费"), split);
    EXPECT_FALSE(form.Panel20->Visible());
    EXPECT_EQ(qlktest::EntryForm::Line(form, 0)[4], "2");
    EXPECT_EQ(form.Edit3->Text(), "5") << "the fields still show the order as it was opened";

    form.SpeedButton8->Click();  // 确定 keeps both rows
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    EXPECT_EQ(Stored("订单号, tid, 数量, 总数量, 付款总额, 付款方式, 内件信息, 运费"), split);
}

}  // namespace
