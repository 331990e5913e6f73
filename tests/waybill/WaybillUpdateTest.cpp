// Updating an issued electronic waybill: the message in each provider's style, what the user is
// told for each outcome, the print data kept, and the direct courier account's new number.
#include <gtest/gtest.h>

#include "CommandFixture.h"
#include "core/domain/OrderWriters.h"
#include "platform/text/Gbk.h"
#include "waybill/Unit12.h"

namespace {

// Caption that the outcome test expects on its dialogs, for success and failure alike.
const char* const kInfo = "提示信息";

// Prepares one order, U1, that already holds number YT100. The tests then share a pattern: choose
// ProviderMode, script the server's reply, queue an answer for the dialog, call N15Click, and read
// back the request sent, the message shown or the stored order.
class UpdateWaybill : public ::testing::Test, protected waybilltest::CommandFixture {
protected:
    UpdateWaybill() {
        // The sender's phone and name differ from the recipient's, so a message that swapped the
        // two parties would fail the sender check.
        UseAccount({{"type", "OTHERS"}, {"sess", "tok"}, {"sesst", "prov"}, {"电话", "021-5555"}, {"姓名", "发货人"}});
        // The two template fields serve different modes: did 101 must reappear as template_id=101
        // in modes 1 and 2, while mode 4 must send pturl as it stands.
        UseTab("圆通电子", "热敏",
               {{"code", "YTO"}, {"did", "101"}, {"pturl", "http://pdd.example/tpl?id=9"}, {"id", "yto"}});
        // The values are chosen to show each conversion. City 上海市 under province 上海 is expected as
        // an empty city, the "+" in the address as %2B in mode 4 only, and the three phone fields
        // differ so that the one sent can be told. The contents run to 142 characters, past both
        // expected cuts: 128 in mode 1 and 100 in mode 2.
        AddOrder("U1", {{"快递", "圆通电子"},
                        {"快递单号", "YT100"},
                        {"省", "上海"},
                        {"城市", "上海市"},
                        {"区", "黄浦区"},
                        {"详细地址", "南京路1+1号"},
                        {"姓名", "张三"},
                        {"电话", "13800000000"},
                        {"手机", "13900000000"},
                        {"固话", "021-1"},
                        {"总数量", "2"},
                        {"cod", "1"},
                        {"代收金额", "99.5"},
                        {"内件信息", std::string(100, 'x') + std::string(40, 'y') + "%&"}});
        ShowOrders(1);
        // A marker value: it must survive replies that carry no print data and be replaced by one
        // that does.
        Form12->EncryptedPrintData = "earlier";
    }
    // The last request's body to `path` as program text.
    std::string Sent(const std::string& path, bool gbkBody) {
        const auto asked = Server().RequestsTo(path);
        if (asked.empty()) return "<none>";
        // GBK bodies are converted because the expected fragments are UTF-8 literals; the mode 4
        // body is compared as received.
        return gbkBody ? qlk::gbk::ToUtf8(asked.back().body) : asked.back().body;
    }
};

TEST_F(UpdateWaybill, EachProviderGetsTheOrdersDataForItsNumber) {
    // The mode 1 cut at 128 characters leaves all 100 x and the first 28 of the 40 y.
    const std::string contents128 = std::string(100, 'x') + std::string(28, 'y');
    const struct {
        int mode;
        std::string path;
        bool gbkBody;
        std::vector<std::string> parts;
    } cases[] = {
        {1,
         "/qlkdata/qk/update1.jsp",
         true,
         {"sess=tok&argu={\"cp_code\":\"YTO\",\"brand_code\":\"\",\"template_url\":\"http://",
          // Step 10 removes every "?", the template address's too.
          "/cloudprint/template/getStandardTemplate.jsontemplate_id=101\",",
          "\"sender\":{\"phone\":\"021-5555\",\"name\":\"发货人\"}",
          "\"logistics_services\":{\"SVC-COD\":{\"value\":\"99.5\"}}",
          "\"package_info\":{\"items\":[{\"count\":2,\"name\":\"" + contents128 + "\"}]}",
          "\"recipient\":{\"address\":{\"district\":\"黄浦区\",\"province\":\"上海\",\"city\":\"\",\"detail\":\"南京路1+1号\"},"
          "\"oaid\":\"\",\"phone\":\"13800000000\",\"name\":\"张三\"}",
          ",\"waybill_code\":\"YT100\"}"}},
        {2,
         "/gateway/link.do",
         true,
         {"msg_type=TMS_WAYBILL_UPDATE&logistics_interface={\"cpCode\":\"YTO\",\"templateUrl\":",
          "getStandardTemplate.jsontemplate_id=101", "\"logisticsServices\":{\"SVC-COD\"",
          "\"packageInfo\":{\"items\":[{\"count\":2,\"name\":\"" + std::string(100, 'x') + "\"}]}",
          "\"waybillCode\":\"YT100\"}"}},
        {4,
         "/api/router",
         false,
         {"type=pdd.waybill.update&", "&param_waybill_cloud_print_update_request={\"wp_code\":\"YTO\",",
          "\"template_url\":\"http://pdd.example/tpl?id=9\"",
          "\"address\":{\"district\":\"黄浦区\",\"province\":\"上海\",\"city\":\"\",\"detail\":\"南京路1%2B1号\"},"
          "\"phone\":\"021-1\",\"mobile\":\"13900000000\",\"name\":\"张三\"}"}},
    };
    for (const auto& c : cases) {
        Form1->ProviderMode = c.mode;
        // The reply names the number in both spellings, waybill_code and waybillCode, so one body
        // serves all three modes.
        Server().Rescript(c.path, "{\"success\":\"true\",\"waybill_code\":\"YT100\",\"waybillCode\":\"YT100\"}");
        // Queued before the click, because the dialog opens while N15Click is still running.
        Dialogs().AnswerMessage();
        Form1->N15Click(nullptr);
        const std::string sent = Sent(c.path, c.gbkBody);
        for (const std::string& part : c.parts)
            EXPECT_NE(sent.find(part), std::string::npos) << c.mode << ": " << part << "\n" << sent;
        EXPECT_EQ(Dialogs().Messages().back().text, "电子面单信息已同步更新！");
    }
    EXPECT_EQ(Form12->EncryptedPrintData, "earlier") << "replies without print data keep the last";
}

TEST_F(UpdateWaybill, NothingIsSentWhileANumberRunWritesTheOrders) {
    // The hold is kept in a named variable so that it lasts until the test ends; a discarded
    // temporary would be gone before the click.
    const qlk::core::OrderWriters::Hold run = Form1->RunSession().Writers.TryBegin(qlk::core::OrderJob::Numbers);
    Form1->ProviderMode = 1;
    Dialogs().AnswerMessage();
    Form1->N15Click(nullptr);
    // Comparing the whole list also proves that no outcome message follows the refusal.
    EXPECT_EQ(Dialogs().MessageTexts(), std::vector<std::string>{"正在获取快递单号，请等这次取号完成后再修改订单！"});
    EXPECT_EQ(Sent("/qlkdata/qk/update1.jsp", true), "<none>");
}

TEST_F(UpdateWaybill, TheUserLearnsWhatTheProviderSaid) {
    // The provider's own text is normally appended to the failure message, as with 收件人电话格式不正确, but
    // certain known refusals are replaced by fixed advice. An empty body asks for a retry, while
    // status 500 points to the network.
    const struct {
        int mode;
        std::string path;
        qlktest::FakeReply reply;
        std::string message;
    } cases[] = {
        {1, "/qlkdata/qk/update1.jsp", {.body = ""}, "电子面单信息更新失败，请稍后重试！"},
        // A reply without an error is a success, whether or not it names the number again.
        {1,
         "/qlkdata/qk/update1.jsp",
         {.body = "{\"cainiao_waybill_ii_update_response\":{\"request_id\":\"1\"}}"},
         "电子面单信息已同步更新！"},
        {4,
         "/api/router",
         {.body = "{\"pdd_waybill_update_response\":{\"success\":true}}"},
         "电子面单信息已同步更新！"},
        {1,
         "/qlkdata/qk/update1.jsp",
         {.body = "<html><body><h1>网关错误</h1></body></html>"},
         "电子面单信息更新失败！快递公司的回复无法识别，详情已记入日志。"},
        {1,
         "/qlkdata/qk/update1.jsp",
         {.body = "{\"error_response\":{\"code\":15,\"sub_msg\":\"收件人电话格式不正确\"}}"},
         "电子面单信息更新失败！收件人电话格式不正确"},
        {1,
         "/qlkdata/qk/update1.jsp",
         {.body = "{\"error_response\":{\"sub_msg\":\"不允许删除或增加新的服务\"}}"},
         "不允许增加会减少代收货款等新的服务只能改变数额或其它信息。请取消单号后重新获取！"},
        {2,
         "/gateway/link.do",
         {.body = "{\"success\":\"false\",\"errorMsg\":\"不允许更新子母件中的母件\"}"},
         "部分快运单号无法更新，请点右键取消单号后重新获取，未使用可在15-30日内自动回充。"},
        {4,
         "/api/router",
         {.body = "{\"error_response\":{\"error_msg\":\"该快运单号不支持更新\"}}"},
         "部分快运单号不支持更新，请点右键取消单号后重新获取，未使用单号可在15-30日内自动回充。"},
        {4,
         "/api/router",
         {.body = "{\"error_response\":{\"error_msg\":\"快件已揽收\"}}"},
         "更新失败!请检查快件是否已揽收或者检查。"},
        {4, "/api/router", {.status = 500, .body = ""}, "请检查网络是否已连接？"},
    };
    for (const auto& c : cases) {
        Form1->ProviderMode = c.mode;
        Server().Rescript(c.path, c.reply);
        Dialogs().AnswerMessage();
        Form1->N15Click(nullptr);
        // Stops the test here when no dialog appeared, since back() on an empty list is undefined.
        ASSERT_FALSE(Dialogs().Messages().empty());
        EXPECT_EQ(Dialogs().Messages().back().text, c.message) << c.mode << " " << c.reply.body;
        EXPECT_EQ(Dialogs().Messages().back().caption, kInfo);
    }
    EXPECT_EQ(Stored("U1", "快递单号"), "YT100") << "an update never touches the number";
}

// A GBK peer would print "?" for a character it cannot carry: such an update is not sent. The
// Pinduoduo router takes UTF-8 and gets it.
TEST_F(UpdateWaybill, ACharacterAGbkPeerCannotCarryIsNotSent) {
    // The name is changed directly in the database, so the orders are shown again before the
    // click.
    Form1->ADOConnection2->Execute("update shou set 姓名='张😀三' where 订单号='U1'");
    ShowOrders(1);
    for (const auto& [mode, path] :
         {std::pair<int, std::string>{1, "/qlkdata/qk/update1.jsp"}, {2, "/gateway/link.do"}}) {
        Form1->ProviderMode = mode;
        // Earlier requests stay in the server's list, so the check compares counts around the
        // click.
        const size_t before = Server().RequestsTo(path).size();
        Dialogs().AnswerMessage();
        Form1->N15Click(nullptr);
        EXPECT_EQ(
            Dialogs().Messages().back().text,
            "订单的收件人姓名含有快递公司系统无法识别的字符“😀”，电子面单信息没有更新。请修改订单，删除或替换该字符后再试！");
        EXPECT_EQ(Server().RequestsTo(path).size(), before) << mode;
    }
    // The same unchanged order now goes out in mode 4, which shows that the refusal depends on the
    // peer's encoding and not on the order.
    Form1->ProviderMode = 4;
    Server().Rescript("/api/router", "{\"pdd_waybill_update_response\":{\"success\":true}}");
    Dialogs().AnswerMessage();
    Form1->N15Click(nullptr);
    EXPECT_NE(Sent("/api/router", false).find("张😀三"), std::string::npos);
}

TEST_F(UpdateWaybill, TheProvidersPrintDataIsKeptForPrinting) {
    Form1->ProviderMode = 2;
    Server().Rescript(
        "/gateway/link.do",
        R"({"success":"true","waybillCode":"YT100","printData":"{\"encryptedData\":\"E1\",\"signature\":\"S\"}"})");
    Dialogs().AnswerMessage();
    Form1->N15Click(nullptr);
    // printData arrives as a JSON object inside a string. What is kept is the unescaped text
    // without its outer braces, and it replaces "earlier".
    EXPECT_EQ(Form12->EncryptedPrintData, R"("encryptedData":"E1","signature":"S")");
}

TEST_F(UpdateWaybill, TheMessageCarriesTheTemplateItsModeChooses) {
    // The order was numbered on a second template of the same courier; the current tab stays on the first.
    Insert("report", {{"name", "圆通备用"},
                      {"group", "热敏"},
                      {"visible", "1"},
                      {"sort", "60"},
                      {"code", "YTO"},
                      {"did", "202"},
                      {"pturl", "http://pdd.example/tpl?id=22"}});
    // Reopened to take in the row just inserted; the table and the query are then both placed on
    // 圆通电子, the current template.
    Form2->MemTableEh1->Close();
    Form2->ADOQuery1->Close();
    Form2->MemTableEh1->Open();
    ASSERT_TRUE(Form2->MemTableEh1->Locate("name", Variant("圆通电子")));
    Form2->ADOQuery1->SetRecNo(Form2->MemTableEh1->RecNo());
    Form1->ADOConnection2->Execute("update shou set 快递='圆通备用' where 订单号='U1'");
    ShowOrders(1);
    const struct {
        int mode;
        bool fromEngine;
        std::string path;
        bool gbkBody;
        // Modes 1 and 2 follow the order's own template, 202, but mode 1 from the engine takes the
        // current tab's 101. Mode 4 also sends the current tab's address, id=9 and not id=22. The
        // closing quote keeps a longer id from matching.
        std::string templateAddress;
    } cases[] = {
        {2, false, "/gateway/link.do", true, "template_id=202\""},
        {1, false, "/qlkdata/qk/update1.jsp", true, "template_id=202\""},
        {1, true, "/qlkdata/qk/update1.jsp", true, "template_id=101\""},
        {4, false, "/api/router", false, "\"template_url\":\"http://pdd.example/tpl?id=9\""},
    };
    for (const auto& c : cases) {
        Form1->ProviderMode = c.mode;
        Form12->UpdateFromEngine = c.fromEngine ? 1 : 0;
        Server().Rescript(c.path, "{\"success\":\"true\",\"waybill_code\":\"YT100\",\"waybillCode\":\"YT100\"}");
        // An engine run is expected to finish without a dialog, so no answer is queued for it.
        if (!c.fromEngine) Dialogs().AnswerMessage();
        Form1->N15Click(nullptr);
        // Cleared at once so that the next case runs as a user's click again.
        Form12->UpdateFromEngine = 0;
        const std::string sent = Sent(c.path, c.gbkBody);
        EXPECT_NE(sent.find(c.templateAddress), std::string::npos) << c.mode << " " << c.fromEngine << "\n" << sent;
        EXPECT_EQ(Form2->ADOQuery1->FieldByName("name")->AsString(), "圆通电子")
            << c.mode << ": the template query returns to the current template";
    }
}

TEST_F(UpdateWaybill, FromTheEngineAnotherCouriersTemplateSendsNothingAndReturnsToTheCurrentTemplate) {
    // The current tab is now ZTO while U1 still belongs to 圆通电子, so the courier codes disagree.
    UseTab("中通电子", "热敏", {{"code", "ZTO"}});
    Form1->ProviderMode = 1;
    Form12->UpdateFromEngine = 1;
    Form1->N15Click(nullptr);
    Form12->UpdateFromEngine = 0;
    EXPECT_TRUE(Server().RequestsTo("/qlkdata/qk/update1.jsp").empty());
    EXPECT_EQ(Form2->ADOQuery1->FieldByName("name")->AsString(), "中通电子");
    EXPECT_TRUE(Dialogs().Messages().empty());
}

TEST_F(UpdateWaybill, ADirectCourierAccountAsksForANewNumberForThisOrderAlone) {
    Form1->ADOConnection2->Execute("update report set numbo='KT' where name='圆通电子'");
    // The loaded row is edited as well as the database, because the SQL update does not reach data
    // already in memory.
    Form2->MemTableEh1->Edit();
    Form2->MemTableEh1->FieldByName("numbo")->SetAsString("KT");
    Form2->MemTableEh1->Post();
    Form1->ADOConnection2->Execute("update shou set 付款方式='4', gid=1 where 订单号='U1'");
    // U2 shares gid 1 and has no number, which makes it the order a batch run would pick up by
    // mistake.
    AddOrder("U2", {{"gid", "1"}, {"快递单号", ""}});
    ShowOrders(1);
    Form1->ProviderMode = 3;
    Server().Rescript("/api/Eorderservice", R"({"Success":true,"Order":{"LogisticCode":"YT200"}})");
    Form1->N15Click(nullptr);
    // The payment field moves from 4 to 5 when the new number is requested.
    EXPECT_EQ(Stored("U1", "付款方式"), "5");
    EXPECT_EQ(Server().RequestsTo("/api/Eorderservice").size(), 1u) << "no batch over the other ticked order";
    EXPECT_EQ(Stored("U1", "快递单号"), "YT200");
    EXPECT_EQ(Stored("U2", "快递单号"), "");
    // The caller mode must be back at 0 once the click returns.
    EXPECT_EQ(Form1->WaybillCallerMode, 0);
    const auto account = qlktest::Query(Program().Folder().OrderDb(), "select 快递 from tuser where sess='tok'");
    ASSERT_FALSE(account.empty());
    // The account row is expected to hold the template's courier code, YTO, and not the template's
    // name.
    EXPECT_EQ(account.back()[0], "YTO");
}

}  // namespace
