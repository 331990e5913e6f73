// 确定 in the waybill dialog for one order: the freight values, the account checks, the contents
// check, each provider's request and reply, and the failures a user is told of.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <QTimer>

#include "EngineFixture.h"
#include "support/FileFaults.h"
#include "support/HeldReplies.h"
#include "support/LogCapture.h"
#include "support/RestoredData.h"
#include "support/UserInput.h"
#include "waybill/domain/NumberRequest.h"
#include "entry/Unit10.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Responsive.h"
#include "printing/Unit5.h"
#include "shops/Unit2.h"
#include "shops/Unit31.h"
#include "waybill/Unit27.h"
#include "waybill/domain/WaybillReply.h"

namespace {

using namespace enginetest;
using qlktest::ClickAsAUser;

class WaybillEngine : public ::testing::Test, protected EngineFixture {
protected:
    ~WaybillEngine() override {
        Form12->Hide();
        Form14->Hide();
    }
};

TEST_F(WaybillEngine, EachProviderNumbersTheSelectedOrder) {
    const struct {
        int mode;
        std::string bodyStart, number, consolidation, destination, destinationCode;
    } cases[] = {
        {1, R"(sess=tok&argu={"need_encrypt":false,"cp_code":"YTO","brand_code":"")", "YT1", "杭州", "310", "A01"},
        {2, R"(logistic_provider_id=prov&msg_type=TMS_WAYBILL_GET&logistics_interface={"needEncrypt":false,)", "LK1",
         "杭州", "310", "A01"},
        {3, "RequestData={'ShipperCode':'ZTO','CustomerName':'cust'", "ZT1", "杭州中心", "310", "A05"},
        {4, "type=pdd.waybill.get&timestamp=", "PD1", "杭州", "310", "A01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        UseProvider(c.mode);
        const std::string order = "N" + std::to_string(c.mode);
        AddOrder(order, {{"内件信息", "毛巾+1"}});
        Reload();
        Select(order);
        Server().Rescript(NumberPath(c.mode), NumberReply(c.mode, c.number));
        Form12->Show();
        EXPECT_EQ(Press(), 0);
        const auto requests = Server().RequestsTo(NumberPath(c.mode));
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().body.rfind(c.bodyStart, 0), 0u) << requests.back().body;
        EXPECT_EQ(Stored(order, "快递单号"), c.number);
        EXPECT_EQ(Stored(order, "快递"), Form1->TabControl1->Tabs()->Strings(1));
        EXPECT_EQ(Stored(order, "集包地"), c.consolidation);
        EXPECT_EQ(Stored(order, "目的地"), c.destination);
        EXPECT_EQ(Stored(order, "目的地编码"), c.destinationCode);
        EXPECT_EQ(Form1->MemTableEh1->FieldByName("快递单号")->AsString(), c.number) << "the grid shows it at once";
        EXPECT_FALSE(Form12->Visible());
    }
}

TEST_F(WaybillEngine, PinduoduoSignsThePlusAndSendsItEncoded) {
    UseProvider(4);
    AddOrder("P1", {{"详细地址", "文三路1+2号"}});
    Reload();
    Select("P1");
    Server().Script(NumberPath(4), NumberReply(4, "PD7", true));
    Press();
    const std::string body = Server().RequestsTo(NumberPath(4)).at(0).body;
    EXPECT_NE(body.find("文三路1%2B2号"), std::string::npos);
    EXPECT_EQ(body.find("1+2"), std::string::npos);
    EXPECT_NE(Form1->Memo1->Text().find("文三路1+2号"), std::string::npos) << "the memo keeps the request as built";
    EXPECT_EQ(Form12->EncryptedPrintData, R"("encryptedData":"E","signature":"S")");
    EXPECT_EQ(Form2->MemTableEh1->FieldByName("zjid")->AsInteger(), 2) << "a print-component template now";
    // An order with a number is not requested again.
    Select("P1");
    EXPECT_EQ(Press(), 0);
    EXPECT_EQ(Sent(4), 1u);
}

// A Pinduoduo shop's request sends the receiver the platform keeps (its ciphertexts) until the
// seller changes the recipient in the order form: from then on the seller's.
TEST_F(WaybillEngine, APinduoduoShopRequestsTheRecipientTheSellerChanged) {
    UseProvider(4, {{"ver", "2"}});
    AddOrder("P1", {{"channel", "PIN_DUO_DUO"}, {"品名", "保温杯"}, {"详细地址", "和平路106号"}});
    Form1->ADOConnection2->Execute("insert into recent (tid,tname,phon,addr) values ('P1','~N~','~P~','~A~')");
    Reload();
    Select("P1");
    Server().Script(NumberPath(4), NumberReply(4, "PD1"));
    Press();
    const std::string platform = Server().RequestsTo(NumberPath(4)).back().body;
    for (const char* cipher : {"~N~", "~P~", "~A~"}) EXPECT_NE(platform.find(cipher), std::string::npos) << platform;

    // The number given back, the seller types the new recipient.
    Form1->ADOConnection2->Execute("update shou set 快递单号='' where 订单号='P1'");
    Reload();
    Select("P1");
    Form1->MenuItem3->Click();
    Form10->Edit5->SetText("唐文静");
    Form10->Edit13->SetText("15838512571");
    Form10->Edit9->SetText("文三路200号");
    Form10->SpeedButton8->Click();
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    ASSERT_FALSE(Form10->Visible());
    Select("P1");
    Server().Rescript(NumberPath(4), NumberReply(4, "PD2"));
    EXPECT_EQ(Press(), 0);
    const std::string edited = Server().RequestsTo(NumberPath(4)).back().body;
    for (const char* text : {"唐文静", "15838512571", "文三路200号"})
        EXPECT_NE(edited.find(text), std::string::npos) << edited;
    EXPECT_EQ(edited.find("~A~"), std::string::npos) << edited;
    EXPECT_EQ(Stored("P1", "快递单号"), "PD2");
}

// The platform prints the recipient it is sent: when its look-up gives no name, phone or address
// (an unedited merged order) and the order's own texts are masked or lack a part, no number is
// asked for a blank label, and the seller hears how to give one.
TEST_F(WaybillEngine, APinduoduoShopAsksNoNumberForAPlatformRecipientItDoesNotHave) {
    UseProvider(4, {{"ver", "2"}});
    AddOrder("P1", {{"channel", "PIN_DUO_DUO"}, {"姓名", "唐**"}, {"手机", "158****2571"}});
    AddOrder("P2", {{"channel", "PIN_DUO_DUO"}, {"姓名", "赵**"}});
    AddOrder("P3", {{"channel", "OTHERS"}, {"姓名", "唐文静"}, {"手机", ""}});
    Form1->ADOConnection2->Execute("insert into recent (tid,tname,phon,addr) values ('P2','~N~','','')");
    Reload();
    for (const auto& [order, missing] :
         {std::pair{"P1", "收件人姓名、联系电话、收货地址"}, std::pair{"P2", "联系电话、收货地址"},
          std::pair{"P3", "收件人姓名、联系电话、收货地址"}}) {
        SCOPED_TRACE(order);
        Select(order);
        qlktest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage();
        Form12->Show();
        Press();
        EXPECT_EQ(dialogs.MessageTexts(),
                  std::vector<std::string>{
                      std::string("拼多多平台没有给出这个订单的") + missing +
                      "，快递单上会是空白，未获取单号。请在修改订单中填写完整的收件人信息后再获取单号！"});
        EXPECT_EQ(Sent(4), 0u);
        EXPECT_EQ(Stored(order, "快递单号"), "");
    }
}

// Another program's restore switches the data under the list: the order the list stands on is
// another under the same id. 确定 asks no number for it; the list is read again.
TEST_F(WaybillEngine, AListReadBeforeAnotherProgramsRestoreAsksNoNumber) {
    UseProvider(1);
    AddOrder("N1", {{"内件信息", "毛巾+1"}});
    Reload();
    Select("N1");
    qlktest::RestoreUnder(Program().Folder().OrderDb(), qlktest::kRestoredOrders);
    Server().Rescript(NumberPath(1), NumberReply(1, "YT1"));
    Program().Dialogs().AnswerMessage();
    Form12->Show();
    Press();
    EXPECT_EQ(Sent(1), 0u);
    EXPECT_EQ(qlktest::Query(Program().Folder().OrderDb(), "select count(*) from shou where 快递单号<>''")[0][0], "0");
    EXPECT_EQ(Messages(), std::vector<std::string>{"订单数据已被另一个程序恢复为备份中的数据，正在进行的工作已停止，"
                                                   "没有写入任何订单。订单列表已重新读取，请核对后重试！"});
}

// An order whose recipient the platform does not give but which holds its own whole, as an
// imported order does, takes its number with its own texts.
TEST_F(WaybillEngine, APinduoduoShopsOrderWithAWholeRecipientOfItsOwnTakesItsNumberWithIt) {
    UseProvider(4, {{"ver", "2"}});
    AddOrder("I1", {{"channel", "OTHERS"}, {"姓名", "唐文静"}, {"手机", "15838512571"}, {"详细地址", "文三路200号"}});
    Reload();
    Select("I1");
    Server().Script(NumberPath(4), NumberReply(4, "PD3"));
    EXPECT_EQ(Press(), 0);
    ASSERT_EQ(Sent(4), 1u) << (Messages().empty() ? "" : Messages().back());
    const std::string body = Server().RequestsTo(NumberPath(4)).back().body;
    for (const char* text : {"唐文静", "15838512571", "文三路200号"})
        EXPECT_NE(body.find(text), std::string::npos) << body;
    EXPECT_EQ(Stored("I1", "快递单号"), "PD3");
    EXPECT_EQ(Stored("I1", "收件人已改"), "0") << "nothing of the order changes but its number";
}

TEST_F(WaybillEngine, FreightValuesFollowTheDialog) {
    const struct {
        const char* courier;
        std::string weight, volume, insure;
        std::string grams, cubicCm, insured;
    } cases[] = {
        {"壹米滴答", "1.5", "1", "0", "1500", "1000000", "1"},
        {"壹米滴答", "", "0.002", "5", "0", "2000", "5"},
        {"圆通", "2", "", "0", "2000", "0", "0"},
    };
    UseProvider(1);
    AddOrder("F1", {{"快递单号", "DONE"}, {"gid", "1"}});
    AddOrder("F2", {{"快递单号", "DONE"}, {"gid", "1"}});
    Reload();
    for (const auto& c : cases) {
        Form12->Label4->SetCaption(c.courier);
        Form12->Edit5->SetText(c.weight);
        Form12->Edit6->SetText(c.volume);
        Form12->Edit7->SetText(c.insure);
        Press();  // two ticked orders with numbers: a run with nothing to request
        RunBatch();
        EXPECT_EQ(Form12->Freight.weight, c.grams) << c.weight;
        EXPECT_EQ(Form12->Freight.volume, c.cubicCm) << c.volume;
        EXPECT_EQ(Form5->Edit7->Text(), c.insured) << c.courier;
        EXPECT_EQ(Form5->ComboBox4->ItemIndex(), 1);
        EXPECT_EQ(Form27->Edit5->Text(), c.weight) << "the multi-parcel window follows";
    }
    // A weight that is no number is refused, not sent as 0.
    Form12->Edit5->SetText("x");
    Program().Dialogs().AnswerMessage();
    Press();
    EXPECT_EQ(Messages().back(), "重量必须输入一个有效的纯数字！");
    EXPECT_EQ(Form27->Edit5->Text(), "2") << "nothing copied on";
    EXPECT_EQ(Sent(1), 0u);
}

TEST_F(WaybillEngine, AccountChecksBeforeAnyRequest) {
    const struct {
        const char* name;
        int callerMode;
        bool noSubscription;
        std::string accountCourier, templateCode, numbo;
        int result;
        bool sent;
    } cases[] = {
        {"dialog without subscription opens shop management", 0, true, "YTO", "YTO", "", 0, false},
        {"printing ignores the notice", 1, true, "YTO", "YTO", "", 0, true},
        {"another courier's account", 1, false, "ZTO", "YTO", "", 1, false},
        {"a courier account of YD serves any code", 1, false, "YD", "YDKY", "KT", 0, true},
        {"a courier account of ZTO does not", 1, false, "ZTO", "STO", "KT", 1, false},
        {"print runs skip the checks", 2, true, "ZTO", "YTO", "", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int provider = c.numbo == "KT" ? 3 : 1;
        UseProvider(provider, {{"快递", c.accountCourier}},
                    gatewaytest::Courier("圆通", c.templateCode, "yto", "cust", "pw", "site"));
        const std::string order = std::string("C") + std::to_string(&c - cases);
        AddOrder(order);
        Reload();
        Select(order);
        Server().Rescript(NumberPath(provider), NumberReply(provider, "Y" + order));
        if (c.noSubscription) Form12->Label7->Show();
        const size_t before = Sent(provider);
        Form1->WaybillResult = 0;
        EXPECT_EQ(Press(c.callerMode, order), c.result);
        EXPECT_EQ(Sent(provider) > before, c.sent);
        if (c.callerMode == 0 && c.noSubscription) {
            EXPECT_TRUE(Form31->Visible());
        }
        Form31->Hide();
    }
}

TEST_F(WaybillEngine, TheHeadRowOfAMergedOrderIsServed) {
    UseProvider(1);
    AddOrder("H1", {{"tid", "H1"}, {"ordercount", "2"}});
    AddOrder("H1b", {{"tid", "H1"}, {"orderno", "2"}, {"ordercount", "2"}, {"gid", "3"}, {"内件信息", ""}});
    Reload();
    Select("H1b");
    Server().Script(NumberPath(1), NumberReply(1, "YT9"));
    Press();
    EXPECT_EQ(Stored("H1", "快递单号"), "YT9");
    EXPECT_EQ(Stored("H1b", "快递单号"), "");
}

// A line is numbered through its order's head wherever the list shows it, and a head the list
// hides is named with what to do instead of nothing happening.
TEST_F(WaybillEngine, ALineOfAMergedOrderIsNumberedThroughItsHeadOrSaysWhereItIs) {
    UseProvider(1);
    // A part split off an order heads its lines under a key no row carries as its own number.
    AddOrder("Q1", {{"tid", "Q11"}, {"ordercount", "2"}});
    AddOrder("Q1b", {{"tid", "Q11"}, {"orderno", "2"}, {"ordercount", "2"}, {"gid", "3"}, {"内件信息", ""}});
    Reload();
    Select("Q1b");
    Server().Script(NumberPath(1), NumberReply(1, "YT7"));
    EXPECT_EQ(Press(), 0);
    EXPECT_EQ(Stored("Q1", "快递单号"), "YT7");
    EXPECT_EQ(Stored("Q1b", "快递单号"), "");

    // 未打印 lists the line of an order whose head was printed, but not the head.
    AddOrder("H2", {{"ordercount", "2"}, {"快单打印", "1"}});
    AddOrder("H2b", {{"tid", "H2"}, {"orderno", "2"}, {"ordercount", "2"}, {"gid", "3"}, {"内件信息", ""}});
    Form1->ADOQuery1->Close();
    Form1->ADOQuery1->SetSQL(SqlFragment("select * from shou where 快单打印=0 order by id"));
    Reload();
    Select("H2b");
    const std::size_t requests = Server().RequestsTo(NumberPath(1)).size();
    Program().Dialogs().AnswerMessage();
    Press();
    EXPECT_EQ(Messages().back(),
              "所选行是合并订单H2中的商品，该订单的主行不在当前列表中，请在“全部”中选中该订单后再获取单号！");
    EXPECT_EQ(Server().RequestsTo(NumberPath(1)).size(), requests);
    EXPECT_EQ(Stored("H2", "快递单号") + Stored("H2b", "快递单号"), "");
}

TEST_F(WaybillEngine, OrdersWithoutContents) {
    const struct {
        const char* name;
        int callerMode;
        Columns order;
        std::vector<int> answers;
        std::vector<std::string> messages;
        int result;
        bool sent;
        std::string contents, productName;
    } cases[] = {
        {"composed from the goods",
         0,
         {{"品名", "毛巾"}, {"规格", "蓝色"}, {"数量", "2"}},
         {},
         {},
         0,
         true,
         "毛巾 蓝色*2",
         "毛巾"},
        {"no product name in the dialog",
         0,
         {{"品名", ""}},
         {IDOK},
         {"缺少内件信息，无法获取单号,请录入品名！"},
         1,
         false,
         "",
         ""},
        {"no product name in a print run", 2, {{"品名", ""}}, {}, {}, 0, true, "", "001"},
        {"refund, forced",
         0,
         {{"品名", "毛巾"}, {"退款", "退款中"}, {"ordercount", "2"}, {"refound", "1"}},
         {IDYES},
         {"退款中订单，是否强制获取单号？"},
         0,
         true,
         "毛巾 *1",
         "毛巾"},
        {"refund, declined",
         0,
         {{"品名", "毛巾"}, {"退款", "退款中"}, {"ordercount", "2"}, {"refound", "1"}},
         {IDNO},
         {"退款中订单，是否强制获取单号？"},
         2,
         false,
         "",
         "毛巾"},
        {"a refund the seller refused asks nothing",
         0,
         {{"品名", "毛巾"}, {"退款", "已拒绝"}, {"ordercount", "2"}, {"refound", "0"}},
         {},
         {},
         0,
         true,
         "毛巾 *1",
         "毛巾"},
        {"refund in a print run",
         2,
         {{"品名", "毛巾"}, {"退款", "退款中"}, {"ordercount", "2"}, {"refound", "1"}},
         {},
         {},
         2,
         false,
         "",
         "毛巾"},
    };
    UseProvider(1);
    Form1->CheckBox40->SetChecked(true);
    Form1->CheckBox41->SetChecked(true);
    Form1->CheckBox42->SetChecked(false);
    Form1->CheckBox43->SetChecked(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string order = std::string("K") + std::to_string(&c - cases);
        Columns columns = c.order;
        columns.emplace_back("内件信息", "");
        AddOrder(order, columns);
        Reload();
        Select(order);
        Server().Rescript(NumberPath(1), NumberReply(1, "Y" + order));
        qlktest::ScriptedDialogs dialogs;
        for (int answer : c.answers) dialogs.AnswerMessage(answer);
        const size_t before = Sent(1);
        EXPECT_EQ(Press(c.callerMode, order), c.result);
        EXPECT_EQ(dialogs.MessageTexts(), c.messages);
        EXPECT_EQ(Sent(1) > before, c.sent);
        EXPECT_EQ(Stored(order, "内件信息"), c.contents);
        EXPECT_EQ(Stored(order, "品名"), c.productName);
        Form10->Hide();
    }
    // All switches off: "001" and a notice.
    for (TCheckBox* box : {Form1->CheckBox40, Form1->CheckBox41, Form1->CheckBox43}) box->SetChecked(false);
    AddOrder("K9", {{"内件信息", ""}, {"品名", "毛巾"}});
    Reload();
    Select("K9");
    qlktest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage();
    Press();
    EXPECT_EQ(dialogs.MessageTexts(),
              std::vector<std::string>{"内件信息已置为001，如显示品名可在基础设置中设置内件信息格式后点保存按钮！"});
    EXPECT_EQ(Stored("K9", "内件信息"), "001");
}

TEST_F(WaybillEngine, RefusalsAreExplainedAndTheDialogStays) {
    const struct {
        const char* name;
        Columns order;
        std::string reply;
        std::string message;
    } cases[] = {
        {"no province", {{"省", ""}}, Refusal("waybill account not enough"), "单号获取失败！省份必须输入。"},
        {"no address", {{"详细地址", ""}}, Refusal("x"), "单号获取失败！具体地址必须输入。"},
        {"session", {}, Refusal("Invalid session"), "首次使用或使用期限已到，需在基础设置中获取电子面单授权。"},
        // The provider's own words, not its whole reply.
        {"other", {}, Refusal("收件人电话格式错误"), "单号获取失败！收件人电话格式错误"},
        // A page in place of a reply is no fault of the order's address.
        {"unreadable",
         {{"省", ""}},
         "<html><body><h1>502 Bad Gateway</h1></body></html>",
         qlk::waybill::kUnreadableReply},
        {"noise", {}, std::string(5000, '\x97'), qlk::waybill::kUnreadableReply},
    };
    UseProvider(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string order = std::string("R") + std::to_string(&c - cases);
        AddOrder(order, c.order);
        Reload();
        Select(order);
        Server().Rescript(NumberPath(1), c.reply);
        Form12->Show();
        qlktest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage();
        EXPECT_EQ(Press(), 1);
        EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(Stored(order, "快递单号"), "");
        EXPECT_TRUE(Form12->Visible());
        Form10->Hide();
    }
}

// A character a GBK peer cannot carry would reach the waybill as "?": the maker's proxy and the
// link gateway are sent no such request; the Pinduoduo router, which takes UTF-8, gets it whole.
TEST_F(WaybillEngine, ACharacterAGbkPeerCannotCarryStopsTheRequest) {
    for (int mode : {1, 2, 4}) {
        SCOPED_TRACE(mode);
        UseProvider(mode);
        const std::string order = "G" + std::to_string(mode);
        AddOrder(order, {{"姓名", "张😀三"}});
        Reload();
        Select(order);
        Server().Rescript(NumberPath(mode), NumberReply(mode, "GB" + std::to_string(mode) + "0001"));
        const size_t before = Sent(mode);
        qlktest::ScriptedDialogs dialogs;
        if (mode != 4) dialogs.AnswerMessage();
        Form12->Show();
        Press();
        if (mode == 4) {
            ASSERT_EQ(Sent(4) - before, 1u);
            EXPECT_NE(Server().RequestsTo(NumberPath(4)).back().body.find("张😀三"), std::string::npos);
            EXPECT_EQ(Stored(order, "快递单号"), "GB40001");
        } else {
            EXPECT_EQ(dialogs.MessageTexts(),
                      std::vector<std::string>{qlk::waybill::UncarriableMessage({"收件人姓名", "😀"})});
            EXPECT_EQ(Sent(mode), before);
            EXPECT_EQ(Stored(order, "快递单号"), "");
        }
    }
}

// A recipient the seller took over from a masked order goes to the provider as its texts: one that
// still holds the mask is not sent. One the platform keeps (its oaid) goes, mask and all.
TEST_F(WaybillEngine, AMaskedRecipientGoesOnlyThePlatformsOwnRoad) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        UseProvider(mode);
        const std::string edited = "E" + std::to_string(mode), platforms = "O" + std::to_string(mode);
        AddOrder(edited, {{"姓名", "王五"}, {"详细地址", "青年路***"}, {"收件人已改", "1"}, {"oaid", "OA1"}});
        AddOrder(platforms, {{"姓名", "王**"}, {"详细地址", "青年路***"}, {"oaid", "OA2"}});
        Reload();
        Select(edited);
        const size_t before = Sent(mode);
        qlktest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage();
        Form12->Show();
        Press();
        EXPECT_EQ(
            dialogs.MessageTexts(),
            std::vector<std::string>{
                "具体地址“青年路***”是平台隐藏的内容，快递单上会照样印出星号，请在修改订单中填写完整的具体地址后再获取单号！"});
        EXPECT_EQ(Sent(mode), before);
        EXPECT_EQ(Stored(edited, "快递单号"), "");

        Select(platforms);
        Server().Rescript(NumberPath(mode), NumberReply(mode, "MK" + std::to_string(mode) + "0001"));
        Form12->Show();
        Press();
        EXPECT_EQ(Sent(mode), before + 1);
        EXPECT_EQ(Stored(platforms, "快递单号"), "MK" + std::to_string(mode) + "0001");
    }
}

// A service that answers a number another order holds (two parts of a split order asked under one
// order number) gets it into neither part: one number is one parcel. The order's own rows may hold
// it, as a merged order's rows do.
TEST_F(WaybillEngine, ANumberAnotherOrderHoldsIsNotStoredAndTheSellerHearsWhichOrder) {
    for (int mode : {1, 2, 3, 4}) {
        SCOPED_TRACE(mode);
        UseProvider(mode);
        const std::string m = std::to_string(mode), held = "HD" + m + "0001";
        AddOrder("A" + m, {{"tid", "SPLIT" + m}, {"订单号", "T" + m}, {"快递单号", held}});
        AddOrder("B" + m, {{"tid", "PART" + m}, {"订单号", "T" + m}});
        AddOrder("C" + m, {{"tid", "MERGED" + m}, {"订单号", "C" + m}});
        AddOrder("C" + m + "b",
                 {{"tid", "MERGED" + m}, {"订单号", "C" + m + "b"}, {"gid", "3"}, {"快递单号", "OWN" + m}});
        Reload();
        ASSERT_TRUE(Form1->MemTableEh1->Locate("tid", Variant("PART" + m)));
        Server().Rescript(NumberPath(mode), NumberReply(mode, held));
        qlktest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage();
        Form12->Show();
        EXPECT_EQ(Press(), 1);
        EXPECT_EQ(dialogs.MessageTexts(),
                  std::vector<std::string>{"单号" + held + "已经取得，但此单号已用于订单T" + m +
                                           "，同一单号不能用于两个订单，单号没有写入订单，已保存在取号记录中。"
                                           "请点击查询刷新列表后查看！"});
        const auto part =
            qlktest::Query(Program().Folder().OrderDb(), "select 快递单号 from shou where tid=?", {"PART" + m});
        EXPECT_EQ(part.at(0).at(0), "") << "the part keeps no number";
        EXPECT_EQ(
            qlktest::Query(Program().Folder().OrderDb(), "select state from waybill_journal where number=?", {held}),
            (qlktest::Rows{{"duplicate"}}));

        Select("C" + m);
        Server().Rescript(NumberPath(mode), NumberReply(mode, "OWN" + m));
        Form12->Show();
        EXPECT_EQ(Press(), 0);
        EXPECT_EQ(Stored("C" + m, "快递单号"), "OWN" + m) << "a number the order's own row holds is its own";
    }
}

// A merge cut off before it made the contents anew leaves "-": no goods name for a waybill.
TEST_F(WaybillEngine, ContentsACutOffMergeLeftAsADashAreMadeAgain) {
    UseProvider(1);
    AddOrder("D1", {{"内件信息", "-"}, {"品名", "毛巾"}});
    Reload();
    Select("D1");
    Server().Rescript(NumberPath(1), NumberReply(1, "YT400001"));
    Press();
    const std::string body = Server().RequestsTo(NumberPath(1)).back().body;
    EXPECT_EQ(body.find(R"("name":"-")"), std::string::npos) << body;
    EXPECT_NE(Stored("D1", "内件信息"), "-");
    EXPECT_EQ(Stored("D1", "快递单号"), "YT400001");
}

// "发货地址已更改" is said once the account's branch has been read anew; a query that could not
// read it has said why.
TEST_F(WaybillEngine, AChangedSenderAddressIsSaidOnlyAfterTheAccountWasReadAgain) {
    UseProvider(1);
    AddOrder("A1");
    Reload();
    Select("A1");
    Server().Rescript(NumberPath(1), Refusal("shipping address cannot match any service"));
    const struct {
        std::string subscription, message;
    } cases[] = {
        {"<html><body>维护中</body></html>",
         "电子面单订购信息获取失败！服务器的回复无法识别，详情已记入日志，请稍后重试。"},
        {gatewaytest::SubscriptionReply(1, {{"5"}}), "发货地址已更改，请重试！"},
    };
    for (const auto& c : cases) {
        Server().Rescript(gatewaytest::QueryPath(1), c.subscription);
        qlktest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage();
        Form12->Show();
        EXPECT_EQ(Press(), 1);
        EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::string>{c.message});
    }
}

// While the provider answers, the dialog's 取消 stays possible and nothing else takes input; the
// number that then comes is stored all the same.
TEST_F(WaybillEngine, WhileTheProviderAnswersOnlyCancelTakesInput) {
    UseProvider(1);
    AddOrder("W1");
    Reload();
    Select("W1");
    Server().Rescript(NumberPath(1),
                      {.body = NumberReply(1, "YT500001"), .delay = std::chrono::milliseconds(800), .held = true});
    Form12->Show();
    bool clicked = false;
    bool visibleAfterCancel = true;
    qlktest::ReleaseWhen answer(Server(), [&] {
        if (clicked) return true;
        ClickAsAUser(Form12->SpeedButton5);
        ClickAsAUser(Form12->SpeedButton1);
        visibleAfterCancel = Form12->Visible();
        clicked = true;
        return false;
    });
    EXPECT_EQ(Press(), 0);
    EXPECT_FALSE(visibleAfterCancel) << "取消 closed the dialog while the provider answered";
    EXPECT_EQ(Sent(1), 1u) << "确定 took no input meanwhile";
    EXPECT_EQ(Stored("W1", "快递单号"), "YT500001");
}

// The disk fills while an order's number is out: the number has its room in the journal file, the
// user is told the disk is full, and the next number taken, with room again, first puts it into
// its order instead of emptying the journal over it.
TEST_F(WaybillEngine, ANumberTheDiskHadNoRoomToStoreGoesIntoItsOrderBeforeTheNext) {
    UseProvider(1);
    AddOrder("F1");
    AddOrder("F2");
    Reload();
    Select("F1");
    Server().Rescript(NumberPath(1), qlktest::FakeReply{.body = NumberReply(1, "YT600001"), .held = true});
    std::optional<qlktest::FileSizeLimit> full;
    qlktest::ReleaseWhen answer(Server(), [&] {
        full.emplace(4096);  // room for the journal's lines, none for the order file's
        return true;
    });
    Form12->Show();
    {
        qlktest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage();
        Press();
        EXPECT_EQ(dialogs.MessageTexts(),
                  std::vector<std::string>{"单号获取失败！磁盘空间不足，订单数据无法写入，请清理磁盘后重试。"});
    }
    ASSERT_TRUE(full.has_value());
    full.reset();
    EXPECT_EQ(Stored("F1", "快递单号"), "");

    Select("F2");
    Server().Rescript(NumberPath(1), NumberReply(1, "YT600002"));
    Form12->Show();
    EXPECT_EQ(Press(), 0);
    EXPECT_EQ(Stored("F1", "快递单号"), "YT600001");
    EXPECT_EQ(Stored("F2", "快递单号"), "YT600002");
    EXPECT_EQ(Sent(1), 2u);
}

// Another program's restore switches the data while an order's number is out: the number was asked
// for an order of the old data, so no restored order takes it, neither then nor at the next 获取单号.
// The seller hears of the switch alone, then how many numbers of which courier went into no order,
// and the restored order takes a number of its own.
TEST_F(WaybillEngine, ANumberAskedBeforeARestoreGoesIntoNoRestoredOrder) {
    UseProvider(1);
    AddOrder("W1");
    Reload();
    Select("W1");
    Server().Rescript(NumberPath(1), qlktest::FakeReply{.body = NumberReply(1, "YT700001"), .held = true});
    {
        qlktest::ReleaseWhen answer(Server(), [&] {
            qlktest::RestoreUnder(Program().Folder().OrderDb(),
                                  std::string(qlktest::kRestoredOrders) + ", 姓名='恢复'||id");
            return true;
        });
        Dialogs().AnswerMessage();
        Form12->Show();
        Press();
        qlktest::RunEventsUntil([&] { return !Messages().empty(); }, 5000);
    }
    EXPECT_EQ(Messages(), (std::vector<std::string>{"订单数据已被另一个程序恢复为备份中的数据，正在进行的工作已停止，"
                                                    "没有写入任何订单。订单列表已重新读取，请核对后重试！"}));
    EXPECT_EQ(qlktest::Query(Program().Folder().OrderDb(), "select count(*) from shou where 快递单号<>''"),
              (qlktest::Rows{{"0"}}));

    Select("R" + qlktest::Query(Program().Folder().OrderDb(), "select id from shou")[0][0]);
    const std::string restored = Form1->MemTableEh1->FieldByName("订单号")->AsString();
    Server().Rescript(NumberPath(1), NumberReply(1, "YT700002"));
    Dialogs().AnswerMessage();
    Form12->Show();
    EXPECT_EQ(Press(), 0);
    EXPECT_EQ(Messages().back(), "有1个已获取的单号（" + Form2->MemTableEh1->FieldByName("name")->AsString() +
                                     "1个）是为订单数据恢复或更换之前的订单获取的，没有写入任何订单，"
                                     "已保存在取号记录中。如不再使用，请到快递公司取消这些单号。");
    EXPECT_EQ(Stored(restored, "快递单号"), "YT700002");
    EXPECT_EQ(qlktest::Query(Program().Folder().OrderDb(), "select 订单号, number, state from waybill_journal"),
              (qlktest::Rows{{"W1", "YT700001", "retired"}}));
}

// A single order's provider that keeps it waiting: the progress box says how long, and goes with
// the answer.
TEST_F(WaybillEngine, AWaitForTheProviderIsShownUntilItsAnswer) {
    UseProvider(1);
    AddOrder("W2");
    Reload();
    Server().Rescript(NumberPath(1),
                      {.body = NumberReply(1, "YT500002"), .delay = std::chrono::milliseconds(2500), .held = true});
    const std::string oneSecond = "正在获取单号，等待回复1秒";
    std::vector<std::string> seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (qlk::vcl::WorkingWhilePainting() && Form14->Visible()) seen.push_back(Form14->Label1->Caption());
    });
    watch.start(50);
    qlktest::ReleaseWhen answer(Server(), [&] { return !seen.empty() && seen.back() == oneSecond; });
    EXPECT_EQ(Press(1, "W2"), 0);
    EXPECT_NE(std::find(seen.begin(), seen.end(), oneSecond), seen.end());
    EXPECT_FALSE(Form14->Visible());
    EXPECT_EQ(Stored("W2", "快递单号"), "YT500002");
}

// An exchange that broke off may have bought a number already: it is reported, never repeated.
// An HTTP refusal names its status.
TEST_F(WaybillEngine, FailedExchangesAreReportedAndNeverRepeated) {
    const struct {
        int provider;
        int callerMode;
        qlktest::FakeReply reply;
        std::string message;
    } cases[] = {
        {1, 0, {.drop = true}, "数据获取失败！请检查网络是否已连接？"},
        {1, 2, {.drop = true}, "数据获取失败！请检查网络是否已连接？"},
        {2, 2, {.drop = true}, "请检查网络是否已连接？"},
        {4, 0, {.drop = true}, "单号获取失败！请检查网络是否已连接？"},
        {1, 2, {.status = 413, .body = "<html>Request Entity Too Large</html>"}, qlk::waybill::HttpRefusalMessage(413)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.provider * 10 + c.callerMode) + " " + std::to_string(c.reply.status));
        UseProvider(c.provider);
        const std::string order = "X" + std::to_string(&c - cases);
        AddOrder(order);
        Reload();
        Select(order);
        Server().Rescript(NumberPath(c.provider), c.reply);
        const size_t before = Sent(c.provider);
        qlktest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage();
        Form14->Show();
        EXPECT_EQ(Press(c.callerMode, order), 1);
        EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(Sent(c.provider) - before, 1u);
        EXPECT_FALSE(Form14->Visible());
    }
}

// A request that found no connection never left: a print run tries it once more.
TEST_F(WaybillEngine, APrintRunTriesARequestThatNeverLeftOnceMore) {
    UseProvider(1);
    AddOrder("C1");
    Reload();
    Form1->Label61->SetCaption("http://127.0.0.1:1/qlkdata/qk/");
    qlktest::LogCapture log(Program().Folder().Path());
    qlktest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage();
    EXPECT_EQ(Press(2, "C1"), 1);
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::string>{"数据获取失败！请检查网络是否已连接？"});
    const std::string text = log.Text();
    size_t attempts = 0;
    for (size_t at = 0; (at = text.find("waybill number request to http://127.0.0.1:1/", at)) != std::string::npos;
         ++at)
        ++attempts;
    EXPECT_EQ(attempts, 2u) << text;
}

TEST_F(WaybillEngine, AnOrderThatWouldBreakTheRequestIsNotSent) {
    UseProvider(2, {{"seller_id", ""}});
    AddOrder("S1");
    Reload();
    Select("S1");
    qlktest::ScriptedDialogs dialogs;
    dialogs.AnswerMessage();
    EXPECT_EQ(Press(), 1);
    EXPECT_EQ(
        dialogs.MessageTexts(),
        std::vector<std::string>{"电子面单账号缺少卖家编号，无法获取单号！请在店铺授权管理中重新授权该店铺后再试。"});
    EXPECT_EQ(Sent(2), 0u);
}

TEST_F(WaybillEngine, ExpressDataPostcodesAndRouting) {
    const auto db = Program().Folder().OrderDb();
    qlktest::Query(db, "delete from code where 省份='北京市'");
    for (const char* row : {"东城区|100010", "西城区|100032", "朝阳区|100020", "海淀区|"}) {
        const std::string text = row;
        const size_t bar = text.find('|');
        qlktest::Query(db, "insert into code (省份,城市,地区,代码,邮编) values ('北京市','北京市',?,'',?)",
                       {text.substr(0, bar), text.substr(bar + 1)});
    }
    const struct {
        const char* name;
        std::string courier, province, city, district, postcode;
        std::string sentPostcode, storedPostcode, storedAddress, destination, consolidation;
    } cases[] = {
        {"EMS, 朝阳区", "EMS", "北京市", "北京市", "朝阳区", "", "100020", "100020", "文三路1号 100020", "朝阳区02",
         "北京-北京"},
        {"EMS, district not listed", "EMS", "北京市", "北京市", "丰台区", "", "100010", "100010", "文三路1号 100010",
         "丰台区04", "北京-北京"},
        {"EMS, district without a postcode", "EMS", "北京市", "北京市", "海淀区", "", "100010", "100010",
         "文三路1号 100010", "海淀区03", "北京-北京"},
        {"EMS, city not listed", "EMS", "天堂省", "云城", "云区", "123456", "100000", "123456", "文三路1号", "云区00",
         "天堂-云城"},
        {"ZTO", "ZTO", "北京市", "北京市", "朝阳区", "999999", "999999", "999999", "文三路1号", "310", "杭州中心"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseProvider(3, {}, gatewaytest::Courier("快递", c.courier, "kd", "cust", "pw", "site"));
        const std::string order = std::string("E") + std::to_string(&c - cases);
        AddOrder(order, {{"省", c.province}, {"城市", c.city}, {"区", c.district}, {"邮编", c.postcode}});
        Reload();
        Select(order);
        Server().Rescript(NumberPath(3), NumberReply(3, "EX" + order));
        EXPECT_EQ(Press(), 0);
        const std::string body = Server().RequestsTo(NumberPath(3)).back().body;
        EXPECT_NE(body.find("'PostCode':'" + c.sentPostcode + "'}"), std::string::npos) << body;
        EXPECT_EQ(Stored(order, "邮编"), c.storedPostcode);
        EXPECT_EQ(Stored(order, "详细地址"), c.storedAddress);
        EXPECT_EQ(Stored(order, "目的地"), c.destination);
        EXPECT_EQ(Stored(order, "集包地"), c.consolidation);
    }
}

TEST_F(WaybillEngine, AnExpressDataReplyWithoutANumberIsShown) {
    UseProvider(3);
    const std::pair<std::string, std::string> cases[] = {
        {R"({"Success":false,"Reason":"余额 不足"})", "单号获取失败！余额 不足"},
        {R"({"Order":{"LogisticCode":""}})", R"({"Order":{"LogisticCode":""}})"},
        {"<html><body>502 Bad Gateway</body></html>", qlk::waybill::kUnreadableReply},
    };
    for (const auto& [reply, shown] : cases) {
        AddOrder("Z1", {{"快递单号", "KEEP"}});
        Reload();
        Select("Z1");
        Server().Rescript(NumberPath(3), reply);
        qlktest::ScriptedDialogs dialogs;
        dialogs.AnswerMessage();
        Form12->Show();
        EXPECT_EQ(Press(), 0);
        EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::string>{shown});
        EXPECT_EQ(Stored("Z1", "快递单号"), "KEEP");
        EXPECT_FALSE(Form12->Visible());
        qlktest::Query(Program().Folder().OrderDb(), "delete from shou where 订单号='Z1'");
    }
}

}  // namespace
