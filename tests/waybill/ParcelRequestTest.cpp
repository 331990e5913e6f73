// 一单多包's 确定: one request per parcel, the numbers joined in the order, which so counts its
// parcels and keeps its weight, Pinduoduo reusing the numbers the order holds, and what a failure
// leaves.
#include <gtest/gtest.h>

#include "CommandFixture.h"
#include "ProviderPaths.h"
#include "platform/text/Gbk.h"
#include "waybill/Unit27.h"

namespace {

using waybilltest::kLinkGatewayPath;

// A success reply of the link gateway, whose flag is the string "true" and not a JSON boolean. The
// number is spliced in unescaped, so it must hold no quote or backslash.
std::string LinkNumber(const std::string& number) {
    return "{\"success\":\"true\",\"waybillCode\":\"" + number + "\"}";
}
// A Pinduoduo reply with one number, spliced in unescaped. Its object_id stays "1" even where the
// request was for parcel 3, so these tests don't depend on the reply naming its parcel.
std::string PddNumber(const std::string& number) {
    return "{\"pdd_waybill_get_response\":{\"modules\":[{\"object_id\":\"1\",\"waybill_code\":\"" + number + "\"}]}}";
}

// A test calls Prepare for the account, template, order P1 and open window, scripts the replies,
// presses, and then compares the recorded requests with the stored order. Replies and message
// answers have to be queued before Press, because the whole exchange runs inside it.
class SeveralParcels : public ::testing::Test, protected waybilltest::CommandFixture {
protected:
    // Form27 is reached through a global and stays open after a failed press, so it is hidden here
    // to keep an open window from reaching the next test.
    ~SeveralParcels() override { Form27->Hide(); }
    // An order on a template of `id` for an account of `type` whose courier matches it.
    void Prepare(const std::string& type, const std::string& id, const std::string& numbo = "",
                 const std::string& numbers = "") {
        // The arguments decide which service the press asks: OTHERS with no `numbo` goes to the
        // link gateway, `numbo` KT to the express-data service, PD to the Pinduoduo router, and
        // type TB with ydky0 to the proxy.
        UseAccount({{"type", type}, {"快递", "YDKY"}, {"seller_id", "2200"}, {"电话", "021-5555"}, {"姓名", "发货人"}});
        UseTab("快运", "热敏", {{"code", "YDKY"}, {"id", id}, {"numbo", numbo}, {"wpid", "W9"}, {"zjid", "1"}});
        // The "+" in the address and the quotes in the contents are there on purpose: tests below
        // check how each is dropped or encoded. The weight 0.9 is neither 0 nor 1, so a press that
        // overwrote it with either would show.
        AddOrder("P1", {{"快递单号", numbers},
                        {"重量", "0.9"},
                        {"省", "上海"},
                        {"城市", "上海市"},
                        {"区", "黄浦区"},
                        {"详细地址", "南京路1+1号"},
                        {"姓名", "张三"},
                        {"电话", "13800000000"},
                        {"总数量", "1"},
                        {"内件信息", "箱子\"大\""}});
        ShowOrders(1);
        Form27->Show();
    }
    // The count goes in as text, so it need not be one of the list's items. The click returns once
    // the press is done, which lets callers check the results on the next line.
    void Press(const std::string& count) {
        Form27->ComboBox8->SetText(count);
        Form27->BitBtn1->Click();
    }
    // Request bodies to these services are GBK, so they are decoded before the tests search them
    // for UTF-8 literals. The Pinduoduo test searches its raw body instead.
    std::vector<std::string> Bodies(const std::string& path) {
        std::vector<std::string> bodies;
        for (const auto& r : Server().RequestsTo(path)) bodies.push_back(qlk::gbk::ToUtf8(r.body));
        return bodies;
    }
};

// The count is taken as typed: no whole number is refused, one or less asks for one number, and
// a count beyond the list's items asks for that many.
TEST_F(SeveralParcels, TheCountIsTakenAsTyped) {
    Prepare("OTHERS", "yto");
    Dialogs().AnswerMessage();
    // "两" means two but is not written in digits, so it is refused with a message, nothing is sent
    // and the window stays open.
    Press("两");
    EXPECT_EQ(Dialogs().MessageTexts(), std::vector<std::string>{"请输入一个正确的数字！"});
    EXPECT_TRUE(Server().RequestsTo(kLinkGatewayPath).empty());
    EXPECT_TRUE(Form27->Visible());
    const struct {
        const char* count;
        size_t requests;
    } cases[] = {{"0", 1}, {"-1", 1}, {"16", 16}};
    for (const auto& c : cases) {
        // The server keeps the requests of earlier rows, so each row counts only the growth since
        // its own start.
        const size_t before = Server().RequestsTo(kLinkGatewayPath).size();
        // A single scripted reply is enough for the 16 requests of the last row: the reply left at
        // the end of the script goes on answering.
        Server().Rescript(kLinkGatewayPath, LinkNumber("K1"));
        Press(c.count);
        EXPECT_EQ(Server().RequestsTo(kLinkGatewayPath).size() - before, c.requests) << c.count;
        EXPECT_EQ(Stored("P1", "重量"), "0.9") << c.count;
        // A successful press hides the window, so it is opened again for the next row.
        Form27->Show();
    }
}

TEST_F(SeveralParcels, AFreightBoxThatHoldsNoNumberStopsThePressBeforeAnyRequest) {
    Prepare("OTHERS", "yto");
    const struct {
        TEdit* box;
        const char* message;
    } cases[] = {{Form27->Edit5, "重量必须输入一个有效的纯数字！"},
                 {Form27->Edit6, "体积必须输入一个有效的纯数字！"},
                 {Form27->Edit7, "保价金额必须输入一个有效的纯数字！"},
                 {Form27->Edit9, "到付运费必须输入一个有效的纯数字！"}};
    for (const auto& c : cases) {
        // The box gets its old text back at the end of the row. Otherwise the next row would hold
        // two bad boxes, and its message could come from the wrong one.
        const std::string kept = c.box->Text();
        c.box->SetText("abc");
        Dialogs().AnswerMessage();
        // The count is a valid one, so only the bad box can stop the press.
        Press("2");
        // Messages pile up over the rows, so the newest is the one that belongs to this row.
        EXPECT_EQ(Dialogs().MessageTexts().back(), c.message);
        EXPECT_TRUE(Server().RequestsTo(kLinkGatewayPath).empty()) << c.message;
        EXPECT_EQ(Stored("P1", "快递单号"), "") << c.message;
        EXPECT_TRUE(Form27->Visible());
        c.box->SetText(kept);
    }
}

TEST_F(SeveralParcels, TheLinkGatewayGivesEachParcelItsNumber) {
    Prepare("OTHERS", "yto");
    for (const char* n : {"K1", "K2", "K3"}) Server().Script(kLinkGatewayPath, LinkNumber(n));
    Press("3");
    const auto bodies = Bodies(kLinkGatewayPath);
    // An ASSERT, since the lines below index into the bodies and must not run with fewer than
    // three.
    ASSERT_EQ(bodies.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(bodies[i].find("\"packageInfo\":{\"id\":\"" + std::to_string(i + 1) + "\""), std::string::npos)
            << bodies[i];
    EXPECT_NE(bodies[0].find("\"sender\":{\"address\":"), std::string::npos);
    EXPECT_NE(bodies[0].find("\"phone\":\"021-5555\",\"name\":\"发货人\"}"), std::string::npos) << bodies[0];
    EXPECT_NE(bodies[0].find("\"city\":\"上海市\",\"town\":\"\",\"detail\":\"南京路11号\""), std::string::npos)
        << "the plain recipient, its \"+\" gone: " << bodies[0];
    EXPECT_NE(bodies[0].find("\"name\":\"箱子大\""), std::string::npos) << bodies[0];
    EXPECT_EQ(Stored("P1", "快递单号"), "K1 K2 K3");
    EXPECT_EQ(Stored("P1", "重量"), "0.9");
    // The order takes its cpcode from the template's wpid, which Prepare set to W9.
    EXPECT_EQ(Stored("P1", "cpcode"), "W9");
    // The numbers must reach the list on screen as well as the database row.
    EXPECT_EQ(Form1->MemTableEh1->FieldByName("快递单号")->AsString(), "K1 K2 K3");
    // WaybillResult is 0 after a press that got its numbers and 1 after one that failed, as the
    // failure tests below check.
    EXPECT_EQ(Form1->WaybillResult, 0);
    EXPECT_FALSE(Form27->Visible());
}

// The express-data service gives an order code's number again, so each parcel of an order sends a
// code of its own: its place among the parcels follows the order number.
TEST_F(SeveralParcels, EachExpressDataParcelHasAnOrderCodeOfItsOwn) {
    Prepare("OTHERS", "yto", "KT");
    for (const char* n : {"ZT3001", "ZT3002", "ZT3003"})
        Server().Script("/api/Eorderservice",
                        std::string(R"({"Order":{"LogisticCode":")") + n + R"("},"Success":true})");
    Press("3");
    std::vector<std::string> codes;
    for (const std::string& body : Bodies("/api/Eorderservice")) {
        const size_t at = body.find("'OrderCode':'");
        // The 13 is the length of 'OrderCode':' with its quotes and colon, so the substring runs
        // from the first character of the value up to its closing quote.
        codes.push_back(body.substr(at + 13, body.find('\'', at + 13) - at - 13));
    }
    // The last digit is the parcel's place: P11 at the end is order P1, parcel 1.
    EXPECT_EQ(codes, (std::vector<std::string>{"YDK021-5555P11", "YDK021-5555P12", "YDK021-5555P13"}));
    EXPECT_EQ(Stored("P1", "快递单号"), "ZT3001 ZT3002 ZT3003");
    EXPECT_EQ(Stored("P1", "重量"), "0.9");
    EXPECT_TRUE(qlktest::Query(Program().Folder().OrderDb(), "select number, state from waybill_journal").empty())
        << "the earlier parcels' numbers stay the order's: none is recorded as replaced";
}

// The order keeps the weight it holds; a weight typed into the window is the order's from then on.
TEST_F(SeveralParcels, TheOrderKeepsItsWeightUnlessTheWindowGivesOne) {
    Prepare("OTHERS", "yto");
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"0", "0.9"}, {"2.5", "2.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Puts the order back to no numbers and weight 0.9, so that a row can't pass on what the
        // row before it stored.
        Form1->ADOConnection2->Execute("update shou set 快递单号='',重量=0.9");
        ShowOrders(1);
        // Rescript drops the replies left from the previous row and Script then adds to the new
        // list, so the two parcels get K1 and K2 in that order.
        Server().Rescript(kLinkGatewayPath, LinkNumber("K1"));
        Server().Script(kLinkGatewayPath, LinkNumber("K2"));
        Form27->Show();
        // A typed 0 counts as no weight given and leaves the 0.9, while 2.5 replaces it.
        Form27->Edit5->SetText(c.typed);
        Press("2");
        EXPECT_EQ(Stored("P1", "快递单号"), "K1 K2");
        EXPECT_EQ(Stored("P1", "重量"), c.stored);
    }
}

// A sender phone of two numbers beyond the 20 bytes a request takes keeps its first number whole.
TEST_F(SeveralParcels, EveryParcelSendsTheSenderPhoneCutAtAWholeNumber) {
    Prepare("OTHERS", "yto");
    TDataSet& account = *Form1->ADOTable1;
    account.Edit();
    // The text is 25 bytes: 13 for the first number, a space and 11 for the second. A plain cut at
    // 20 would send "0571-88880007 136555", with a broken second number.
    account.FieldByName("电话")->SetAsString("0571-88880007 13655512345");
    account.Post();
    for (const char* n : {"K1", "K2", "K3"}) Server().Script(kLinkGatewayPath, LinkNumber(n));
    Press("3");
    const auto bodies = Bodies(kLinkGatewayPath);
    ASSERT_EQ(bodies.size(), 3u);
    for (const std::string& body : bodies)
        EXPECT_NE(body.find("\"phone\":\"0571-88880007\",\"name\":\"发货人\"}"), std::string::npos) << body;
}

TEST_F(SeveralParcels, AFailedParcelKeepsTheEarlierOnesAndAnotherPressStartsAfresh) {
    Prepare("OTHERS", "yto");
    Server().Script(kLinkGatewayPath, LinkNumber("K1"));
    // The second of three parcels is refused, and the gateway's errorMsg is put after the
    // program's own words in the message.
    Server().Script(kLinkGatewayPath, R"({"success":"false","errorMsg":"网点停发"})");
    Dialogs().AnswerMessage();
    Press("3");
    EXPECT_EQ(Dialogs().MessageTexts(), std::vector<std::string>{"单号获取失败！网点停发"});
    EXPECT_EQ(Stored("P1", "快递单号"), "K1");
    EXPECT_EQ(Stored("P1", "重量"), "0.9");
    EXPECT_EQ(Form1->WaybillResult, 1);
    EXPECT_TRUE(Form27->Visible());
    EXPECT_EQ(Bodies(kLinkGatewayPath).size(), 2u) << "no parcel after the failure is asked for";

    // The window is still open, so no Show is needed. K1 is stored by now, yet on the link gateway
    // the press asks for all three numbers again and L1 to L3 take its place.
    Server().Rescript(kLinkGatewayPath, LinkNumber("L1"));
    Server().Script(kLinkGatewayPath, LinkNumber("L2"));
    Server().Script(kLinkGatewayPath, LinkNumber("L3"));
    Press("3");
    EXPECT_EQ(Stored("P1", "快递单号"), "L1 L2 L3");
}

TEST_F(SeveralParcels, TheProxyCountsEveryParcelOfAFreightFamily) {
    Prepare("TB", "ydky0");
    for (const char* n : {"F10001", "F10002", "F10003", "F10004"})
        Server().Script("/qlkdata/qk/waybgeta.jsp",
                        std::string("{\"cainiao_waybill_ii_get_response\":{\"waybill_code\":\"") + n + "\"}}");
    Press("4");
    const auto bodies = Bodies("/qlkdata/qk/waybgeta.jsp");
    ASSERT_EQ(bodies.size(), 4u);
    // Each request carries its own place, 1 to 4, and the same total of 4.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(
            bodies[i].find("\"package_info\":{\"id\":\"" + std::to_string(i + 1) + "\",\"total_packages_count\":4,"),
            std::string::npos)
            << bodies[i];
    EXPECT_EQ(Stored("P1", "快递单号"), "F10001 F10002 F10003 F10004");
}

TEST_F(SeveralParcels, PinduoduoReusesTheStoredNumbersAndAsksOnlyForTheRest) {
    // The order already holds two numbers, so a count of 3 leaves 3 - 2 = 1 request. It goes out
    // as parcel 3 of 3, not as parcel 1 of 1.
    Prepare("OTHERS", "pddydky0", "PD", "A1 A2");
    Server().Rescript("/api/router", PddNumber("A3"));
    Press("3");
    const auto asked = Server().RequestsTo("/api/router");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].body.find("\"package_info\":{\"id\":\"3\",\"total_packages_count\":3,"), std::string::npos)
        << asked[0].body;
    EXPECT_NE(asked[0].body.find("南京路1%2B1号"), std::string::npos) << "the router reads \"+\" encoded";
    EXPECT_EQ(Stored("P1", "快递单号"), "A1 A2 A3");
    EXPECT_EQ(Stored("P1", "重量"), "0.9");
}

TEST_F(SeveralParcels, APinduoduoExchangeFailureIsReportedAndTheNumbersSoFarStay) {
    Prepare("OTHERS", "pddyto", "PD");
    Server().Script("/api/router", PddNumber("B1"));
    // The second exchange is dropped without a reply, so the message speaks of the network and not
    // of a refusal by the service.
    Server().Script("/api/router", qlktest::FakeReply{.drop = true});
    Dialogs().AnswerMessage();
    Press("3");
    EXPECT_EQ(Dialogs().MessageTexts(), std::vector<std::string>{"单号获取失败！请检查网络是否已连接？"});
    EXPECT_EQ(Stored("P1", "快递单号"), "B1");
    EXPECT_EQ(Form1->WaybillResult, 1);
    EXPECT_TRUE(Form27->Visible());
}

TEST_F(SeveralParcels, AnOrderThatCannotBeWrittenIsReportedInTheProgramsWords) {
    Prepare("OTHERS", "yto");
    // With 内件信息 empty and 品名 filled, the press has to write to the order before its first request,
    // which is why the failure below comes with no request sent.
    Form1->ADOConnection2->Execute("update shou set 内件信息='', 品名='毛巾' where 订单号='P1'");
    ShowOrders(1);
    // The trigger goes in last, since it aborts any update of shou, the one above included. Its
    // own text, "disk I/O error", must not turn up in the message.
    Form1->ADOConnection2->Execute(
        "create trigger no_writes before update on shou begin select raise(abort, 'disk I/O error'); end");
    Dialogs().AnswerMessage();
    Press("2");
    EXPECT_EQ(Dialogs().MessageTexts(),
              std::vector<std::string>{"单号获取失败！订单数据无法读写，请点击查询刷新列表后重试。"});
    EXPECT_TRUE(Server().RequestsTo(kLinkGatewayPath).empty());
    EXPECT_EQ(Form1->WaybillResult, 1);
}

}  // namespace
