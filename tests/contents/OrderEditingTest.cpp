// The order editing commands as a user gives them from the order grid's menu and the order and
// history pages: the order form filled for editing, new and copied orders, splitting, deleting,
// the recipient reveal against the fake maker's server, and the form's saves checked in the file.
#include <gtest/gtest.h>

#include "OrderRows.h"
#include "core/Unit1.h"
#include "core/Unit16.h"
#include "core/Unit3.h"
#include "entry/Unit10.h"
#include "platform/text/Gbk.h"
#include "support/StartedProgram.h"

namespace {

using qlktest::InsertOrderRow;
using qlktest::Query;
using qlktest::Rows;
using qlktest::Today;
using qlktest::WaitingLine;
using Texts = std::vector<std::string>;

// The platform fields are held under both a Chinese and a Latin column name. 详细地址 begins with the
// value of town, and the tests count on that: the form is expected to show 科技园路1号 once 粤海街道 is cut
// off the front.
const qlktest::Columns kRecipient = {{"昵称", "小王"},
                                     {"buyer_nick", "小王"},
                                     {"姓名", "王五"},
                                     {"name", "王五"},
                                     {"手机", "13800000005"},
                                     {"固话", "0755-1234"},
                                     {"省", "广东省"},
                                     {"城市", "深圳市"},
                                     {"区", "南山区"},
                                     {"town", "粤海街道"},
                                     {"详细地址", "粤海街道科技园路1号"},
                                     {"channel", "OTHERS"}};

// Lays `more` over a copy of `base`: a name already there gets the new value in its old place, an
// unknown one is appended. With(kRecipient, {{"town", ""}, {"品名", "伞"}}) empties town and adds 品名
// at the end, so no column is named twice in the row to be inserted.
qlktest::Columns With(qlktest::Columns base, const qlktest::Columns& more) {
    for (const auto& [name, value] : more) {
        bool replaced = false;
        for (auto& [have, old] : base)
            if (have == name) old = value, replaced = true;
        if (!replaced) base.emplace_back(name, value);
    }
    return base;
}

// Rows go straight into the order file and reach the grid only when the program reads its list.
// Whatever a test wants listed is therefore inserted before Start(), or followed by a click on
// SpeedButton22, which reads the list again.
class OrderEditing : public ::testing::Test {
protected:
    // The list starts with six rows: S1, then M1 and M2, then the three lines of T3. Deletion
    // tests count from this number.
    OrderEditing() {
        // A single order, a merged order of two and a manual order of three lines, newest first in the list.
        Insert("S1", With(kRecipient, {{"品名", "帽子"},
                                       {"规格", "红色"},
                                       {"商家编码", "HAT"},
                                       {"单价", "12.5"},
                                       {"数量", "2"},
                                       {"付款总额", "25"},
                                       {"运费", "5"},
                                       {"type", "d2"},
                                       {"卖家备注", "加急"},
                                       {"保价金额", "100"},
                                       {"pay_time", Today("12:00:00")}}));
        // The head of a merged order carries the sum for both lines: 30 for the shirt and 20 for
        // the trousers give 付款总额 50.
        Insert("M1", With(kRecipient, {{"tid", "M1"},
                                       {"ordercount", "2"},
                                       {"品名", "T恤"},
                                       {"数量", "1"},
                                       {"单价", "30"},
                                       {"付款总额", "50"},
                                       {"pay_time", Today("11:00:00")}}));
        // A merged line keeps its own 订单号 but takes the head's tid, so the order is found as a
        // whole by tid='M1' while this row can still be located as M2.
        Insert("M2", With(kRecipient, {{"tid", "M1"},
                                       {"orderno", "2"},
                                       {"ordercount", "2"},
                                       {"gid", "3"},
                                       {"姓名", "已合并"},
                                       {"品名", "裤子"},
                                       {"数量", "1"},
                                       {"单价", "20"},
                                       {"pay_time", Today("11:00:00")}}));
        // Quantities 1, 2 and 3 at 10 each give 60, which stands on the first line alone. That
        // line is the head with gid 0; the others have gid 3.
        for (int line = 1; line <= 3; ++line)
            Insert("T3", With(kRecipient, {{"orderno", std::to_string(line)},
                                           {"ordercount", "3"},
                                           {"gid", line == 1 ? "0" : "3"},
                                           {"品名", "杯子" + std::to_string(line)},
                                           {"数量", std::to_string(line)},
                                           {"单价", "10"},
                                           {"付款总额", line == 1 ? "60" : "0"},
                                           {"pay_time", Today("10:00:00")}}));
    }
    // Bypasses the program, so calling it after Start() acts like another station writing to the
    // same file.
    void Insert(const std::string& orderNo, const qlktest::Columns& columns) {
        InsertOrderRow(folder_.OrderDb(), WaitingLine(orderNo, columns));
    }
    void Start() {
        program_.Start();
        Form1->CheckBox47->SetChecked(false);
    }
    // A failed ASSERT_TRUE leaves only this function. The calling test runs on with whatever row
    // is current, so later failures may merely follow from this one.
    void GoTo(const std::string& orderNo) { ASSERT_TRUE(Form1->MemTableEh1->Locate("订单号", Variant(orderNo))); }
    // Gives one entry per line, so T3 appears three times. The walk leaves the list at its end: a
    // test that goes on to act on the current row must position it again.
    Texts Listed() {
        Texts rows;
        TMemTableEh& list = *Form1->MemTableEh1;
        for (list.First(); !list.Eof(); list.Next()) rows.push_back(list.FieldByName("订单号")->AsString());
        return rows;
    }
    // Reads the itemp table, where the form keeps the goods lines of the order being entered. The
    // last column is the id of the line's row in shou, empty for a line not yet saved.
    Rows GoodsLines() {
        return Query(folder_.OrderDb(), "select gid, 编码, 品名, 规格, 单价, 数量, id from itemp order by 编号");
    }
    // For an order of several lines this is the line inserted first. The number must exist, as the
    // first result row is taken without a check.
    std::string IdOf(const std::string& orderNo) {
        return Query(folder_.OrderDb(), "select id from shou where 订单号=? order by id limit 1", {orderNo})[0][0];
    }
    // The assignments go into the SQL as they stand and change every row of userid. The rights are
    // loaded again afterwards because the program is already running with those it read earlier.
    void SetRights(const std::string& assignments) {
        Form1->ADOConnection2->Execute("update userid set " + assignments);
        Form16->LoadLoginRights();
    }
    // As a user types into the box: the goods line follows.
    static void Type(TComboBox* box, const std::string& text) {
        // The text has to be in place before the handler runs, because the handler carries it over
        // to the goods line.
        box->SetText(text);
        box->OnChange(box);
    }
    // The click handler acts on the current row, hence the move before each click. One line is
    // enough for an order of several: the deletion test ticks T3 once and loses all three of its
    // lines.
    void Tick(const Texts& orderNos) {
        for (const std::string& orderNo : orderNos) {
            GoTo(orderNo);
            Form1->DBGridEh1CellClick(Form1->DBGridEh1->Columns()->Items(0));
        }
    }

    // Must stay declared before program_, which is built from it: members are constructed in this
    // order and destroyed in reverse, so the folder outlives the program using it.
    qlktest::ProgramFolder folder_;
    qlktest::StartedProgram program_{folder_};
};

// Opening the order from its second line must give the same result as opening it from the head.
TEST_F(OrderEditing, EditingAMergedLineOpensItsHeadRowWithEveryLine) {
    Start();
    GoTo("M2");
    // The list shows the head directly above its second line, so its record number is one less
    // than that of M2. It is taken before the click, which may move the list.
    const int headRow = Form1->MemTableEh1->RecNo() - 1;
    Form1->MenuItem3->Click();

    TForm10& form = *Form10;
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Label10->Caption(), "修改订单");
    EXPECT_EQ(Form1->EditRecNo, headRow);
    EXPECT_EQ(std::to_string(Form1->EditOrderId), IdOf("M1"));
    EXPECT_EQ(form.EditTid, "M1");
    // Both lines come with gid 0 although M2 has gid 3 in shou; the prices read back as real
    // numbers, 30 as 30.0.
    EXPECT_EQ(GoodsLines(),
              (Rows{{"0", "", "T恤", "", "30.0", "1", IdOf("M1")}, {"0", "", "裤子", "", "20.0", "1", IdOf("M2")}}));
    EXPECT_EQ(form.Edit1->Text(), "M1");
    EXPECT_EQ(form.Edit5->Text(), "王五");
    EXPECT_EQ(form.Edit11->Text(), "粤海街道");
    EXPECT_EQ(form.Edit9->Text(), "科技园路1号") << "the street address without its town";
    EXPECT_EQ(form.Edit4->Text(), "50");
    EXPECT_TRUE(form.Edit2->Enabled()) << "a manual order's creation time may be changed";
    EXPECT_TRUE(program_.Server().RequestsTo("/qlkdata/qk/oaiddecrypt.jsp").empty());
}

TEST_F(OrderEditing, FieldsOfASingleOrderAndAnOrderWithoutLineCount) {
    // A line count of 0 must still open as an order of one line, not as an empty one.
    Insert("Z0", With(kRecipient, {{"ordercount", "0"},
                                   {"品名", "伞"},
                                   {"town", ""},
                                   {"channel", "TB"},
                                   {"type", "cod"},
                                   {"pay_time", Today("13:00:00")}}));
    Start();
    TForm10& form = *Form10;
    GoTo("Z0");
    Form1->MenuItem3->Click();
    EXPECT_EQ(GoodsLines().size(), 1u);
    EXPECT_EQ(form.Edit9->Text(), "粤海街道科技园路1号") << "no town, nothing cut";
    EXPECT_FALSE(form.Edit2->Enabled()) << "a platform order keeps its creation time";

    GoTo("S1");
    Form1->MenuItem3->Click();
    const Texts shown = {form.Edit3->Text(), form.Edit17->Text(),    form.Edit16->Text(), form.Edit19->Text(),
                         form.Edit8->Text(), form.ComboBox5->Text(), form.Edit15->Text()};
    // The values follow the order of the fields gathered above: quantity, price, freight, seller's
    // note, insured amount, name and specification.
    EXPECT_EQ(shown, (Texts{"2", "12.5", "5", "加急", "100", "帽子", "红色"}));
    EXPECT_FALSE(form.CheckBox1->Checked());
    EXPECT_TRUE(form.CheckBox4->Checked()) << "type d2";
    EXPECT_EQ(GoodsLines(), (Rows{{"0", "HAT", "帽子", "红色", "12.5", "2", IdOf("S1")}}));
}

// 代收货款 and 到付 follow each order opened, whatever the order before left in the form.
TEST_F(OrderEditing, PaymentBoxesFollowEachOrderOpened) {
    // Together with S1 of type d2 these cover the three cases: cod ticks only CheckBox1, d2 ticks
    // only CheckBox4, and fixed ticks neither.
    Insert("C1", With(kRecipient, {{"品名", "伞"}, {"type", "cod"}, {"cod", "1"}, {"pay_time", Today("13:00:00")}}));
    Insert("F1", With(kRecipient, {{"品名", "鞋"}, {"type", "fixed"}, {"pay_time", Today("14:00:00")}}));
    Start();
    TForm10& form = *Form10;
    // F1 comes once after S1 and once after C1, so each box has to be cleared by an order that
    // wants neither. Opening each order just once would not show a tick left behind by both of the
    // others.
    const struct {
        const char* orderNo;
        bool cashOnDelivery, freightCollect;
    } opened[] = {{"S1", false, true},  {"C1", true, false}, {"S1", false, true},
                  {"F1", false, false}, {"C1", true, false}, {"F1", false, false}};
    for (const auto& o : opened) {
        SCOPED_TRACE(o.orderNo);
        GoTo(o.orderNo);
        Form1->MenuItem3->Click();
        EXPECT_EQ(form.CheckBox1->Checked(), o.cashOnDelivery);
        EXPECT_EQ(form.CheckBox4->Checked(), o.freightCollect);
    }
}

TEST_F(OrderEditing, RightsAndAnEmptyList) {
    Start();
    SetRights("odedit=0, exledit=0");
    // Answers are queued before the clicks, one for each message expected.
    program_.Dialogs().AnswerMessage().AnswerMessage();
    Form1->MenuItem3->Click();
    Form1->N22->Click();
    EXPECT_FALSE(Form10->Visible());
    Form1->N11->Click();
    EXPECT_TRUE(Form10->Visible()) << "the main account enters orders without either right";
    // Hidden by hand, since the next check that the form stays closed would otherwise see it still
    // open from this step.
    Form10->Hide();

    SetRights("bz=0");
    program_.Dialogs().AnswerMessage().AnswerMessage();
    Form1->N11->Click();
    Form1->SpeedButton58->Click();
    EXPECT_FALSE(Form10->Visible());
    // The texts add up over the whole test: two refusals under the first rights and two under
    // bz=0.
    EXPECT_EQ(program_.Dialogs().MessageTexts(), Texts(4, "无此权限，请用主账号登录！"));

    // exledit is not named and so stays 0; editing is expected to get past the rights check all
    // the same and stop at the empty list.
    SetRights("odedit=1, bz=1");
    Form1->ADOConnection2->Execute("delete from shou");
    // The rows were deleted in the file behind the list's back, so it has to be read again before
    // it is empty.
    Form1->SpeedButton22->Click();
    program_.Dialogs().AnswerMessage();
    Form1->MenuItem3->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts().back(), "请先录入订单！");
    EXPECT_FALSE(Form10->Visible());
}

// Adds a Taobao shop and one of its orders with a masked recipient to the rows of the base
// fixture. A reveal happens while the order is being opened, so the server's reply must be
// scripted before OpenTaobaoOrder().
class TaobaoOrder : public OrderEditing {
protected:
    TaobaoOrder() {
        // The order below refers to this shop by its name in 店铺, and the shop's sess is what the
        // reveal request sends along.
        qlktest::Execute(folder_.OrderDb(),
                         "insert into tuser (用户名, 密码, type, lb, sort, sess) values "
                         "('店A', '0', 'TB', '淘宝', 1, 'token-A')");
        // The oaid holds a plus sign on purpose, to see it encoded in the request body.
        Insert("TB1", With(kRecipient, {{"店铺", "店A"},
                                        {"channel", "TB"},
                                        {"oaid", "OAID+1/2="},
                                        {"姓名", "王**"},
                                        {"手机", "138****0005"},
                                        {"固话", "0755-****"},
                                        {"详细地址", "粤海街道****"}}));
    }
    // The shop is chosen before the list is read again, so that the reading is made for that shop;
    // only then can TB1 be located. The reading also picks up changes a test has made in the file
    // since Start().
    void OpenTaobaoOrder() {
        Form1->DBLookupComboboxEh1->SetKeyValue(Variant("店A"));
        Form1->SpeedButton22->Click();
        GoTo("TB1");
        Form1->MenuItem3->Click();
    }
};

TEST_F(TaobaoOrder, OpeningAMaskedOrderShowsTheRevealedRecipient) {
    Start();
    // The reply is sent in GBK, the encoding the program's own request is decoded from below. It
    // has no key for the fixed-line phone.
    program_.Server().Script("/qlkdata/qk/oaiddecrypt.jsp",
                             qlk::gbk::FromUtf8(R"({"receiver":{"name":"王五","mobile": "13800000005",)"
                                                R"("address_detail":"粤海街道科技园路1号"}})"));
    OpenTaobaoOrder();
    const auto requests = program_.Server().RequestsTo("/qlkdata/qk/oaiddecrypt.jsp");
    ASSERT_EQ(requests.size(), 1u);
    // The plus becomes %2B because a bare plus in a form body is read as a blank. The slash and
    // the equals sign go out unchanged.
    EXPECT_EQ(qlk::gbk::ToUtf8(requests[0].body),
              R"(sess=token-A&argu=[{"oaid":"OAID%2B1/2=","tid":"TB1","scene":"1002"}])");
    TForm10& form = *Form10;
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Edit5->Text(), "王五");
    EXPECT_EQ(form.Edit13->Text(), "13800000005") << "a blank before the value does not lose it";
    EXPECT_EQ(form.Edit14->Text(), "0755-****") << "a key the reply lacks leaves the order's own value";
    EXPECT_EQ(form.Edit9->Text(), "科技园路1号");
    EXPECT_EQ(Query(folder_.OrderDb(), "select 姓名 from shou where 订单号='TB1'"), (Rows{{"王**"}}))
        << "revealed values are stored only when the form saves";
}

// What the form shows of a masked order is no change of it: only what the seller changes readdresses
// it, and never with the mask still in a field the label would print.
TEST_F(TaobaoOrder, AMaskedOrderIsReaddressedOnlyByTheSellerAndNeverWithItsMask) {
    // With the phone and town emptied and the reply giving only name and mobile, the street
    // address is the one field still masked after the reveal.
    qlktest::Execute(folder_.OrderDb(),
                     "update shou set 固话='',town='',详细地址='青年路***',品名='帽子' where 订单号='TB1'");
    Start();
    const std::string reveal = qlk::gbk::FromUtf8(R"({"receiver":{"name":"王五","mobile":"13800000005"}})");
    // Reads the file anew on each call, so the same check serves after every save attempt.
    const auto stored = [this] {
        return Query(folder_.OrderDb(), "select 姓名, 手机, 详细地址, oaid, 收件人已改 from shou where 订单号='TB1'");
    };
    program_.Server().Script("/qlkdata/qk/oaiddecrypt.jsp", reveal);
    OpenTaobaoOrder();
    TForm10& form = *Form10;
    ASSERT_EQ(form.Edit9->Text(), "青年路***");
    // Saved with nothing changed: the form closes, and the masked values, the oaid and the 0 in
    // 收件人已改 stay in the file, although the form showed the revealed name.
    form.SpeedButton8->Click();
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(stored(), (Rows{{"王**", "138****0005", "青年路***", "OAID+1/2=", "0"}}))
        << "the platform keeps printing the order it masks";

    // The reply is scripted again for the second opening, as the file still holds only masked
    // values.
    program_.Server().Script("/qlkdata/qk/oaiddecrypt.jsp", reveal);
    OpenTaobaoOrder();
    // A new mobile number is a change by the seller, so this save would readdress the order and
    // the masked street address now stops it. Without such a change the same mask let the save
    // through above.
    form.Edit13->SetText("13900000009");
    program_.Dialogs().AnswerMessage();
    form.SpeedButton8->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              (Texts{"具体地址“青年路***”是平台隐藏的内容，快递单上会照样印出星号，请填写完整的具体地址后再保存！"}));
    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(stored(), (Rows{{"王**", "138****0005", "青年路***", "OAID+1/2=", "0"}}));

    // With the last mask gone the save goes through. The revealed name is stored along with the
    // typed values, the oaid is emptied and 收件人已改 becomes 1.
    form.Edit9->SetText("科技园路1号");
    form.SpeedButton8->Click();
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(stored(), (Rows{{"王五", "13900000009", "科技园路1号", "", "1"}}));
}

TEST_F(TaobaoOrder, AFailedRevealSaysSoAndLeavesTheFormClosed) {
    Start();
    program_.Server().Script("/qlkdata/qk/oaiddecrypt.jsp", qlktest::FakeReply{.status = 500, .body = "down"});
    program_.Dialogs().AnswerMessage();
    OpenTaobaoOrder();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), (Texts{"请检查网络是否已连接？"}));
    EXPECT_FALSE(Form10->Visible());
    // The goods lines are filled before the server is asked, so the one line is there even though
    // the form never opened.
    EXPECT_EQ(GoodsLines().size(), 1u);
}

TEST_F(TaobaoOrder, WithoutATaobaoShopOrOaidNothingIsAsked) {
    Start();
    GoTo("S1");
    Form1->MenuItem3->Click();  // the local shop
    // Changed in the file only; the list takes it up when OpenTaobaoOrder() reads it again.
    Form1->ADOConnection2->Execute("update shou set oaid='' where 订单号='TB1'");
    OpenTaobaoOrder();
    // Covers both openings, that of S1 and that of TB1.
    EXPECT_TRUE(program_.Server().RequestsTo("/qlkdata/qk/oaiddecrypt.jsp").empty());
    EXPECT_EQ(Form10->Edit5->Text(), "王**");
}

TEST_F(OrderEditing, ANewOrderStartsFromTheGoodsFieldsWithAFreshNumber) {
    // Fixes the tick count from which the order number takes its last five digits: 123456789 gives
    // 56789, put after the server's seconds.
    qlktest::FakeTicks ticks(123456789);
    Start();
    TForm10& form = *Form10;
    form.Edit6->SetText("CUP");
    form.ComboBox5->SetText("杯子");
    form.Edit15->SetText("蓝色");
    form.Edit17->SetText("abc");
    form.Edit3->SetText("3");
    // Unlike the goods fields above, the recipient must not carry over into the new order.
    form.Edit5->SetText("旧收件人");
    // Both values are set away from what is expected after the click, so the checks for 0 and for
    // 1800000 ms, half an hour, show that the click itself changed them.
    Form1->FirstRun = 1;
    Form1->Timer1->SetInterval(1000);
    Form1->SpeedButton58->Click();

    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Label10->Caption(), "自由订单(智能识别一键录入)");
    EXPECT_EQ(Form1->EditOrderId, 0);
    EXPECT_EQ(GoodsLines(), (Rows{{"0", "CUP", "杯子", "蓝色", "", "3", ""}}))
        << "a price that is no number stays empty";
    const std::string seconds = std::to_string(Form1->ServerSeconds());
    EXPECT_EQ(form.Edit1->Text(), seconds + "56789");
    EXPECT_EQ(form.EditTid, form.Edit1->Text());
    EXPECT_EQ(form.Edit2->Text(), DateTimeToText(UnixToDateTime(Form1->ServerSeconds())));
    EXPECT_EQ(form.Edit5->Text(), "");
    EXPECT_EQ(Form1->FirstRun, 0);
    EXPECT_EQ(Form1->Panel52->Color(), 16376272);
    EXPECT_EQ(Form1->Timer1->Interval(), 1800000u);
}

TEST_F(OrderEditing, SavingANewOrderOfTwoLinesWritesOneOrder) {
    Start();
    TForm10& form = *Form10;
    Form1->N11->Click();
    // Typed through the handler so that the first goods line takes the name. After SpeedButton1
    // the same boxes serve the second line.
    Type(form.ComboBox5, "书");
    form.Edit3->SetText("2");
    form.Edit17->SetText("8");
    form.SpeedButton1->Click();  // a second line
    Type(form.ComboBox5, "笔");
    form.Edit3->SetText("5");
    form.Edit17->SetText("1.5");
    form.Edit5->SetText("赵六");
    form.ComboBox1->SetText("北京市");
    form.ComboBox2->SetText("北京市");
    form.ComboBox3->SetText("朝阳区");
    form.Edit9->SetText("建国路2号");
    form.Edit13->SetText("13900000006");
    form.Edit4->SetText("23.5");
    form.CheckBox1->SetChecked(true);
    // Kept before saving, because the save puts the next order's number into the box.
    const std::string number = form.Edit1->Text();
    form.SpeedButton6->Click();

    // The head holds what belongs to the whole order: 2 + 5 = 7 pieces, the recipient, the payment
    // and, with CheckBox1 ticked, the same 23.5 as 代收金额. The amount was typed and matches 2 × 8 +
    // 5 × 1.5. The second line has zeros, no recipient and type fixed, so sums over the rows count
    // nothing twice.
    EXPECT_EQ(
        Query(
            folder_.OrderDb(),
            "select tid, 订单号, orderno, ordercount, gid, statu, channel, 品名, 数量, 总数量, 付款总额, 代收金额, type,"
            " cod, 姓名, 地址, creatime=pay_time and pay_time=paytime, 内件信息 from shou where tid=? order by orderno",
            {number}),
        (Rows{{number, number, "1", "2", "0", "等待发货", "OTHERS", "书", "2", "7", "23.5", "23.5", "cod", "1", "赵六",
               "北京市朝阳区建国路2号", "1", "书  *2\r\n笔  *5"},
              {number, number, "2", "2", "3", "等待发货", "OTHERS", "笔", "5", "0", "0.0", "0.0", "fixed", "0", "", "",
               "1", ""}}))
        << "the head's contents name the whole order, as the label lists it";
    EXPECT_NE(form.Edit1->Text(), number) << "the form is ready for the next order";
    EXPECT_EQ(form.Edit5->Text(), "");
    EXPECT_TRUE(form.Visible());
}

TEST_F(OrderEditing, ConfirmingAnEditedArchivedOrderRewritesItAndArchivesItAgain) {
    Start();
    // outb=2 on both lines, together with the row in the backup file, makes the order an archived
    // one that is still listed.
    Form1->ADOConnection2->Execute("update shou set outb=2 where tid='M1'");
    qlktest::InsertOrderRow(folder_.BackupDb(), WaitingLine("M1", {{"outb", "2"}}));
    GoTo("M2");
    Form1->MenuItem3->Click();
    TForm10& form = *Form10;
    form.Edit19->SetText("改过的备注");
    form.Edit9->SetText("科技园路9号");
    form.SpeedButton8->Click();
    // The save may start a merge run on its own thread. The pointer is null when none was started;
    // otherwise the file is checked only after the run has ended.
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();

    EXPECT_FALSE(form.Visible());
    // The note changes on the head alone, the address on both lines. The street was typed without
    // its town and is stored with it: 科技园路9号 becomes 粤海街道科技园路9号. outb goes from 2 to 1, and the
    // old copy leaves the backup file.
    EXPECT_EQ(
        Query(
            folder_.OrderDb(),
            "select 订单号, tid, orderno, ordercount, gid, 卖家备注, 详细地址, outb from shou where tid='M1' order by orderno"),
        (Rows{{"M1", "M1", "1", "2", "0", "改过的备注", "粤海街道科技园路9号", "1"},
              {"M2", "M1", "2", "2", "3", "", "粤海街道科技园路9号", "1"}}));
    EXPECT_EQ(Query(folder_.BackupDb(), "select count(*) from shou where tid='M1'"), (Rows{{"0"}}));
    EXPECT_EQ(Form1->ArchivePending, 1);
    EXPECT_EQ(Form1->OrdersChanged, 0) << "the merge run followed";
    EXPECT_EQ(Form1->EditOrderId, 0);
    EXPECT_FALSE(Form3->Visible());
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("tid")->AsString(), "M1") << "the list returns to the order";
}

TEST_F(OrderEditing, SplittingOffTheTickedLinesMakesTwoConsistentOrders) {
    Start();
    GoTo("T3");
    Form1->N22->Click();
    TForm10& form = *Form10;
    EXPECT_EQ(form.SpeedButton12->Caption(), "收起︽");
    EXPECT_TRUE(form.DBGridEh1->Visible());
    EXPECT_EQ(form.Memo1->Top(), TCustomForm::s(323));
    EXPECT_EQ(Form1->EntryMoreShown, 1);
    // Moves to the third line before the click, which ticks the current one.
    ASSERT_TRUE(form.MemTableEh1->Locate("品名", Variant("杯子3")));
    form.DBGridEh1->OnCellClick(form.DBGridEh1->Columns()->Items(0));
    form.SpeedButton11->Click();

    // 付款方式=tid gives 1 where the column holds the row's own tid and an empty text where it is
    // null, so it marks the part split off.
    const Rows split =
        Query(folder_.OrderDb(),
              "select 品名, tid='T3', orderno, ordercount, gid, 总数量, 付款总额, 付款方式=tid from shou "
              "where 订单号='T3' order by 品名");
    // The staying lines are counted again, 1 + 2 = 3 pieces under ordercount 2, while the head
    // keeps the full 60. 杯子3 becomes the head of an order of its own, with its 3 pieces and no
    // payment.
    EXPECT_EQ(split, (Rows{{"杯子1", "1", "1", "2", "0", "3", "60.0", ""},
                           {"杯子2", "1", "2", "2", "3", "0", "0.0", ""},
                           {"杯子3", "0", "1", "1", "0", "3", "0.0", "1"}}));
    EXPECT_EQ(form.MemTableEh1->RecordCount(), 2) << "the form keeps the staying part";
    EXPECT_EQ(form.SplitDone, 1);

    form.SpeedButton8->Click();  // 确定 after a split saves nothing more
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    // The line counts 2, 2 and 1 add up to 5. Had the lines been joined into one order again, the
    // sum would be 3 × 3 = 9.
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*), sum(ordercount) from shou where 订单号='T3'"),
              (Rows{{"3", "5"}}));

    // Opened again the order is split no further without a tick, nor at its head.
    ASSERT_TRUE(Form1->MemTableEh1->Locate("tid", Variant("T3")));
    // The row was located by tid because the part split off still has 订单号 T3, so that column no
    // longer tells the two orders apart.
    Form1->N22->Click();
    program_.Dialogs().AnswerMessage().AnswerMessage();
    form.SpeedButton11->Click();
    form.MemTableEh1->First();
    form.DBGridEh1->OnCellClick(form.DBGridEh1->Columns()->Items(0));
    form.SpeedButton11->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              (Texts{"请勾选需要拆分的订单！", "主订单无法被拆分,请选择下面子订单!"}));
}

TEST_F(OrderEditing, ACopiedArchivedOrderBecomesANewOrder) {
    // H1 exists in the backup file alone; the copy must therefore take everything from there.
    qlktest::InsertOrderRow(folder_.BackupDb(), WaitingLine("H1", With(kRecipient, {{"outb", "2"},
                                                                                    {"品名", "台灯"},
                                                                                    {"规格", "白"},
                                                                                    {"数量", "1"},
                                                                                    {"单价", "88"},
                                                                                    {"付款总额", "88"},
                                                                                    {"cod", "1"},
                                                                                    {"快单打印", "1"}})));
    Start();
    // The history list is filled by hand here, so that SpeedButton38 has a current row to copy.
    Form1->ADOQuery2->SetSQL(SqlFragment("select * from shou"));
    Form1->ADOQuery2->Open();
    Form1->MemTableEh3->Open();
    TForm10& form = *Form10;
    form.ComboBox5->SetText("围巾");  // left from the order entered before
    Form1->SpeedButton38->Click();

    EXPECT_TRUE(form.Visible());
    EXPECT_EQ(form.Edit9->Text(), "科技园路1号");
    EXPECT_EQ(form.ComboBox5->Text(), "台灯");
    ASSERT_EQ(form.MemTableEh1->RecordCount(), 1);
    EXPECT_EQ(form.MemTableEh1->FieldByName("品名")->AsString(), "台灯") << "the goods line shows the copy";
    EXPECT_TRUE(form.CheckBox1->Checked());
    const std::string number = form.Edit1->Text();
    form.SpeedButton6->Click();
    // The copy has its own number in place of H1 and stands as an order of one line. The cod flag
    // ticked CheckBox1, and the save turned that into type cod.
    EXPECT_EQ(Query(folder_.OrderDb(),
                    "select 订单号, orderno, ordercount, 品名, 规格, 单价, 付款总额, 姓名, type from shou where tid=?",
                    {number}),
              (Rows{{number, "1", "1", "台灯", "白", "88.0", "88.0", "王五", "cod"}}));
    const Texts listed = Listed();
    EXPECT_NE(std::find(listed.begin(), listed.end(), number), listed.end()) << "the list shows the new order";
}

TEST_F(OrderEditing, DeletingTickedOrdersTakesOnlyWhatTheListShows) {
    // Its province keeps it out of the list filtered for 广东 below, and its waybill number would
    // raise the second figure of the question if hidden orders were counted.
    Insert("X1",
           With(kRecipient, {{"姓名", "隐藏"}, {"省", "西藏"}, {"快递单号", "YT9"}, {"pay_time", Today("09:00:00")}}));
    Query(folder_.OrderDb(), "update shou set 快递单号='YT3' where 订单号='T3'");
    Start();
    // Ticked while all three are still listed; the filter that hides X1 is set afterwards.
    Tick({"S1", "T3", "X1"});
    Form1->ComboBox6->SetText("到达省份");
    Form1->ComboBox7->SetText("广东");
    Form1->SpeedButton22->Click();
    const Texts listed = Listed();
    ASSERT_EQ(std::find(listed.begin(), listed.end(), "X1"), listed.end());
    program_.Dialogs().AnswerMessage(IDYES);
    Form1->N9->Click();

    EXPECT_EQ(Query(folder_.OrderDb(), "select distinct 订单号 from shou order by 订单号"),
              (Rows{{"M1"}, {"M2"}, {"X1"}}))
        << "the ticked single order and all three lines of the other go; the hidden ticked one stays";
    // Each order once however many of its lines hold the number; what the list hides is not counted.
    EXPECT_EQ(program_.Dialogs().Messages()[0].text, "确实要删除2个订单吗？其中1个已有快递单号。");
    EXPECT_EQ(program_.Dialogs().Messages()[0].caption, "提示信息");
    EXPECT_FALSE(Form1->CheckBox1->Checked());
}

TEST_F(OrderEditing, DeletingTickedOrdersLeavesAnOrderAnotherStationTickedAfterTheListWasRead) {
    Start();
    // The tick is stored in the file as gid 1, the same value Y1 arrives with. Deleting by that
    // mark alone would therefore take Y1 too.
    Tick({"S1"});
    // Another station adds a ticked order the list's condition takes; this list never showed it.
    Insert("Y1", With(kRecipient, {{"gid", "1"}, {"pay_time", Today("09:30:00")}}));
    program_.Dialogs().AnswerMessage(IDYES);
    Form1->N9->Click();
    EXPECT_EQ(program_.Dialogs().Messages()[0].text, "确实要删除1个订单吗？其中0个已有快递单号。");
    EXPECT_TRUE(Query(folder_.OrderDb(), "select 1 from shou where 订单号='S1'").empty());
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou where 订单号='Y1'"), (Rows{{"1"}}));
}

TEST_F(OrderEditing, DeletingTheCurrentOrderWithoutTicks) {
    // The oldest pay_time puts it last in the list, as the seventh row.
    Insert("L1", {{"pay_time", Today("09:00:00")}});
    Start();
    program_.Dialogs().AnswerMessage(IDNO).AnswerMessage(IDYES).AnswerMessage(IDYES);
    Form1->N9->Click();
    EXPECT_EQ(Listed().size(), 7u) << "only yes deletes";
    EXPECT_EQ(program_.Dialogs().Messages()[0].text, "确实要删除1个订单吗？其中0个已有快递单号。");

    GoTo("M2");
    // Started from the second line, the deletion takes the whole merged order, leaving five rows.
    Form1->N9->Click();
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou where tid='M1'"), (Rows{{"0"}}));

    // L1 is now row 5. Once it is deleted the grid stands on row 4, with S1 and the three lines of
    // T3 left.
    Form1->MemTableEh1->Last();
    const int last = Form1->MemTableEh1->RecNo();
    Form1->N9->Click();
    EXPECT_EQ(Form1->MemTableEh1->RecNo(), last - 1) << "the grid stands on its new last row";
    EXPECT_EQ(Listed().size(), 4u);
}

TEST_F(OrderEditing, EndingWaybillNumberEntryLocksTheGrid) {
    Start();
    // The state of an entry in progress is set by hand, so that N21 has something to end.
    Form1->ManualEntryMode = 1;
    Form1->DBGridEh1->SetReadOnly(false);
    Form1->N21->Click();
    EXPECT_EQ(Form1->ManualEntryMode, 0);
    EXPECT_TRUE(Form1->DBGridEh1->ReadOnly());
}

}  // namespace
