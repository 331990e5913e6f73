// 发货 as a user ships: ticked orders or the one under the cursor, the request bodies the fake
// maker's server and router receive, the rows left behind, and every message of a run's end.
#include <QCryptographicHash>
#include <QTimer>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "DownloadFixture.h"
#include "SandboxAccounts.h"
#include "SandboxOrders.h"
#include "contents/MergeThread.h"
#include "contents/domain/ListContents.h"
#include "contents/domain/Merge.h"
#include "devserver/Devserver.h"
#include "download/Unit11.h"
#include "download/Unit29.h"
#include "download/domain/JsonText.h"
#include "download/domain/OrderRows.h"
#include "download/domain/PddOrders.h"
#include "download/domain/Shipping.h"
#include "entry/domain/ManualOrder.h"
#include "orders/domain/OrderTable.h"
#include "platform/net/Deploy.h"
#include "platform/os/IniFiles.h"
#include "shops/Unit31.h"
#include "support/EventLoop.h"
#include "support/FileFaults.h"
#include "support/HeldReplies.h"

namespace {

using qlktest::Rows;
using Columns = std::map<std::string, std::string>;

class Ship : public downloadtest::DownloadFixture {
protected:
    Ship() {
        AddShop("二店", "token-B", "refresh-B");
        Template("圆通速递", "YTO-WP");
    }

    // An order line; unnamed columns stay as the store makes them.
    void AddOrder(const std::string& orderNo, Columns values = {}) {
        values.emplace("tid", orderNo);
        values["订单号"] = orderNo;
        values.emplace("gid", "0");
        values.emplace("店铺", "淘宝店");
        values.emplace("快递", "圆通速递");
        values.emplace("cpcode", "YTO");
        if (values["gid"] == "1") ticked_.push_back(orderNo);
        std::string names, marks;
        std::vector<std::string> params;
        for (const auto& [column, value] : values) {
            names += (names.empty() ? "\"" : ",\"") + column + "\"";
            marks += marks.empty() ? "?" : ",?";
            params.push_back(value);
        }
        qlktest::Query(folder_.OrderDb(), "insert into shou (" + names + ") values (" + marks + ")", params);
    }
    void Template(const std::string& name, const std::string& wpid, const std::string& id = "") {
        qlktest::Query(folder_.OrderDb(),
                       "insert into report (name,id,wpid,\"group\",visible,sort) values (?,?,?,'热敏',1,90)",
                       {name, id, wpid});
    }
    // The program with every order listed, the cursor on row `current`.
    void StartListed(const std::string& shop = "淘宝店", int current = 1) {
        Start(shop);
        // Start-up unticks every order, as a new day's work begins with none chosen.
        for (const std::string& orderNo : ticked_)
            Form1->ADOConnection2->Execute("update shou set gid=1 where gid<2 and 订单号=?", {Variant(orderNo)});
        List();
        Form1->MemTableEh1->SetRecNo(current);
    }
    // The list of the rows `condition` lets through (every row when empty), as a tab lists them.
    void List(const SqlFragment& condition = {}) {
        Form1->ADOQuery1->Close();
        Form1->ADOQuery1->SetSQL("select * from shou where 1=1" + condition + " order by id");
        qlk::orders::ReloadOrderList(Form1->RunSession());
    }
    // 发货, the mode, 确定, and the run to its end.
    void ShipOrders(int mode = 0) {
        Form1->SpeedButton12->Click();
        ASSERT_TRUE(Form11->Visible());
        Form11->ComboBox1->SetItemIndex(mode);
        Form11->SpeedButton5->Click();
        // The Pinduoduo walk paces its orders half a second apart; the test gives each tick at once.
        ASSERT_TRUE(qlktest::RunEventsUntil([] {
            if (Form11->Timer2->Enabled()) Form11->Timer2->OnTimer(Form11->Timer2);
            return !Form11->Timer1->Enabled() && !Form11->Timer2->Enabled();
        }));
    }
    std::string Row(const std::string& orderNo, const std::string& columns) {
        const Rows rows =
            qlktest::Query(folder_.OrderDb(), "select " + columns + " from shou where 订单号=?", {orderNo});
        std::string joined;
        for (const std::string& value : rows.at(0)) joined += (joined.empty() ? "" : "|") + value;
        return joined;
    }
    qlktest::ScriptedDialogs& Dialogs() { return program_.Dialogs(); }
    std::vector<std::string> ticked_;
    static constexpr const char* kAdvice =
        "发货失败！请确认是否已录入快递单号、是否与快递已揽收单号重复或关联店铺是否已获取授权";
};

TEST_F(Ship, TickedOrdersGoByShopWithTheirRulesAndOnlyAcceptedOnesAreMarked) {
    DeploySettings deploy = Deploy();
    deploy.SetValue("ship", "distributor", "DIST");
    SetDeploy(deploy);
    AddOrder("T1", {{"gid", "1"}, {"快递单号", "YT100001 YT100002"}, {"odlb", "0"}});
    AddOrder("M1", {{"tid", "T1"}, {"gid", "3"}, {"odlb", "2"}, {"oid", "O9"}});
    AddOrder("T2", {{"gid", "1"}, {"快递单号", "YT200002"}, {"退款", "退款中"}});
    AddOrder("T3", {{"gid", "1"}, {"channel", "OTHERS"}, {"快递单号", "X3"}});
    AddOrder("T4", {{"gid", "1"}, {"outb", "2"}});
    AddOrder("T5", {{"gid", "1"}, {"cpcode", ""}, {"快递单号", "YT500005"}, {"outb", "2"}});
    AddOrder("T6", {{"快递单号", "YT600006"}});
    AddOrder("T7", {{"gid", "1"}, {"店铺", "二店"}, {"cpcode", "DIST"}, {"快递单号", "DS7000077777"}});
    AddOrder("T8", {{"gid", "1"}, {"快递单号", "A&B=1"}});
    AddOrder("T9", {{"gid", "1"}, {"快递单号", "YT900009"}, {"sendtime", "2023-01-01 00:00:00"}});
    Script("send.jsp", "T5#ok");
    Script("send.jsp", "");
    Script("send.jsp", "T9#ok");
    StartListed();
    Dialogs().AnswerMessage();
    ShipOrders(0);

    // Another shop's order ends the request and goes with that shop's token; T9 after it goes in
    // a third request with the first shop's token again.
    EXPECT_EQ(Bodies("send.jsp"),
              (std::vector<std::string>{"sess=token-A&sn=YTO,YT100001,T1,;YTO,YT100001,M1,O9,;YTO-WP,YT500005,T5,;",
                                        "sess=token-B&sn=DIST,DS700007,T7,;", "sess=token-A&sn=YTO,YT900009,T9,;"}));
    EXPECT_EQ(Dialogs().MessageTexts(), (std::vector<std::string>{std::string("订单号：T4,T5,T8,T9,") + kAdvice}));
    // shipped, ticked, outb; refused (T5, T9), refund (T2), without number (T4), unsafe (T8): not marked
    EXPECT_EQ(Row("T1", "已发货,gid,outb"), "1|0|0");
    EXPECT_EQ(Row("M1", "已发货,gid"), "1|3");
    EXPECT_EQ(Row("T2", "已发货,gid,退款"), "0|0|退款中");
    EXPECT_EQ(Row("T3", "已发货,gid"), "1|0") << "a local order is marked and never sent";
    EXPECT_EQ(Row("T4", "已发货,gid,outb"), "0|0|2");
    EXPECT_EQ(Row("T5", "已发货,gid,outb,sendtime is null"), "0|0|2|1");
    EXPECT_EQ(Row("T6", "已发货,gid"), "0|0");
    EXPECT_EQ(Row("T7", "已发货,gid"), "1|0");
    EXPECT_EQ(Row("T8", "已发货,gid"), "0|0");
    EXPECT_EQ(Row("T9", "已发货,gid,sendtime"), "0|0|2023-01-01 00:00:00");
    EXPECT_EQ(Row("T1", "sendtime"), "2023-12-11 16:00:00");
    EXPECT_EQ(Form1->ShopSess, "token-A") << "the selected shop again";
    EXPECT_FALSE(Form11->Visible());
    EXPECT_FALSE(Form14->Visible());
}

// The request names each row of a merged order by its own 订单号, and so may the reply: a row it
// refuses by that number stays unshipped while the rest of its order is shipped.
TEST_F(Ship, ARowRefusedByItsOwnOrderNumberStaysUnshipped) {
    AddOrder("2001", {{"gid", "1"}, {"快递单号", "YT2001"}, {"odlb", "0"}});
    AddOrder("2002", {{"tid", "2001"}, {"gid", "3"}, {"odlb", "0"}});
    AddOrder("2003", {{"tid", "2001"}, {"gid", "3"}, {"odlb", "0"}});
    Script("send.jsp", "2002#ok");
    StartListed();
    Dialogs().AnswerMessage();
    ShipOrders(0);

    EXPECT_EQ(Bodies("send.jsp"),
              (std::vector<std::string>{"sess=token-A&sn=YTO,YT2001,2001,;YTO,YT2001,2002,;YTO,YT2001,2003,;"}));
    EXPECT_EQ(Dialogs().MessageTexts(), (std::vector<std::string>{std::string("订单号：2002,") + kAdvice}));
    EXPECT_EQ(Row("2001", "已发货"), "1");
    EXPECT_EQ(Row("2002", "已发货,sendtime is null"), "0|1");
    EXPECT_EQ(Row("2003", "已发货"), "1");
}

// An order leaves whole however the list shows it: under 取号未发货 only its head, which holds the
// number, is listed, yet every line of it goes with the label's number and is marked.
TEST_F(Ship, AMergedOrderListedByItsHeadAloneGoesWhole) {
    AddOrder("3001", {{"gid", "1"}, {"快递单号", "YT3001"}, {"odlb", "0"}, {"ordercount", "3"}, {"refound", "0"}});
    AddOrder("3002",
             {{"tid", "3001"}, {"gid", "3"}, {"odlb", "0"}, {"ordercount", "3"}, {"refound", "0"}, {"姓名", "已合并"}});
    AddOrder("3003",
             {{"tid", "3001"}, {"gid", "3"}, {"odlb", "1"}, {"ordercount", "3"}, {"refound", "0"}, {"姓名", "已合并"}});
    AddOrder("4001", {{"快递单号", "YT4001"}, {"odlb", "0"}, {"ordercount", "2"}, {"refound", "0"}});
    AddOrder("4002",
             {{"tid", "4001"}, {"gid", "3"}, {"odlb", "0"}, {"ordercount", "2"}, {"refound", "0"}, {"姓名", "已合并"}});
    Script("send.jsp", "");
    Script("send.jsp", "");
    StartListed();
    List(TForm1::StatusTabFilter(4));
    ASSERT_EQ(Form1->MemTableEh1->RecordCount(), 2);
    Dialogs().AnswerMessage();
    ShipOrders(0);
    EXPECT_EQ(Bodies("send.jsp"), (std::vector<std::string>{"sess=token-A&sn=YTO,YT3001,3001,;YTO,YT3001,3002,;"}));
    EXPECT_EQ(Row("3001", "已发货,gid") + " " + Row("3002", "已发货,gid") + " " + Row("3003", "已发货,gid"),
              "1|0 1|3 1|3");

    // Untick: the order under the cursor, its head alone listed.
    Form1->MemTableEh1->SetRecNo(2);
    Dialogs().AnswerMessage();
    ShipOrders(0);
    EXPECT_EQ(Bodies("send.jsp").back(), "sess=token-A&sn=YTO,YT4001,4001,;YTO,YT4001,4002,;");
    EXPECT_EQ(Row("4001", "已发货") + " " + Row("4002", "已发货"), "1 1");
    EXPECT_EQ(Dialogs().MessageTexts(), (std::vector<std::string>{"发货成功！", "发货成功！"}));
}

// An order whose refunds hold some lines back ships the others and is shipped whole, so it leaves
// the unshipped tabs, and the end says which orders went without their refunded goods; an order
// whose lines are all held back stays unshipped, also inside an order merged with another, which
// ships without it; a refund the seller refused holds nothing back.
TEST_F(Ship, AnOrderShipsTheLinesItsRefundsDoNotHoldBackAndSaysSo) {
    // Trades of several lines, each line a row under the trade's number, as 下载 writes them.
    auto line = [this](const std::string& orderNo, int at, int count, Columns more) {
        more.emplace("oid", orderNo + "-" + std::to_string(at));
        more.emplace("orderno", std::to_string(at));
        more.emplace("ordercount", std::to_string(count));
        more.emplace("odlb", "0");
        if (at > 1) more.emplace("gid", "3");
        AddOrder(orderNo, more);
    };
    line("R1", 1, 3, {{"gid", "1"}, {"快递单号", "YT1"}, {"退款", "已退款"}});
    line("R1", 2, 3, {});
    line("R1", 3, 3, {{"退款", "已申请"}});
    line("S1", 1, 2, {{"gid", "1"}, {"快递单号", "YT2"}});
    line("S1", 2, 2, {{"退款", "已拒绝"}});
    AddOrder("U1", {{"gid", "1"}, {"快递单号", "YT3"}, {"退款", "已申请"}});
    // X1 and the refunding Y1 merged into one order, as the merge leaves them.
    AddOrder("X1", {{"gid", "1"}, {"快递单号", "YT4"}, {"ordercount", "2"}, {"orderno", "1"}, {"refound", "1"}});
    AddOrder("Y1", {{"tid", "X1"},
                    {"gid", "3"},
                    {"ordercount", "2"},
                    {"orderno", "2"},
                    {"refound", "1"},
                    {"退款", "已申请"},
                    {"姓名", "已合并"}});
    Script("send.jsp", "");
    StartListed();
    Dialogs().AnswerMessage();
    ShipOrders(0);

    EXPECT_EQ(Bodies("send.jsp"),
              (std::vector<std::string>{"sess=token-A&sn=YTO,YT1,R1,;YTO,YT2,S1,;YTO,YT2,S1,;YTO,YT4,X1,;"}));
    EXPECT_EQ(Dialogs().MessageTexts(),
              (std::vector<std::string>{"以下订单：'U1','Y1'为退款中订单，未发货！其余订单已发货：'R1','S1','X1'。"
                                        "以下订单中的退款商品未发货，其余商品已发货：'R1'"}));
    auto shipped = [this](const char* oid) {
        return qlktest::Query(folder_.OrderDb(), "select 已发货 from shou where oid=?", {oid}).at(0).at(0);
    };
    for (const char* oid : {"R1-1", "R1-2", "R1-3", "S1-1", "S1-2"}) EXPECT_EQ(shipped(oid), "1") << oid;
    EXPECT_EQ(Row("X1", "已发货,gid") + " " + Row("Y1", "已发货,gid,sendtime is null"), "1|0 0|3|1");
    EXPECT_EQ(Row("U1", "已发货"), "0");

    // Alone, the shipped order's notice follows the success.
    Form1->ADOConnection2->Execute("update shou set 已发货=0, gid=case when gid=3 then 3 else 1 end where tid='R1'");
    Form1->ADOConnection2->Execute("update shou set gid=0 where tid<>'R1'");
    qlk::orders::ReloadOrderList(Form1->RunSession());
    Script("send.jsp", "");
    Dialogs().AnswerMessage();
    ShipOrders(0);
    EXPECT_EQ(Dialogs().MessageTexts().back(), "发货成功！以下订单中的退款商品未发货，其余商品已发货：'R1'");
}

// After the ticked orders of 未打印 were printed they stand in another list: 发货 there takes the
// order under the cursor, as it does with none ticked, and the dialog says so before 确定, naming
// that order and the ticked ones that stay. A cursor moved while the dialog is open is named anew
// before anything ships.
TEST_F(Ship, TheDialogNamesTheOrderUnderTheCursorAndTheTickedOrdersItLeaves) {
    AddOrder("T1", {{"gid", "1"}, {"快递单号", "N1"}, {"快单打印", "1"}});
    AddOrder("T2", {{"gid", "1"}, {"快递单号", "N2"}, {"快单打印", "1"}});
    AddOrder("U1", {{"快递单号", "N3"}});
    AddOrder("U2", {{"快递单号", "N4"}});
    AddOrder("M1", {{"tid", "U2"}, {"gid", "3"}, {"姓名", "已合并"}});
    Script("send.jsp", "");
    StartListed();
    List(SqlFragment(" and 快单打印=0"));
    Form1->MemTableEh1->SetRecNo(1);
    Form1->SpeedButton12->Click();
    EXPECT_EQ(Form11->Label3->Caption(),
              "当前列表中没有勾选的订单，将发货光标所在的订单：U1；勾选的订单T1、T2不在当前列表中，这次不发货");

    Form1->MemTableEh1->SetRecNo(3);  // a line of U2
    Dialogs().AnswerMessage();
    Form11->SpeedButton5->Click();
    EXPECT_EQ(Dialogs().MessageTexts().back(), "要发货的订单已改变，请核对后再按确定！");
    EXPECT_TRUE(Bodies("send.jsp").empty());
    EXPECT_EQ(Form11->Label3->Caption(),
              "当前列表中没有勾选的订单，将发货光标所在的订单：U2、M1；勾选的订单T1、T2不在当前列表中，这次不发货")
        << "every order on its label";
    Dialogs().AnswerMessage();
    ShipOrders();
    EXPECT_EQ(Bodies("send.jsp"), (std::vector<std::string>{"sess=token-A&sn=YTO,N4,U2,;YTO,N4,M1,;"}));
    EXPECT_EQ(
        Row("U1", "已发货") + " " + Row("U2", "已发货") + " " + Row("T1", "已发货,gid") + " " + Row("T2", "已发货,gid"),
        "0 1 0|1 0|1");

    List();
    Form1->SpeedButton12->Click();
    EXPECT_EQ(Form11->Label3->Caption(), "将发货当前列表中勾选的2个订单");
    Form11->Close();
}

// A label holding orders of two shops sends each with its own shop's token.
TEST_F(Ship, ALabelOfTwoShopsSendsEachOrderWithItsOwnShopsToken) {
    AddOrder("T1", {{"gid", "1"}, {"快递单号", "N1"}, {"odlb", "0"}});
    AddOrder("M1", {{"tid", "T1"}, {"gid", "3"}, {"odlb", "0"}, {"店铺", "二店"}, {"姓名", "已合并"}});
    Script("send.jsp", "");
    Script("send.jsp", "");
    StartListed();
    Dialogs().AnswerMessage();
    ShipOrders();
    EXPECT_EQ(Bodies("send.jsp"),
              (std::vector<std::string>{"sess=token-A&sn=YTO,N1,T1,;", "sess=token-B&sn=YTO,N1,M1,;"}));
    EXPECT_EQ(Dialogs().MessageTexts(), (std::vector<std::string>{"发货成功！"}));
    EXPECT_EQ(Row("T1", "已发货,gid") + " " + Row("M1", "已发货,gid"), "1|0 1|3");
}

TEST(ShipRoads, AnOrderGoesByItsShopsTypeOrWithoutAKnownShopByItsChannel) {
    using qlk::download::ShipRoad;
    const qlk::download::ShipShops shops{
        {{"拼多多店", "PIN_DUO_DUO"}, {"淘宝店", "TB"}, {"天猫店", "TM"}, {"京店", "JD"}}, "淘宝店"};
    const struct {
        const char* shop;
        const char* channel;
        ShipRoad road;
    } cases[] = {
        {"拼多多店", "", ShipRoad::Pinduoduo},
        {"淘宝店", "PIN_DUO_DUO", ShipRoad::Maker},
        {"天猫店", "TM", ShipRoad::Maker},
        {"京店", "TB", ShipRoad::None},
        {"旧店", "PIN_DUO_DUO", ShipRoad::Pinduoduo},
        {"旧店", "TB", ShipRoad::Maker},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qlk::download::RoadOf(shops, c.shop, c.channel), c.road) << c.shop << " " << c.channel;
}

struct ModeCase {
    int mode;
    const char* waybill;
    const char* endpoint;  // empty: nothing posted
    const char* sn;        // "#" stands for the mode's digit
    const char* shipped;   // 已发货 afterwards
    const char* message;   // its beginning
};

TEST_F(Ship, EachModeSendsToItsEndpointAndMarksByItsRule) {
    // Merged rows of odlb 1 go only in modes 3 and 5, then with their oid.
    const ModeCase cases[] = {
        {0, "N1", "send", "YTO,N1,T#,;", "1", "发货成功！"},
        {1, "N1", "sendon", "YTO,N1,T#,;", "1", "发货成功！"},
        {2, "", "sendone", "YTO,,T#,;", "0", "发货成功！"},
        {3, "", "sendonca", "YTO,,T#,;YTO,,M#,O1,;", "0", "已取消！"},
        {4, "", "", "", "0", "订单号：T4,发货失败！"},
        {5, "", "dum", "YTO,,T#,;YTO,,M#,O1,;", "1", "发货成功！"},
        {6, "N1", "consign", "YTO,N1,T#,;", "0", "发货成功！"},
    };
    for (const ModeCase& c : cases) {
        const std::string digit = std::to_string(c.mode);
        AddOrder("T" + digit, {{"快递单号", c.waybill}});
        AddOrder("M" + digit, {{"tid", "T" + digit}, {"gid", "3"}, {"oid", "O1"}, {"odlb", "1"}});
    }
    StartListed();
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string digit = std::to_string(c.mode);
        Form1->ADOConnection2->Execute("update shou set gid=1 where 订单号=?", {Variant("T" + digit)});
        qlk::orders::ReloadOrderList(Form1->RunSession());
        if (*c.endpoint) Script(std::string(c.endpoint) + ".jsp", "");
        Dialogs().AnswerMessage();
        ShipOrders(c.mode);
        if (*c.endpoint) {
            std::string sn = c.sn;
            for (std::size_t at; (at = sn.find('#')) != std::string::npos;) sn.replace(at, 1, digit);
            EXPECT_EQ(Bodies(std::string(c.endpoint) + ".jsp").back(), "sess=token-A&sn=" + sn);
        }
        EXPECT_EQ(Row("T" + digit, "已发货,gid"), std::string(c.shipped) + "|0");
        EXPECT_EQ(Dialogs().MessageTexts().back().rfind(c.message, 0), 0u) << Dialogs().MessageTexts().back();
    }
}

TEST_F(Ship, FortyFiveTickedOrdersGoInRequestsOfTwentyWithOneMessageAtTheEnd) {
    for (int i = 1; i <= 45; ++i)
        AddOrder("T" + std::to_string(100 + i), {{"gid", "1"}, {"快递单号", "N" + std::to_string(i)}});
    Script("send.jsp", "");
    StartListed();
    Dialogs().AnswerMessage();
    ShipOrders();
    const auto bodies = Bodies("send.jsp");
    ASSERT_EQ(bodies.size(), 3u);
    auto items = [](const std::string& body) { return std::count(body.begin(), body.end(), ';'); };
    EXPECT_EQ(items(bodies[0]), 20);
    EXPECT_EQ(items(bodies[1]), 20);
    EXPECT_EQ(items(bodies[2]), 5);
    EXPECT_EQ(Form14->Label1->Caption(), "已提交订单数量：45");
    EXPECT_EQ(Dialogs().MessageTexts(), (std::vector<std::string>{"发货成功！"}));
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select count(*) from shou where 已发货=1 and gid=0")[0][0], "45");
}

// A print batch or a batch remark pressed while a ship run goes is refused, naming the run: each of
// the run's ticks unticks and reloads the very rows they would walk. The run ends as it would have.
TEST_F(Ship, APrintBatchOrABatchRemarkPressedWhileAShipRunGoesIsRefused) {
    for (const char* order : {"T1", "T2", "T3"})
        AddOrder(order, {{"gid", "1"}, {"快递单号", std::string("N") + order}});
    Script("send.jsp", "");
    StartListed();
    Form1->SpeedButton12->Click();
    Form11->ComboBox1->SetItemIndex(0);
    Form11->SpeedButton5->Click();
    ASSERT_TRUE(Form11->Timer1->Enabled()) << "the run goes";
    Dialogs().AnswerMessage();
    Form1->SpeedButton13->Click();
    Dialogs().AnswerMessage();
    Form1->N40->Click();
    Form1->Edit25->SetText("加急");
    Form1->Button6->Click();
    EXPECT_EQ(Dialogs().MessageTexts(), (std::vector<std::string>{"正在发货，请等这次发货完成后再打印！",
                                                                  "正在发货，请等这次发货完成后再修改订单！"}));

    Dialogs().AnswerMessage();
    ASSERT_TRUE(qlktest::RunEventsUntil([] { return !Form11->Timer1->Enabled(); }));
    EXPECT_EQ(Dialogs().MessageTexts().back(), "发货成功！");
    EXPECT_EQ(
        qlktest::Query(folder_.OrderDb(),
                       "select count(*) from shou where 已发货=1 and 货单打印=0 and ifnull(卖家备注,'')=''")[0][0],
        "3");
}

// A slow server leaves the busy window painting its count: the event loop runs through the request.
TEST_F(Ship, TheBusyWindowKeepsPaintingWhileTheServerIsSlow) {
    AddOrder("T1", {{"gid", "1"}, {"快递单号", "N1"}});
    Server().Script("/qlkdata/qk/send.jsp", qlktest::FakeReply{.delay = std::chrono::milliseconds(600), .held = true});
    StartListed();
    int beatsWhileOut = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (Server().InFlight() > 0) ++beatsWhileOut;
    });
    beat.start(10);
    qlktest::ReleaseWhen answer(Server(), [&] { return beatsWhileOut >= 5; });
    Dialogs().AnswerMessage();
    ShipOrders();
    EXPECT_GE(beatsWhileOut, 5);
    EXPECT_EQ(Dialogs().MessageTexts(), (std::vector<std::string>{"发货成功！"}));
    EXPECT_EQ(Row("T1", "已发货,gid"), "1|0");
}

TEST_F(Ship, AFailedOrRefusedRequestWritesNothingAndSaysWhy) {
    AddOrder("T1", {{"gid", "1"}, {"快递单号", "N1"}});
    StartListed();
    // Nothing scripted: the server answers 404, as an unreachable one fails.
    Dialogs().AnswerMessage();
    ShipOrders();
    EXPECT_EQ(Dialogs().MessageTexts().back(), "请检查网络是否已连接？");
    EXPECT_EQ(Row("T1", "已发货,gid"), "0|1");
    EXPECT_FALSE(Form14->Visible());

    struct Refusal {
        const char* sess;
        const char* sesst;
        const char* pressed;
    } const refusals[] = {{"token-A", "", "重新授权"}, {"", "", "设置电子面单"}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.pressed);
        SetShop("淘宝店", std::string("sess='") + r.sess + "',sesst='" + r.sesst + "'");
        Form1->ADOTable1->Close();
        Form1->ADOTable1->Open();
        std::string pressed;
        Form1->SpeedButton7->OnClick = [&](TObject*) { pressed = "设置电子面单"; };
        Form31->SpeedButton5->OnClick = [&](TObject*) { pressed = "重新授权"; };
        Server().Rescript("/qlkdata/qk/send.jsp", qlktest::FakeReply{.body = "  error_sess"});
        Dialogs().AnswerMessage();
        ShipOrders();
        EXPECT_EQ(Dialogs().MessageTexts().back(), "首次使用或使用期限已到，请在基础设置-店铺管理中获取授权！");
        EXPECT_EQ(pressed, r.pressed);
        EXPECT_EQ(Row("T1", "已发货,gid"), "0|1");
    }
}

// The disk fills while the platform takes the orders: the seller hears so, and which orders went
// though the list still shows them unshipped.
TEST_F(Ship, ADiskThatFillsNamesItselfAndTheOrdersShippedButNotMarked) {
    AddOrder("T1", {{"gid", "1"}, {"快递单号", "N1"}, {"odlb", "0"}});
    AddOrder("M1", {{"tid", "T1"}, {"gid", "3"}, {"odlb", "0"}, {"姓名", "已合并"}});
    AddOrder("T2", {{"gid", "1"}, {"快递单号", "N2"}});
    Server().Script("/qlkdata/qk/send.jsp", qlktest::FakeReply{.body = "", .held = true});
    StartListed();
    std::optional<qlktest::FileSizeLimit> full;
    qlktest::ReleaseWhen answer(Server(), [&] {
        full.emplace(4096);  // no room for the order file's writes
        return true;
    });
    Dialogs().AnswerMessage();
    ShipOrders();
    full.reset();
    EXPECT_EQ(Dialogs().MessageTexts(),
              (std::vector<std::string>{"已提交发货，但磁盘空间不足，未能保存发货状态，请清理磁盘后刷新订单列表核对。"
                                        "\n以下订单已发货，但仍显示为未发货：T1，M1，T2"}));
    EXPECT_EQ(Row("T1", "已发货,gid") + " " + Row("M1", "已发货") + " " + Row("T2", "已发货,gid"), "0|1 0 0|1");
}

// A reply not in the server's form says nothing of what was shipped: the request failed. So does
// one that names no order: only the empty reply takes a batch whole.
TEST_F(Ship, AReplyNotInTheServersFormMarksNothingAndSaysSo) {
    AddOrder("T1", {{"gid", "1"}, {"快递单号", "N1"}});
    AddOrder("T2", {{"gid", "1"}, {"快递单号", "N2"}});
    StartListed();
    const struct {
        const char* what;
        qlktest::FakeReply reply;
        std::string message;
    } cases[] = {
        {"an error page sent as 200", {.body = "<html><body>Service Unavailable</body></html>"}, ""},
        {"a list cut short", {.body = "T1,T"}, ""},
        {"a status alone", {.body = "502"}, std::string("订单号：502") + kAdvice},
        {"closing characters alone", {.body = "#ok\r\n"}, std::string("订单号：#ok") + kAdvice},
        {"a body that never came", {.body = "T1#ok", .drop = true}, "请检查网络是否已连接？"},
        {"an announced body left empty", {.body = "", .drop = true}, "请检查网络是否已连接？"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Server().Rescript("/qlkdata/qk/send.jsp", c.reply);
        Dialogs().AnswerMessage();
        ShipOrders();
        EXPECT_EQ(
            Dialogs().MessageTexts().back(),
            c.message.empty() ? "发货失败！服务器返回的结果无法识别，这批订单未标记为已发货，请稍后再试。" : c.message);
        EXPECT_EQ(Row("T1", "已发货,gid,sendtime is null") + " " + Row("T2", "已发货,gid,sendtime is null"),
                  "0|1|1 0|1|1");
        EXPECT_FALSE(Form14->Visible());
    }
}

TEST_F(Ship, WithoutTicksTheOrderUnderTheCursorGoesAndARefundIsAskedTwice) {
    AddOrder("T1", {{"快递单号", "N1"}, {"退款", "退款中"}, {"ordercount", "1"}});
    AddOrder("M1", {{"tid", "T1"}, {"gid", "3"}, {"退款", "退款中"}, {"odlb", "0"}});
    AddOrder("T2");
    Script("send.jsp", "");
    StartListed("淘宝店", 2);  // on the merged row

    Dialogs().AnswerMessage(IDYES).AnswerMessage(IDNO).AnswerMessage();
    ShipOrders();
    EXPECT_TRUE(Bodies("send.jsp").empty());
    EXPECT_EQ(Dialogs().MessageTexts().back(), "以下订单：'T1','M1'为退款中订单，未发货！");
    EXPECT_EQ(Row("T1", "已发货,退款"), "0|退款中");

    Form1->MemTableEh1->SetRecNo(2);
    Dialogs().AnswerMessage(IDYES).AnswerMessage(IDYES).AnswerMessage();
    ShipOrders();
    EXPECT_EQ(Bodies("send.jsp"), (std::vector<std::string>{"sess=token-A&sn=YTO,N1,M1,;"}));
    EXPECT_EQ(Row("M1", "已发货,退款"), "1|");

    Form1->MemTableEh1->SetRecNo(3);
    Dialogs().AnswerMessage();
    ShipOrders();
    EXPECT_EQ(Dialogs().MessageTexts().back(), "请先录入或获取快递单号！");
    EXPECT_EQ(Bodies("send.jsp").size(), 1u);
}

// ---- Pinduoduo

std::string ShipSignOf(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toUpper()
        .toStdString();
}

class PddShip : public Ship {
protected:
    PddShip() {
        AddShop("拼多多店", "pdd-token", "", "PIN_DUO_DUO", "拼多多");
        AddShop("拼多多二店", "pdd-token-2", "", "PIN_DUO_DUO", "拼多多");
        Template("中通快递标准模板", "115", "pdd-zto");
        Template("中通快递热敏", "ZTO-OTHER");
    }
    void Router(const std::string& reply) {
        Server().Script("/api/router", qlktest::FakeReply{.body = reply, .contentType = "application/json"});
    }
    std::map<std::string, std::string> Sent(std::size_t i) {
        std::map<std::string, std::string> pairs;
        const std::string body = Server().RequestsTo("/api/router").at(i).body;
        std::size_t from = 0;
        while (from < body.size()) {
            const std::size_t amp = std::min(body.find('&', from), body.size());
            const std::string pair = body.substr(from, amp - from);
            pairs[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
            from = amp + 1;
        }
        return pairs;
    }
    std::size_t RouterCalls() { return Server().RequestsTo("/api/router").size(); }
    static constexpr const char* kShipped = R"({"logistics_online_send_response":{"is_success":true}})";
};

// The request as the router reads it: each shop's token, the courier looked up, the sign; a shop
// the stand-in does not know and the cut of logistics id 344 need a scripted router.
TEST_F(PddShip, TickedOrdersGoOneATickWithTheirShopsTokensAndLookedUpCouriers) {
    AddOrder("P0", {{"店铺", "拼多多店"}, {"快递单号", "Z0"}});
    AddOrder("P1",
             {{"gid", "1"}, {"店铺", "拼多多店"}, {"cpcode", "ZTO"}, {"快递", "中通快递"}, {"快递单号", "Z1 Z1b"}});
    AddOrder("P2", {{"gid", "1"},
                    {"店铺", "拼多多二店"},
                    {"cpcode", "344"},
                    {"快递单号", "1234567890123456"},
                    {"sendtime", "2023-01-01 00:00:00"},
                    {"outb", "2"}});
    AddOrder("P3");
    AddOrder("P4", {{"gid", "1"}, {"店铺", "拼多多店"}, {"cpcode", "ZTO"}, {"快递", "中通快递"}, {"快递单号", "Z4"}});
    Router(kShipped);
    Router(R"({"error_response":{"error_msg":"订单已发货"}})");
    Router(kShipped);
    StartListed("拼多多店");
    Form1->Link.PddGatewayUrl = Server().Url("/api/router");
    Dialogs().AnswerMessage().AnswerMessage();
    ShipOrders();

    ASSERT_EQ(RouterCalls(), 3u) << "P1, P2 and P4";
    auto first = Sent(0);
    EXPECT_EQ(first["type"], "pdd.logistics.online.send");
    EXPECT_EQ(first["access_token"], "pdd-token");
    EXPECT_EQ(first["logistics_id"], "115") << "a letter code takes the Pinduoduo template's wpid";
    EXPECT_EQ(first["order_sn"], "P1");
    EXPECT_EQ(first["tracking_number"], "Z1");
    auto second = Sent(1);
    EXPECT_EQ(second["access_token"], "pdd-token-2");
    EXPECT_EQ(second["tracking_number"], "123456789012") << "344 drops four characters";
    const std::string secret = Form1->Link.PddClientSecret;
    EXPECT_EQ(second["sign"], ShipSignOf(secret + "access_tokenpdd-token-2client_id" + second["client_id"] +
                                         "logistics_id344order_snP2timestamp" + second["timestamp"] +
                                         "tracking_number123456789012typepdd.logistics.online.send" + secret));
    EXPECT_EQ(Sent(2)["access_token"], "pdd-token");
    EXPECT_EQ(Dialogs().MessageTexts(),
              (std::vector<std::string>{
                  "菜鸟等非拼多多电子面单通过接口发货会有限制，如不能正常发货请到拼多多商家后台发货！", "发货成功！"}));
    EXPECT_EQ(Row("P1", "已发货,gid"), "1|0");
    EXPECT_EQ(Row("P2", "已发货,gid,sendtime,outb"), "1|0|2023-01-01 00:00:00|3");
    EXPECT_EQ(Row("P0", "已发货"), "0");
    EXPECT_EQ(Row("P4", "已发货"), "1");
    EXPECT_EQ(Form1->Link.PddAccessToken, "pdd-token");
}

// The walk ships every order it can: one without a number is not sent, one the platform refuses
// stays as it was, and the end names both with the reason.
TEST_F(PddShip, AnOrderWithoutANumberOrRefusedStaysAndTheWalkShipsTheRest) {
    AddOrder("P1", {{"gid", "1"}, {"店铺", "拼多多店"}, {"cpcode", "115"}, {"快递单号", "Y1"}});
    AddOrder("P2", {{"gid", "1"}, {"店铺", "拼多多店"}, {"cpcode", "115"}, {"快递单号", ""}});
    AddOrder("P3", {{"gid", "1"}, {"店铺", "拼多多店"}, {"cpcode", "115"}, {"快递单号", "Y3"}});
    AddOrder("P4", {{"gid", "1"}, {"店铺", "拼多多店"}, {"cpcode", "115"}, {"快递单号", "Y4"}});
    AddOrder("P5", {{"gid", "1"}, {"店铺", "拼多多店"}, {"cpcode", "115"}, {"快递单号", "Y5"}});
    Router(kShipped);
    Router(R"({"error_response":{"error_code":50000,"error_msg":"业务错误","sub_msg":"运单号不符合规则"}})");
    Router("");
    Router(kShipped);
    StartListed("拼多多店");
    Form1->Link.PddGatewayUrl = Server().Url("/api/router");
    Dialogs().AnswerMessage();
    ShipOrders();
    ASSERT_EQ(RouterCalls(), 4u) << "every order with a number is sent";
    EXPECT_EQ(Sent(1)["order_sn"], "P3");
    EXPECT_EQ(
        Dialogs().MessageTexts(),
        (std::vector<std::string>{
            "已发货2个订单，3个订单发货失败："
            "\n订单号P2：尚未获取快递单号，请先获取快递单号！"
            "\n订单号P3：拼多多回复“运单号不符合规则”，请确认是否与已揽收单号重复或关联店铺是否已超期需重新获取授权"
            "\n订单号P4：请确认是否与已揽收单号重复或关联店铺是否已超期需重新获取授权"}));
    EXPECT_EQ(Row("P1", "已发货,gid") + " " + Row("P2", "已发货,gid") + " " + Row("P3", "已发货,gid") + " " +
                  Row("P4", "已发货,gid") + " " + Row("P5", "已发货,gid"),
              "1|0 0|1 0|1 0|1 1|0");
}

// A request that fails stops the walk; the message says what went before it and where it stopped.
TEST_F(PddShip, AWalkStoppedByTheNetworkNamesWhatWentBeforeIt) {
    AddOrder("P1", {{"gid", "1"}, {"店铺", "拼多多店"}, {"cpcode", "115"}, {"快递单号", "Y1"}});
    AddOrder("P2", {{"gid", "1"}, {"店铺", "拼多多店"}, {"cpcode", "115"}, {"快递单号", ""}});
    AddOrder("P3", {{"gid", "1"}, {"店铺", "拼多多店"}, {"cpcode", "115"}, {"快递单号", "Y3"}});
    AddOrder("P4", {{"gid", "1"}, {"店铺", "拼多多店"}, {"cpcode", "115"}, {"快递单号", "Y4"}});
    Router(kShipped);
    Server().Script("/api/router", qlktest::FakeReply{.body = kShipped, .drop = true});
    StartListed("拼多多店");
    Form1->Link.PddGatewayUrl = Server().Url("/api/router");
    Dialogs().AnswerMessage();
    ShipOrders();
    EXPECT_EQ(RouterCalls(), 2u) << "nothing after the failed request";
    EXPECT_EQ(Dialogs().MessageTexts(),
              (std::vector<std::string>{"请检查网络是否已连接？\n已发货1个订单，订单号P3及其后的订单未发货；"
                                        "此前1个订单发货失败：\n订单号P2：尚未获取快递单号，请先获取快递单号！"}));
    EXPECT_EQ(Row("P1", "已发货,gid") + " " + Row("P2", "已发货,gid") + " " + Row("P3", "已发货,gid") + " " +
                  Row("P4", "已发货,gid"),
              "1|0 0|1 0|1 0|1");
}

TEST_F(PddShip, ADiskThatFillsNamesItselfAndTheOrderShippedButNotMarked) {
    AddOrder("P1", {{"gid", "1"}, {"店铺", "拼多多店"}, {"cpcode", "115"}, {"快递单号", "Y1"}});
    Router(kShipped);
    StartListed("拼多多店");
    Form1->Link.PddGatewayUrl = Server().Url("/api/router");
    // The walk asks the platform without waiting on the window: the disk is full from the start.
    std::optional<qlktest::FileSizeLimit> full(4096);
    Dialogs().AnswerMessage();
    ShipOrders();
    full.reset();
    EXPECT_EQ(Dialogs().MessageTexts(),
              (std::vector<std::string>{"已提交发货，但磁盘空间不足，未能保存发货状态，请清理磁盘后刷新订单列表核对。"
                                        "\n以下订单已发货，但仍显示为未发货：P1"}));
    EXPECT_EQ(Row("P1", "已发货"), "0");
}

// A single order without a number is not sent and never said shipped.
TEST_F(PddShip, AnOrderWithoutANumberIsNeverSaidShipped) {
    AddOrder("P1", {{"店铺", "拼多多店"}, {"cpcode", "115"}, {"快递单号", ""}});
    StartListed("拼多多店");
    Form1->Link.PddGatewayUrl = Server().Url("/api/router");
    Dialogs().AnswerMessage();
    ShipOrders();
    EXPECT_EQ(RouterCalls(), 0u);
    EXPECT_EQ(
        Dialogs().MessageTexts(),
        (std::vector<std::string>{"已发货0个订单，1个订单发货失败：\n订单号P1：尚未获取快递单号，请先获取快递单号！"}));
    EXPECT_EQ(Row("P1", "已发货"), "0");
}

// ---- merged Pinduoduo orders, in the shapes the program stores them, shipped at the stand-in

// How the order came to be one: a platform order of several lines, or orders merged by
// "自动合并订单" or by the pass a download runs.
enum class Merged { AtDownload, ByHand, ByThePass };
// How 发货 finds it: ticked, or under the cursor on its last row; or under the cursor in the list
// of 取号未发货, which shows only the head row, the one holding the number.
enum class Reached { Ticked, CursorOnItsLastLine, CursorInNumberedTab };
// What the order holds besides a platform order of the sandbox shop: nothing, the same buyer's
// second order, that order in refund, or a local order to the same recipient.
enum class Inside { OneOrder, SecondOrder, RefundingOrder, LocalOrder };

struct MergedPddCase {
    const char* what;
    Merged merged;
    Inside inside;
};

const MergedPddCase kMergedPddCases[] = {
    {"ThreeLinesOfOneOrder", Merged::AtDownload, Inside::OneOrder},
    {"TwoOrdersMergedByHand", Merged::ByHand, Inside::SecondOrder},
    {"TwoOrdersMergedByThePass", Merged::ByThePass, Inside::SecondOrder},
    {"ARefundingOrderMergedByHand", Merged::ByHand, Inside::RefundingOrder},
    {"ARefundingOrderMergedByThePass", Merged::ByThePass, Inside::RefundingOrder},
    {"ALocalOrderMergedByThePass", Merged::ByThePass, Inside::LocalOrder},
};

// 发货 of Pinduoduo orders against the stand-in, which ships the sandbox shop's orders.
class PddShipAtTheStandIn : public PddShip {
protected:
    // The order as 下载 writes it with 订单自动合并 off: every order to one recipient; a refunding
    // order is in after-sales.
    void DownloadPdd(const std::string& orderNo, const std::vector<std::string>& goods, bool refunding = false) {
        std::string items;
        for (std::size_t i = 0; i < goods.size(); ++i)
            items += std::string(items.empty() ? "" : ",") + R"({"goods_name":")" + goods[i] +
                     R"(","goods_price":10,"goods_count":1,"goods_id":3100,"goods_spec":"","sku_id":)" +
                     std::to_string(i + 1) + "}";
        const auto order = qlk::download::ParseJson(
            R"({"order_sn":")" + orderNo + R"(","confirm_time":")" + paid_ + R"(","created_time":")" + paid_ +
            R"(","pay_amount":10,)"
            R"("postage":0,"province":"浙江省","city":"杭州市","town":"西湖区",)" +
            (refunding ? R"("refund_status":3,"after_sales_status":3,)"
                       : R"("refund_status":1,"after_sales_status":0,)") +
            R"("receiver_address":"~A~","receiver_name":"~N~","receiver_phone":"~P~",)"
            R"("item_list":[)" +
            items + "]}");
        ASSERT_TRUE(order);
        qlk::download::MappingSettings settings;
        settings.status = {0, "等待发货"};
        settings.selector = "拼多多店";
        settings.lineContents = [](qlk::contents::OrderRow& row) { return qlk::contents::ComposeRowLine(row, {}, {}); };
        settings.orderContents = [](const std::vector<qlk::contents::OrderRow>& rows) {
            return qlk::contents::ComposeOrderText(rows, {}, {});
        };
        const qlk::download::Receiver receiver{std::string("文三路1号"), std::string("张三"),
                                               std::string("13800000001")};
        qlk::download::OrderStore store(folder_.OrderDb());
        store.Step([&] {
            auto mapped = qlk::download::MapPddOrder(*order, store.RowsOf(orderNo), receiver, settings);
            for (const qlk::contents::OrderRow& row : mapped.rows) store.Write(row);
            if (!mapped.recent.Empty()) store.Execute(mapped.recent);
        });
        store.Commit();
    }
    // An order the seller typed in for the same recipient, as the order form writes it.
    // With `platform` (channel, shop), an order of that shop to the same recipient, one line.
    void EnterLocalOrder(const std::string& orderNo,
                         const std::pair<std::string, std::string>& platform = {"OTHERS", ""}) {
        qlktest::Columns line = {{"channel", platform.first},
                                 {"pay_time", paid_},
                                 {"姓名", "张三"},
                                 {"name", "张三"},
                                 {"手机", "13800000001"},
                                 {"电话", "13800000001"},
                                 {"省", "浙江省"},
                                 {"城市", "杭州市"},
                                 {"区", "西湖区"},
                                 {"详细地址", "文三路1号"},
                                 {"品名", "马克杯"}};
        if (!platform.second.empty()) line.emplace_back("店铺", platform.second);
        qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine(orderNo, line));
    }
    // 自动合并订单, to its end.
    void MergeByHand() {
        Form1->N27Click(nullptr);
        ASSERT_NE(Form1->MergeThread, nullptr);
        Form1->MergeThread->WaitFor();
        qlktest::RunEventsUntil([] { return Form1->MergeThread->Finished(); });
    }
    // The program on the sandbox Pinduoduo shop, its router the stand-in's.
    void StartAtTheStandIn() {
        SetShop("拼多多店", std::string("sess='") + qlksandbox::kPddToken + "'");
        SetServerClock(static_cast<long long>(::time(nullptr)));
        Start("拼多多店");
        Form1->Link.PddGatewayUrl = standIn_.Origin() + "/api/router";
    }
    // The label's number on the order `tid`'s head, as the number run writes it, and the order ticked.
    void Number(const std::string& tid, const std::string& waybill) {
        qlktest::Query(folder_.OrderDb(), "update shou set outb=2 where tid=?", {tid});
        qlktest::Query(folder_.OrderDb(),
                       "update shou set 快递单号=?, cpcode='115', 快递='中通快递标准模板', gid=1 where tid=? and gid<2",
                       {waybill, tid});
    }
    // The merge pass as a download runs it after its orders are written.
    void MergeAsTheDownloadDoes() {
        qlktest::MergeAsTheDownloadDoes(folder_.OrderDb(), qlksandbox::FormatTime(::time(nullptr) - 5 * 24 * 3600));
    }
    Rows Stored(const std::string& columns) {
        return qlktest::Query(folder_.OrderDb(), "select " + columns + " from shou order by id");
    }
    // Each order the stand-in shipped, with its number.
    std::map<std::string, std::string> ShippedAtTheStandIn() {
        std::map<std::string, std::string> shipped;
        std::istringstream list(TIdHTTP().Get(standIn_.Origin() + "/devserver/ship/shipped"));
        for (std::string line; std::getline(list, line);)
            shipped[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
        return shipped;
    }
    devservertest::Devserver standIn_{{}};
    // Paid yesterday by the server's clock, which stands at the stand-in's: the router takes
    // requests stamped within minutes of its own.
    const std::string paid_ = qlksandbox::FormatTime(::time(nullptr) + 8 * 3600 - 24 * 3600);
};

// An order printed on a template whose courier has no Pinduoduo code goes as it is; the platform's
// refusal comes back as what the seller can do: the templates of that courier which ship there.
TEST_F(PddShipAtTheStandIn, AnOrderOnATemplatePinduoduoDoesNotShipWithNamesTheTemplatesThatDo) {
    const std::string orderNo =
        qlksandbox::MergedPairs(qlksandbox::Shops()[1].user, qlksandbox::ReadRegions(qlktest::DataDir())).at(0).head;
    DownloadPdd(orderNo, {"保温壶"});
    qlktest::Query(folder_.OrderDb(),
                   "update shou set 快递单号='YD100300', cpcode='YUNDA', 快递='韵达电子面单', gid=1");
    SetShop("拼多多店", std::string("sess='") + qlksandbox::kPddToken + "'");
    SetServerClock(static_cast<long long>(::time(nullptr)));
    StartListed("拼多多店");
    Form1->Link.PddGatewayUrl = standIn_.Origin() + "/api/router";
    Dialogs().AnswerMessage().AnswerMessage();
    ShipOrders();
    EXPECT_EQ(
        Dialogs().MessageTexts(),
        (std::vector<std::string>{
            "菜鸟等非拼多多电子面单通过接口发货会有限制，如不能正常发货请到拼多多商家后台发货！",
            "已发货0个订单，1个订单发货失败：\n订单号" + orderNo +
                "：快递模板“韵达电子面单”的快递公司不能通过拼多多发货，请改用拼多多电子面单模板"
                "（拼多多韵达电子面单、拼多多韵达电子面单一联）重新获取单号并打印后再发货，或到拼多多商家后台发货"}));
    EXPECT_EQ(Row(orderNo, "已发货,sendtime is null"), "0|1");
    EXPECT_TRUE(ShippedAtTheStandIn().empty());
}

// Two buyers' orders the seller merged by hand, one recipient typed for both: the platform takes
// the label's number for the first and refuses it for the other buyer. The end says why and what
// the seller can do, and the refused order stays unshipped.
TEST_F(PddShipAtTheStandIn, TwoBuyersMergedByHandShipOneAndSayWhyTheOtherCannot) {
    const std::vector<qlksandbox::MergedPair> pairs =
        qlksandbox::MergedPairs(qlksandbox::Shops()[1].user, qlksandbox::ReadRegions(qlktest::DataDir()));
    ASSERT_GE(pairs.size(), 2u);
    DownloadPdd(pairs[0].head, {"保温壶"});
    DownloadPdd(pairs[1].head, {"杯套"});
    StartAtTheStandIn();
    MergeByHand();
    const Rows heads = qlktest::Query(folder_.OrderDb(), "select tid from shou where gid<2");
    ASSERT_EQ(heads.size(), 1u) << "one order";
    Number(heads[0][0], "ZT100200");
    List();
    Dialogs().AnswerMessage();
    ShipOrders();

    const std::map<std::string, std::string> shipped = ShippedAtTheStandIn();
    ASSERT_EQ(shipped.size(), 1u);
    const std::string first = shipped.begin()->first;
    const std::string second = first == pairs[0].head ? pairs[1].head : pairs[0].head;
    EXPECT_EQ(Dialogs().MessageTexts().back(),
              "已发货1个订单，1个订单发货失败：\n订单号" + second +
                  "：拼多多回复“运单号已被使用”：快递单号ZT100200已随同一快递单上的订单" + first +
                  "发货，拼多多上这些订单的收件人不是同一人，一个快递单号只能发给一个收件人。"
                  "请把这个订单从合并的订单中拆分出来，另取快递单号打印后再发货");
    EXPECT_EQ(Row(first, "已发货") + " " + Row(second, "已发货,sendtime is null"), "1 0|1");
}

// Both parts of a split order shipped, each with its own label: the platform keeps the first
// part's number and refuses the order again. The second part stays unshipped and the end says
// which number the platform holds; shipping both again says the same.
TEST_F(PddShipAtTheStandIn, ASplitOrdersSecondParcelStaysUnshippedWhileThePlatformHoldsTheFirstNumber) {
    const std::string orderNo =
        qlksandbox::MergedPairs(qlksandbox::Shops()[1].user, qlksandbox::ReadRegions(qlktest::DataDir())).at(0).head;
    DownloadPdd(orderNo, {"保温壶"});
    qlktest::Query(folder_.OrderDb(), "update shou set 数量=2 where 订单号=?", {orderNo});
    StartAtTheStandIn();
    const long long rowId = std::stoll(Row(orderNo, "id"));
    ASSERT_TRUE(qlk::entry::SplitByQuantity(*Form1->ADOConnection2, rowId, 1));
    Number(orderNo + "0", "ZT100201");
    Number(orderNo + "1", "ZT100202");
    const std::string message =
        "已发货1个订单，1个订单发货失败：\n订单号" + orderNo +
        "：拼多多回复“订单已发货”：这个订单已用快递单号ZT100201发货，拼多多不再接受另一个快递单号"
        "ZT100202，这个包裹仍为未发货，买家查不到它的物流；如需让买家查到，请到拼多多商家后台处理";
    for (const char* round : {"shipped", "shipped again"}) {
        SCOPED_TRACE(round);
        List();
        Dialogs().AnswerMessage();
        ShipOrders();
        EXPECT_EQ(Dialogs().MessageTexts().back(), message);
        EXPECT_EQ(ShippedAtTheStandIn(), (std::map<std::string, std::string>{{orderNo, "ZT100201"}}));
        const Rows parts = qlktest::Query(folder_.OrderDb(), "select tid,已发货,gid from shou order by id");
        EXPECT_EQ(parts, (Rows{{orderNo + "0", "1", "0"}, {orderNo + "1", "0", "1"}}));
        qlktest::Query(folder_.OrderDb(), "update shou set gid=1");
    }
}

// Both parts of a split Taobao order ticked, each with its own label: the platform takes the first
// part's number and refuses the second. The first part is shipped, the second named and unshipped.
TEST_F(PddShipAtTheStandIn, ASplitTaobaoOrdersSecondParcelIsRefusedAndTheFirstStaysShipped) {
    const std::string taobao = qlksandbox::TaobaoTid(0);
    EnterLocalOrder(taobao, {"TB", "淘宝店"});
    EnterLocalOrder(taobao, {"TB", "淘宝店"});
    // 分单 by lines: the cut-off line keeps its row, and so its shop, under an order key of its own.
    qlktest::Query(folder_.OrderDb(), "update shou set tid=? where id=(select max(id) from shou)", {taobao + "1"});
    SetShop("淘宝店", std::string("sess='") + qlksandbox::kTaobaoSession + "'");
    Start("淘宝店");
    Form1->Label61->SetCaption(standIn_.Origin() + "/qlkdata/qk/");
    Number(taobao, "ZT100201");
    Number(taobao + "1", "ZT100202");
    List();
    Dialogs().AnswerMessage();
    ShipOrders();
    EXPECT_EQ(ShippedAtTheStandIn(), (std::map<std::string, std::string>{{taobao, "ZT100201"}}));
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select tid,已发货 from shou order by id"),
              (Rows{{taobao, "1"}, {taobao + "1", "0"}}));
    EXPECT_EQ(Dialogs().MessageTexts().back(), "订单号：" + taobao + std::string(",") + kAdvice);
}

// A label holding orders of two shops, or of Pinduoduo and Taobao, ships each order through its
// own shop and platform, whichever shop the list stands on: the stand-in takes each with its own
// shop's token, and refuses the shop it does not know.
TEST_F(PddShipAtTheStandIn, EachOrderOfAMergedLabelShipsThroughItsOwnShopAndPlatform) {
    const std::vector<qlksandbox::MergedPair> pairs =
        qlksandbox::MergedPairs(qlksandbox::Shops()[1].user, qlksandbox::ReadRegions(qlktest::DataDir()));
    const std::string pdd = pairs.at(0).head, other = pairs.at(0).partner, taobao = qlksandbox::TaobaoTid(0);
    DownloadPdd(pdd, {"保温壶"});
    DownloadPdd(other, {"杯套"});
    // `other` came from the second Pinduoduo shop, whose token the stand-in does not know.
    qlktest::Query(folder_.OrderDb(), "update shou set 店铺='拼多多二店' where 订单号=?", {other});
    EnterLocalOrder(taobao, {"TB", "淘宝店"});
    SetShop("淘宝店", std::string("sess='") + qlksandbox::kTaobaoSession + "'");
    StartAtTheStandIn();
    Form1->Label61->SetCaption(standIn_.Origin() + "/qlkdata/qk/");
    MergeByHand();
    const Rows heads = qlktest::Query(folder_.OrderDb(), "select tid from shou where gid<2");
    ASSERT_EQ(heads.size(), 1u) << "one order";
    Number(heads[0][0], "ZT100200");
    const Rows before = Stored("id,已发货,sendtime,gid,outb");

    for (const char* shop : {"拼多多店", "淘宝店"}) {
        SCOPED_TRACE(shop);
        qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, shop);
        List();
        Dialogs().AnswerMessage();
        ShipOrders();
        EXPECT_EQ(ShippedAtTheStandIn(), (std::map<std::string, std::string>{{pdd, "ZT100200"}, {taobao, "ZT100200"}}));
        EXPECT_EQ(Row(pdd, "已发货") + Row(taobao, "已发货") + Row(other, "已发货"), "110");
        const std::string message = Dialogs().MessageTexts().back();
        EXPECT_NE(message.find("1个订单发货失败：\n订单号" + other + "：拼多多回复“access_token已过期”"),
                  std::string::npos)
            << message;
        for (const auto& row : before)
            qlktest::Query(folder_.OrderDb(), "update shou set 已发货=?,sendtime=nullif(?,''),gid=?,outb=? where id=?",
                           {row[1], row[2], row[3], row[4], row[0]});
    }
}

class MergedPddShip : public PddShipAtTheStandIn,
                      public ::testing::WithParamInterface<std::tuple<MergedPddCase, Reached>> {};

// Every order of the sandbox shop on the label ships with the label's number, each once, and every
// row is marked; an order in refund is neither sent nor marked, a local order is marked and never
// sent; the marks land on the rows whose orders left. A restore gives the rows back unshipped, and
// 发货 again ships the order as before.
TEST_P(MergedPddShip, TheLabelShipsAsItsParcelHoldsAgainstTheStandIn) {
    const auto& [shape, reached] = GetParam();
    const std::vector<qlksandbox::MergedPair> pairs =
        qlksandbox::MergedPairs(qlksandbox::Shops()[1].user, qlksandbox::ReadRegions(qlktest::DataDir()));
    const bool refunding = shape.inside == Inside::RefundingOrder;
    const auto pair = std::find_if(pairs.begin(), pairs.end(),
                                   [&](const qlksandbox::MergedPair& p) { return p.partnerInRefund == refunding; });
    ASSERT_NE(pair, pairs.end());
    std::set<std::string> sent, withheld, local;
    if (shape.inside == Inside::OneOrder) {
        DownloadPdd(pair->head, {"杯", "碗", "勺"});
    } else {
        DownloadPdd(pair->head, {"保温壶"});
        sent.insert(pair->head);
    }
    if (shape.inside == Inside::OneOrder || shape.inside == Inside::SecondOrder) {
        if (shape.inside == Inside::SecondOrder) DownloadPdd(pair->partner, {"杯套", "杯刷"});
        sent.insert(shape.inside == Inside::OneOrder ? pair->head : pair->partner);
    } else if (refunding) {
        DownloadPdd(pair->partner, {"杯套"}, true);
        withheld.insert(pair->partner);
    } else {
        EnterLocalOrder("M20231210001");
        local.insert("M20231210001");
    }
    if (shape.merged == Merged::ByThePass) MergeAsTheDownloadDoes();
    SetShop("拼多多店", std::string("sess='") + qlksandbox::kPddToken + "'");
    SetServerClock(static_cast<long long>(::time(nullptr)));
    Start("拼多多店");
    if (shape.merged == Merged::ByHand) MergeByHand();
    ASSERT_EQ(Stored("count(distinct tid)"), (Rows{{"1"}})) << "one order";
    ASSERT_EQ(qlktest::Query(folder_.OrderDb(), "select count(*) from shou where gid<2"), (Rows{{"1"}}));
    // The number run writes the label's number and courier on the order's head alone; the archive
    // took the printed order in.
    qlktest::Execute(folder_.OrderDb(),
                     "update shou set outb=2;"
                     "update shou set 快递单号='ZT100200', cpcode='115', 快递='中通快递标准模板' where gid<2");
    const Rows before = Stored("id,已发货,sendtime,gid,outb");
    Form1->Link.PddGatewayUrl = standIn_.Origin() + "/api/router";
    const std::string message = withheld.empty() ? "发货成功！"
                                                 : "以下订单：'" + *withheld.begin() +
                                                       "'为退款中订单，未发货！其余订单已发货：'" + pair->head + "'。";

    for (const char* round : {"shipped", "shipped again after a restore"}) {
        SCOPED_TRACE(round);
        if (reached == Reached::Ticked) qlktest::Execute(folder_.OrderDb(), "update shou set gid=1 where gid<2");
        List(reached == Reached::CursorInNumberedTab ? TForm1::StatusTabFilter(4) : SqlFragment());
        Form1->MemTableEh1->SetRecNo(reached == Reached::CursorOnItsLastLine ? Form1->MemTableEh1->RecordCount() : 1);
        Dialogs().AnswerMessage();
        ShipOrders();

        EXPECT_EQ(Dialogs().MessageTexts().back(), message);
        std::map<std::string, std::string> expected;
        for (const std::string& orderNo : sent) expected[orderNo] = "ZT100200";
        EXPECT_EQ(ShippedAtTheStandIn(), expected);
        for (const auto& row : Stored("订单号,已发货,sendtime is not null,gid,outb,coalesce(快递单号,'')")) {
            SCOPED_TRACE(row[0]);
            const bool leaves = !withheld.count(row[0]);
            EXPECT_EQ(row[1] + row[2] + row[4], leaves ? "113" : "002");
            EXPECT_NE(row[3], "1") << "the order is no longer ticked";
            EXPECT_EQ(row[3] == "0", row[5] == "ZT100200") << "the number stays on the head alone";
        }
        // The restore gives back the rows as the backup held them.
        for (const auto& row : before)
            qlktest::Query(folder_.OrderDb(), "update shou set 已发货=?,sendtime=nullif(?,''),gid=?,outb=? where id=?",
                           {row[1], row[2], row[3], row[4], row[0]});
    }
}

void PrintTo(const MergedPddCase& c, std::ostream* out) { *out << c.what; }

std::string MergedPddCaseName(const ::testing::TestParamInfo<std::tuple<MergedPddCase, Reached>>& info) {
    const char* const reached[] = {"Ticked", "CursorOnItsLastLine", "CursorInNumberedTab"};
    return std::string(std::get<0>(info.param).what) + "_" + reached[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Shapes, MergedPddShip,
                         ::testing::Combine(::testing::ValuesIn(kMergedPddCases),
                                            ::testing::Values(Reached::Ticked, Reached::CursorOnItsLastLine,
                                                              Reached::CursorInNumberedTab)),
                         MergedPddCaseName);

// ---- the prompt after a print run

TEST_F(Ship, PromptYesShowsThePrintedTabAndOpensTheShipDialogOnThePrintedOrder) {
    const Columns listed = {{"快单打印", "1"},
                            {"statu", "等待发货"},
                            {"pay_time", "2023-12-10 09:05:00"},
                            {"creatime", "2023-12-10 09:00:00"}};
    AddOrder("T1", listed);
    AddOrder("T2", listed);
    StartListed("淘宝店", 2);
    Form1->ADOQuery1->SetRecNo(2);
    Form29->SetTag(1);
    Form29->BitBtn2->Click();
    EXPECT_EQ(Form1->TabControl2->TabIndex(), 2);
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("tid")->AsString(), "T2");
    EXPECT_TRUE(Form11->Visible());
    EXPECT_EQ(Form29->Tag(), 0) << "closing clears it";
}

TEST_F(Ship, PromptNoKeepsTheRowOrStepsBackFromTheLast) {
    AddOrder("T1");
    AddOrder("T2");
    AddOrder("T3");
    StartListed("淘宝店", 3);
    Form29->BitBtn3->Click();
    EXPECT_EQ(Form1->MemTableEh1->RecNo(), 2);
    Form1->MemTableEh1->SetRecNo(1);
    Form29->BitBtn3->Click();
    EXPECT_EQ(Form1->MemTableEh1->RecNo(), 1);
}

TEST_F(Ship, PromptCheckBoxAndTheMainOptionMirrorEachOtherWithoutEcho) {
    StartListed();
    Form1->CheckBox48->SetChecked(true);
    Form29->CheckBox1->SetChecked(true);
    EXPECT_FALSE(Form1->CheckBox48->Checked());
    EXPECT_EQ(TIniFile(folder_.File("daviz.dba").string()).ReadInteger("pacid", "f29ck1", -1), 1);
    Form1->CheckBox48->SetChecked(true);
    EXPECT_FALSE(Form29->CheckBox1->Checked());
    EXPECT_TRUE(Form1->CheckBox48->Checked());
    EXPECT_EQ(TIniFile(folder_.File("daviz.dba").string()).ReadInteger("pacid", "f29ck1", -1), 0);
}

// The prompt's controls lie inside its box, each as high as it needs: the tick box as far above
// the bottom edge as the text is below the top.
TEST_F(Ship, PromptLaysItsControlsOutInsideTheBox) {
    StartListed();
    const QRect box = Form29->Panel1->Widget()->rect();
    for (TControl* control :
         std::initializer_list<TControl*>{Form29->Label1, Form29->BitBtn2, Form29->BitBtn3, Form29->CheckBox1}) {
        const QWidget* widget = control->Widget();
        EXPECT_TRUE(box.contains(widget->geometry())) << control->Name();
        const int needed =
            widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : widget->sizeHint().height();
        EXPECT_GE(widget->height(), needed) << control->Name();
    }
    const QRect tick = Form29->CheckBox1->Widget()->geometry();
    EXPECT_GE(box.bottom() - tick.bottom(), Form29->Label1->Top()) << "the tick box sits on the bottom edge";
}

// ---- replies

TEST(ShipReplies, RefusalsAndRefusedOrdersAreReadAsTheServerWritesThem) {
    using qlk::download::ReadShipReply;
    const std::set<std::string> sent = {"T1", "T2", "M2", "T33"};
    EXPECT_TRUE(ReadShipReply("\r\n  error_sess expired", sent).refusedAuthorisation);
    EXPECT_FALSE(ReadShipReply("T1,T2,T3,T4,error_", sent).refusedAuthorisation) << "only the first 13 characters";

    // The three closing characters are the server's to choose, a "," among them too.
    const struct {
        const char* reply;
        std::set<std::string> refused;
    } readable[] = {
        {"T1,T2,ok", {"T1", "T2"}},
        {"T1,T2#ok", {"T1", "T2"}},
        {"T1,M2#ok", {"T1", "M2"}},
        {"T33,,,", {"T33"}},
        {"T1,T2#ok\r\n", {"T1", "T2"}},
        {" T1#ok\n\n", {"T1"}},
        {"", {}},
        {"\r\n", {}},
    };
    for (const auto& c : readable) {
        SCOPED_TRACE(c.reply);
        const auto read = ReadShipReply(c.reply, sent);
        EXPECT_FALSE(read.unreadable);
        EXPECT_FALSE(read.namesNoOrder);
        EXPECT_FALSE(read.refusedAuthorisation);
        EXPECT_EQ(read.refusedTids, c.refused);
    }

    // Only the empty reply takes the batch whole; one that names no order before its closing
    // characters failed, and its text goes into the message.
    const std::pair<const char*, const char*> namingNone[] = {{"502", "502"}, {"ok!", "ok!"}, {"#ok", "#ok"},
                                                              {",ok", ",ok"}, {"ok", "ok"},   {" 502\r\n", "502"}};
    for (const auto& [reply, text] : namingNone) {
        SCOPED_TRACE(reply);
        const auto read = ReadShipReply(reply, sent);
        EXPECT_TRUE(read.namesNoOrder);
        EXPECT_FALSE(read.unreadable);
        EXPECT_TRUE(read.refusedTids.empty());
        EXPECT_EQ(read.text, text);
    }

    // A listed order the request never named: a page or a cut list, whatever part of it looks
    // like an order; the request failed.
    for (const char* reply : {"<html><body>500 Internal Error</body></html>", R"({"code":500,"msg":"busy"})", "T1,T33",
                              "T1,T2#", "T1,,T2#ok", "T9#ok", "T1,T2,T3,ok"}) {
        SCOPED_TRACE(reply);
        const auto read = ReadShipReply(reply, sent);
        EXPECT_TRUE(read.unreadable);
        EXPECT_FALSE(read.refusedAuthorisation);
        EXPECT_TRUE(read.refusedTids.empty());
    }

    using qlk::download::PddShipAccepted;
    EXPECT_TRUE(PddShipAccepted(R"({"logistics_online_send_response":{"is_success":true}})"));
    EXPECT_FALSE(PddShipAccepted(R"({"logistics_online_send_response":{"is_success":false}})"));
    EXPECT_FALSE(PddShipAccepted("<html>502</html>"));
    EXPECT_FALSE(PddShipAccepted(R"({"error_response":{"error_msg":"logistics_id invalid"}})"));
    for (const char* repeat : {"已发货", "已签收", "重复导入"})
        EXPECT_TRUE(PddShipAccepted(std::string(R"({"error_response":{"error_msg":"订单)") + repeat + "\"}}"));

    // A refusal is of the courier when the platform's words say so, or, without words, when the
    // code sent is no Pinduoduo template's; any other words are the platform's reason.
    using qlk::download::PddCourierRefused;
    const struct {
        const char* reply;
        bool pinduoduoCourier, courier;
    } refusals[] = {
        {R"({"error_response":{"error_msg":"物流公司不存在"}})", true, true},
        {R"({"error_response":{"error_msg":"业务错误","sub_msg":"logistics_id invalid"}})", true, true},
        {R"({"error_response":{"error_msg":"运单号已被使用"}})", false, false},
        {"<html>502</html>", false, true},
        {"<html>502</html>", true, false},
    };
    for (const auto& r : refusals) EXPECT_EQ(PddCourierRefused(r.reply, r.pinduoduoCourier), r.courier) << r.reply;
}

// A number refused as used after another order of the label went with it reached another buyer;
// without such an order it is the general refusal. An order the platform holds as shipped counts
// as shipped unless another part of it left with another number.
TEST(ShipReplies, APinduoduoRefusalSaysWhatTheLabelsOtherOrdersTellOfIt) {
    using namespace qlk::download;
    const std::string used = R"({"error_response":{"error_msg":"运单号已被使用"}})";
    const std::string general =
        "拼多多回复“运单号已被使用”，请确认是否与已揽收单号重复或关联店铺是否已超期需重新获取授权";
    EXPECT_EQ(PddShipRefusal(used), general);
    EXPECT_EQ(PddShipRefusal(used, "ZT1", {}), general);
    EXPECT_EQ(PddShipRefusal(used, "ZT1", {"A1", "A2"}),
              "拼多多回复“运单号已被使用”：快递单号ZT1已随同一快递单上的订单A1、A2发货，拼多多上这些订单的收件人不是"
              "同一人，一个快递单号只能发给一个收件人。请把这个订单从合并的订单中拆分出来，另取快递单号打印后再发货");
    EXPECT_EQ(PddShipRefusal(R"({"error_response":{"error_msg":"订单状态不可发货"}})", "ZT1", {"A1"}),
              "拼多多回复“订单状态不可发货”，请确认是否与已揽收单号重复或关联店铺是否已超期需重新获取授权");

    const std::string shipped = R"({"error_response":{"error_msg":"订单已发货"}})";
    EXPECT_TRUE(PddShippedBefore(shipped));
    EXPECT_FALSE(PddShippedBefore(R"({"logistics_online_send_response":{"is_success":true}})"));
    EXPECT_FALSE(PddShippedBefore(used));
    EXPECT_EQ(PddHeldNumberRefusal(shipped, "", "ZT2"), "") << "none held elsewhere";
    EXPECT_EQ(PddHeldNumberRefusal(shipped, "ZT2", "ZT2"), "") << "this label's number";
    EXPECT_EQ(PddHeldNumberRefusal(shipped, "ZT1", "ZT2"),
              "拼多多回复“订单已发货”：这个订单已用快递单号ZT1发货，拼多多不再接受另一个快递单号ZT2，这个包裹仍为未"
              "发货，买家查不到它的物流；如需让买家查到，请到拼多多商家后台处理");
}

TEST(ShipMessages, TheDialogAndARefundNoticeNameTheOrdersThatShip) {
    using namespace qlk::download;
    ShipTarget target;
    target.cursorOrders = {"A1", "B1", "C1"};
    EXPECT_EQ(ShipTargetText(target), "当前列表中没有勾选的订单，将发货光标所在的订单：A1、B1、C1");
    target.cursorOrders = {"A1", "B1", "C1", "D1", "E1", "F1"};
    EXPECT_EQ(ShipTargetText(target), "当前列表中没有勾选的订单，将发货光标所在的订单：A1、B1、C1、D1、E1等6个订单");

    EXPECT_EQ(RefundNotice("'R1'", "", {}), "以下订单：'R1'为退款中订单，未发货！");
    EXPECT_EQ(RefundNotice("'R1'", "", {"A1", "B1"}),
              "以下订单：'R1'为退款中订单，未发货！其余订单已发货：'A1','B1'。");
    EXPECT_EQ(RefundNotice("", "'P1'", {"A1"}), "以下订单中的退款商品未发货，其余商品已发货：'P1'");
    EXPECT_EQ(PddShipRunMessage(2, {}, "'R1'", "", {"A1", "B1"}),
              "以下订单：'R1'为退款中订单，未发货！其余订单已发货：'A1','B1'。");
    EXPECT_EQ(PddShipRunMessage(1, {{"C1", "原因"}}, "'R1'", "", {"A1"}),
              "已发货1个订单，1个订单发货失败：\n订单号C1：原因\n以下订单：'R1'为退款中订单，未发货！");
    EXPECT_EQ(ShipRunMessage(0, "", "'R1'", "", {"A1"}), "以下订单：'R1'为退款中订单，未发货！其余订单已发货：'A1'。");
}

}  // namespace
