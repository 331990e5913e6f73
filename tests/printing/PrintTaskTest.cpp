// The print task of one order as the linked component receives it: whole commands against
// hand-written texts, the parts that vary by template, sender option and provider, the print
// serial, print data fetched for further parcels, and the send that relinks once.
#include "PrintFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QByteArray>
#include <QCryptographicHash>

#include "core/domain/PddRouter.h"
#include "platform/net/Deploy.h"
#include "printing/domain/PrintComponents.h"
#include "shops/Unit2.h"
#include "support/LookupChoice.h"
#include "waybill/Unit12.h"

namespace printtest {
namespace {

using qlk::printing::PrintComponent;
using qlktest::Columns;

// The values come back in the expected texts: where the shop's contact is printed, its address and
// its 固话 "0571-2" are this account's. A test that needs another account changes a copy and hands
// that to UseTemplate.
const std::map<std::string, std::string> kAccount = {
    {"area", "余杭区"},           {"prov", "浙江省"}, {"town", "五常街道"}, {"city", "杭州市"},
    {"address", "文一西路100号"}, {"固话", "0571-2"}, {"自定义1", "店铺A"}, {"单位名称", "杭州小店"}};

// A test calls UseTemplate, then OnlyOrder, then Print, in that order: the command is built from
// the current template, the account row and the current order. The forms, the deploy settings and
// the fake components are shared, so whatever one step leaves in them is seen by the next.
class PrintTask : public PrintFixture {
protected:
    // The settings are copied before the changes and the copy is kept, because the destructor
    // needs them as they were. The changed ones take effect with SetDeploy, not with SetValue on
    // the local object.
    PrintTask() {
        DeploySettings deploy = Deploy();
        previousDeploy_ = deploy;
        // These hosts, paths and numbers turn up literally in the expected template URLs. The
        // default custom area equals the standard one, 2001, and the one-part area is 2002, so a
        // URL ending in 2002 shows that the one-part form was chosen.
        for (const auto& [key, value] :
             std::map<std::string, std::string>{{"cloudprint_host", "127.0.0.1:18080"},
                                                {"pdd_file_host", "files.pdd.test"},
                                                {"pdd_image_host", "img.pdd.test"},
                                                {"custom_area_standard", "2001"},
                                                {"custom_area_one_part", "2002"},
                                                {"custom_area_default_cmid", "2001"},
                                                {"pdd_custom_area_path", "/ca/standard.xml"},
                                                {"pdd_custom_area_one_part_path", "/ca/onepart.xml"}})
            deploy.SetValue("printtemplates", key, value);
        SetDeploy(deploy);
        // Notices are dropped so that none marks an order in the middle of a test. The test that
        // needs one passes it in itself through Reply.
        cainiao_.SetBehaviour({false, printstub::NoticeMode::Drop});
        pdd_.SetBehaviour({false, printstub::NoticeMode::Drop});
        // Each box switches a part of the label, so all six start unticked and a test ticks what
        // it needs.
        for (TCheckBox* box : {Form1->CheckBox51, Form1->CheckBox52, Form1->CheckBox53, Form1->CheckBox54,
                               Form1->CheckBox55, Form1->CheckBox56})
            box->SetChecked(false);
        // The next serial is one higher, which is why the expected texts and the stored 序号 read
        // 42.
        Form1->PrintSerial = 41;
        // The members stand without their outer braces, the same form pddqury leaves behind. An
        // order whose 快递单号 is empty prints from this text.
        Form12->EncryptedPrintData =
            R"("encryptedData":"QLK1.abc","signature":"S","templateURL":"http://t","ver":"v1")";
    }
    ~PrintTask() override { SetDeploy(previousDeploy_); }

    // Provider `provider`'s account and a template with `columns` of the report row.
    void UseTemplate(int provider, const Columns& columns, std::map<std::string, std::string> account = kAccount) {
        // UseProvider has to come first: the template name read next is that of the row it leaves
        // current in the report table.
        UseProvider(provider, std::move(account));
        const std::string name = Form2->MemTableEh1->FieldByName("name")->AsString();
        // A placeholder can stand for a value but not for a column, so the column name goes into
        // the statement itself while value and name are bound. An empty list changes nothing.
        for (const auto& [column, value] : columns)
            Form1->ADOConnection2->Execute("update report set \"" + column + "\"=? where name=?", {value, name});
        // Both datasets are closed so that reopening reads the row just updated. Reopening also
        // loses the position, hence the Locate that follows.
        Form2->MemTableEh1->Close();
        Form2->ADOQuery1->Close();
        Form2->MemTableEh1->Open();
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // and may report further failures that follow from this one.
        ASSERT_TRUE(Form2->MemTableEh1->Locate("name", Variant(name)));
        // The shop list stands on the account's row.
        Form1->ADOQuerya->Close();
        Form1->ADOQuerya->Open();
        ASSERT_TRUE(Form1->ADOQuerya->Locate("用户名", Variant(Form1->ADOTable1->FieldByName("用户名")->AsString())));
    }

    // The order alone in the grid, its columns cleared where the fixture's line sets them.
    void OnlyOrder(const std::string& orderNo, Columns more) {
        // The cleared columns come first and the caller's are appended, so a column can be in the
        // list twice: with 目的地 given, first as empty and then with its value. The later pair has
        // to win. 序号 "0" stands for an order that has no serial yet.
        Columns columns = {{"固话", ""},       {"集包地", ""},   {"集包地编码", ""}, {"目的地", ""},
                           {"目的地编码", ""}, {"代收金额", ""}, {"sendname", ""},   {"sendphone", ""},
                           {"买家留言", ""},   {"卖家备注", ""}, {"序号", "0"}};
        for (const auto& [name, value] : more) columns.emplace_back(name, value);
        AddOrder(orderNo, columns);
        ShowOrders();
        // Other orders may have been added earlier in the test, so the new one is made the current
        // record before anything is printed.
        ASSERT_TRUE(Form1->ADOQuery1->Locate("订单号", Variant(orderNo)));
    }

    // prewcn for `waybillNo` on `printer` (empty: a preview); the command the component received.
    std::string Print(const std::string& waybillNo, const std::string& printer = "P") {
        // Linking is part of each print, so a test may change the provider between two prints.
        Link();
        // A preview is sent under the name in this box, while a print carries the name passed in.
        Form5->ComboBox1->SetText("盒中打印机");
        Form5->WaybillNo = waybillNo;
        qlktest::FakePrintComponent& component = Component(Form1->ProviderMode);
        // Earlier prints stay in the component's list, so arrival is seen by the count growing,
        // not by the list being non-empty.
        const size_t before = component.ReceivedCommands("print").size();
        Form5->prewcn(printer);
        // The command reaches the fake through the event loop, so events have to run after prewcn
        // returns. When the wait ends without a new command, the expectation fails here.
        EXPECT_TRUE(qlktest::RunEventsUntil([&] { return component.ReceivedCommands("print").size() > before; }));
        const auto prints = component.ReceivedCommands("print");
        // The text makes the caller's comparison fail readably, and it keeps back() from being
        // called on an empty list.
        if (prints.size() <= before) return "<nothing sent>";
        // What arrived must be byte for byte what the form noted as its command. Tests can
        // therefore read PrintCommandText when nothing could be received.
        EXPECT_EQ(prints.back(), Form5->Exchange.PrintCommandText);
        return prints.back();
    }

    // Call it after Print has returned, because it fills in the id of the latest task. Keep the
    // two calls in separate statements, since the order in which arguments are evaluated is not
    // fixed. A golden file that cannot be opened gives an empty text, and the replace of {TASKID}
    // then throws std::out_of_range.
    static std::string Golden(const std::string& name) {
        // The path hangs on this source file, not on the working directory, and binary mode keeps
        // line ends as they are stored.
        std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "golden" / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string golden = text.str();
        // Line breaks inside the command are written as <CRLF> in the golden file, so an editor or
        // checkout cannot alter them. The marker is 6 characters long, and its replacement does
        // not contain it, so the loop ends.
        for (size_t at; (at = golden.find("<CRLF>")) != std::string::npos;) golden.replace(at, 6, "\r\n");
        // The id differs from run to run and is put in here. The marker is 8 characters long and
        // its first occurrence is the one replaced.
        golden.replace(golden.find("{TASKID}"), 8, Form5->Exchange.PrintTaskId);
        return golden;
    }

    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // Holds the settings from before the constructor's changes until the destructor puts them
    // back.
    DeploySettings previousDeploy_;
};

TEST_F(PrintTask, WholeCommandsAreTheComponentsTexts) {
    {
        SCOPED_TRACE("one parcel, encrypted, one-part template");
        UseTemplate(2, {{"id", "ytocn-1"}, {"did", "1051"}, {"cmid", ""}});
        // The quote in the sender's name checks the escaping. The empty 快递单号 makes the label print
        // from the encrypted data set in the constructor, although a number is passed to Print.
        OnlyOrder("A1", {{"快递单号", ""}, {"sendname", "王\"五"}});
        const std::string command = Print("YT100");
        EXPECT_EQ(command, Golden("single-encrypted.json"));
        // The order came in with 0 and the counter stood at 41, so the print stores 42.
        EXPECT_EQ(Stored("A1", "序号"), "42");
    }
    {
        SCOPED_TRACE("one parcel, plain: municipality, backslashes, cash on delivery, seller note");
        UseTemplate(2, {{"id", "yto0"}, {"did", "1050"}, {"cmid", "9001"}});
        // 省 and 城市 are both 上海市, which is the municipality case. The address and the note each
        // hold one backslash and the name a quote, so both kinds of escaping are covered in the
        // plain form.
        OnlyOrder("A2", {{"快递单号", "YT200"},
                         {"目的地", "上海转运"},
                         {"目的地编码", "R01"},
                         {"集包地", "上海集散"},
                         {"集包地编码", "200"},
                         {"省", "上海市"},
                         {"城市", "上海市"},
                         {"区", "浦东新区"},
                         {"详细地址", "陆家嘴\\1号"},
                         {"姓名", "李\"四"},
                         {"代收金额", "25"},
                         {"sendphone", "13700000000"},
                         {"卖家备注", "加\\急"}});
        Form1->CheckBox52->SetChecked(true);
        const std::string command = Print("YT200");
        EXPECT_EQ(command, Golden("single-plain.json"));
        // The next block runs in the same fixture and expects its text without this option.
        Form1->CheckBox52->SetChecked(false);
    }
    {
        SCOPED_TRACE("three parcels with routing, own custom area");
        UseTemplate(2, {{"id", "yto0"}, {"did", "1050"}, {"cmid", "9001"}});
        // The blocks above have used up serials, so the counter is set back and the golden text
        // does not depend on how many prints came before.
        Form1->PrintSerial = 41;
        // 重量 3 goes with three numbers separated by spaces, one for each parcel. The filled 目的地 is
        // the routing that lets all of them print as plain text.
        OnlyOrder("A3", {{"重量", "3"},
                         {"快递单号", "YT1 YT2 YT3"},
                         {"目的地", "杭州转运"},
                         {"昵称", "小\"明"},
                         {"内件信息", "毛巾\"蓝\""}});
        const std::string command = Print("YT1 YT2 YT3");
        EXPECT_EQ(command, Golden("three-parcels-plain.json"));
        EXPECT_EQ(Form5->Exchange.ParcelNumberList, "YT1 YT2 YT3");
        // The print works through the numbers one by one and leaves WaybillNo on the last, while
        // the full list stays in ParcelNumberList.
        EXPECT_EQ(Form5->WaybillNo, "YT3");
        EXPECT_TRUE(Server().RequestsTo(NumberPath(2)).empty()) << "no print data is fetched";
    }
}

TEST_F(PrintTask, TheItemsFollowTheSenderOptionTheTemplateAndTheProvider) {
    // Each row names just the columns that matter and the pieces that must occur in the command.
    // The pieces include neighbouring members, so their order in the JSON is checked too. In the
    // backslash row the name holds one backslash and the command must hold two. A straight quote
    // in a buyer's name comes out as the typographic ”.
    const struct {
        const char* name;
        int provider;
        Columns templateColumns;
        std::string user;  // the account's and shop list's 用户名; empty: the fixture's
        std::vector<TCheckBox*> ticked;
        Columns order;
        std::vector<std::string> has;
    } cases[] = {
        {"sender per shop, another shop: the shop's contact in its own order",
         2,
         {{"id", "ytocn-1"}},
         "",
         {Form1->CheckBox56},
         {{"sendname", "王五"}, {"sendphone", "13700000000"}},
         {R"("detail":"文一西路100号"},"name":"张三","mobile":"13800000000","phone":"0571-2"}})"}},
        {"sender per shop, admin: the order's sender wins",
         2,
         {{"id", "ytocn-1"}},
         "admin",
         {Form1->CheckBox56},
         {{"sendphone", "13700000000"}, {"sendname", "王五"}},
         {R"("mobile":"13700000000","name":"王五","phone":""}})"}},
        {"sender with a backslash is doubled once",
         2,
         {{"id", "ytocn-1"}},
         "",
         {},
         {{"sendname", "王\\五"}},
         {R"("name":"王\\五")"}},
        {"Pinduoduo one-part",
         4,
         {{"id", "pddyto-1"}},
         "",
         {},
         {},
         {R"({"templateURL":"https://files.pdd.test/ca/onepart.xml","data":{"userdata":")"}},
        {"Pinduoduo two-part",
         4,
         {{"id", "pddyto0"}},
         "",
         {},
         {},
         {R"({"templateURL":"http://img.pdd.test/ca/standard.xml","data":{"userdata":")"}},
        {"maker's provider, default custom area, one-part",
         1,
         {{"id", "ytocn-1"}, {"cmid", "2001"}},
         "",
         {},
         {},
         {R"({"templateURL":"http://127.0.0.1:18080/template/customArea/2002","data":{"userdata":")"}},
        {"own custom area: its fields",
         2,
         {{"id", "yto0"}, {"cmid", "9001"}},
         "",
         {},
         {{"昵称", "小\"明"}},
         {R"({"templateURL":"http://127.0.0.1:18080/template/customArea/9001","data":{"sn_item":"毛巾*1","sn_pnumb":"42","sn_buyer":"小”明")"}},
        {"direct courier template: plain form without routing, standard custom area",
         2,
         {{"id", "yto0"}, {"numbo", "KT"}, {"did", "77"}, {"cmid", "9001"}},
         "",
         {},
         {{"快递单号", "YT5"}},
         {R"("waybillCode":"YT9"},"signature":"","templateURL":"http://127.0.0.1:18080/cloudprint/template/getStandardTemplate.json?template_id=77"},{"templateURL":"http://127.0.0.1:18080/template/customArea/2001","signature":"","data":{"userdata")"}},
        {"serial, buyer and order number lines",
         2,
         {{"id", "yto0"}},
         "",
         {Form1->CheckBox53, Form1->CheckBox54, Form1->CheckBox55},
         {{"昵称", "小\"明"}},
         {"\"userdata\":\"毛巾*1\r\n\r\n\r\n42  小”明  "}},
    };
    // Numbers the orders F1, F2 and so on, so that a case does not find the order of an earlier
    // one.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that the user name set for one row does not reach the
        // next.
        std::map<std::string, std::string> account = kAccount;
        if (!c.user.empty()) account["用户名"] = c.user;
        UseTemplate(c.provider, c.templateColumns, account);
        for (TCheckBox* box : c.ticked) box->SetChecked(true);
        // The empty number comes first so that a case can give its own after it, as the direct
        // courier template does with YT5.
        Columns order = {{"快递单号", ""}};
        for (const auto& column : c.order) order.push_back(column);
        const std::string orderNo = "F" + std::to_string(++n);
        OnlyOrder(orderNo, order);
        // The previous case raised the counter. With 41 again each case prints 42, the number
        // written in the expected pieces.
        Form1->PrintSerial = 41;
        const std::string command = Print("YT9");
        for (const std::string& part : c.has) EXPECT_TRUE(Has(command, part)) << part << "\nin " << command;
        // The constructor runs once for the whole table, so the loop itself has to undo its ticks.
        for (TCheckBox* box : c.ticked) box->SetChecked(false);
    }
}

// The local shop is its own Cainiao account without a contact of its own: chosen after a platform
// shop, it takes over the contact shown for that shop, and its labels print that contact.
TEST_F(PrintTask, TheLocalAccountPrintsTheContactItTookOverWhenChosen) {
    UseTemplate(2, {{"id", "ytocn-1"}, {"numbo", "OT"}});
    // The local account loses its name and phone numbers, and a second shop gets a full contact.
    // Whatever contact the label shows can then come from the second shop alone.
    qlktest::Execute(Program().Folder().OrderDb(),
                     "update tuser set type='OTHERS', lb='线下', 密码='1', cp=1, shopid='admin', sesst='prov', "
                     "姓名=null, 手机=null, 固话=null where 用户名='admin';"
                     "insert into tuser (用户名,密码,type,lb,sort,shopid,cp,姓名,手机,固话,prov,city,area,address) "
                     "values ('拼店','1','PIN_DUO_DUO','拼多多',1,'拼店',1,'赵六','13500000000','020-1','广东省',"
                     "'广州市','天河区','体育西路4号')");
    // The rows were changed directly in the database, so the list and the account table must be
    // read again before the new shop can be chosen.
    Form1->RefreshShopList();
    Form1->RefreshAccountTable();
    // The order of the two choices is what is tested: the platform shop puts its contact on show,
    // and the local account chosen after it keeps that contact.
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "拼店");
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "admin");
    ASSERT_EQ(Form1->ADOTable1->FieldByName("用户名")->AsString(), "admin");
    // The provider must still be 2 after the two choices, because Print looks for the command at
    // the component of the current provider.
    ASSERT_EQ(Form1->ProviderMode, 2);

    OnlyOrder("S1", {{"快递单号", ""}});
    const std::string command = Print("YT9");
    EXPECT_TRUE(Has(
        command, R"("city":"广州市","detail":"体育西路4号"},"mobile":"13500000000","name":"赵六","phone":"020-1"}})"))
        << command;
}

TEST_F(PrintTask, APrintGivesTheSerialOnceAndAPreviewNever) {
    UseTemplate(2, {{"id", "yto0"}});
    OnlyOrder("P1", {{"快递单号", ""}});
    Form1->CheckBox53->SetChecked(true);
    // The preview has to come before the print, because after it the order would already have a
    // serial to show. The empty printer name is what makes it a preview.
    const std::string preview = Print("YT1", "");
    EXPECT_TRUE(Has(preview, R"("preview":true,"printer":")" + Form5->ComboBox1->Text() + "\"")) << preview;
    EXPECT_TRUE(Has(preview, "\r\n\r\n\r\n0\r\n")) << "the serial line of an order without serial";
    EXPECT_EQ(Stored("P1", "序号"), "0");
    // The preview showed 0, stored nothing and left the counter alone, so the print below still
    // gets 42.
    EXPECT_EQ(Form1->PrintSerial, 41);

    EXPECT_TRUE(Has(Print("YT1"), R"("preview":false,"printer":"P")"));
    EXPECT_EQ(Stored("P1", "序号"), "42");
    // The second print finds 42 stored with the order and uses it again, so the counter stays at
    // 42 rather than moving to 43.
    EXPECT_TRUE(Has(Print("YT1"), "\r\n\r\n\r\n42\r\n")) << "a reprint keeps its serial";
    EXPECT_EQ(Form1->PrintSerial, 42);
    Form1->CheckBox53->SetChecked(false);
}

// A late notice of an earlier task names that task only, also when the next print follows in the
// same second or after the program started again.
TEST_F(PrintTask, EveryTaskHasAnIdOfItsOwnSoALateNoticeMarksOnlyItsOrder) {
    qlktest::FakeTicks ticks;
    UseTemplate(2, {{"id", "yto0"}});
    // Prints a new order and returns the id of its task. The routing keeps the order in plain
    // form, and the acknowledgement is set to 0 each time, so a later value can come from a later
    // notice alone.
    auto printOut = [&](const std::string& orderNo, const std::string& number) {
        OnlyOrder(orderNo, {{"快递单号", number}, {"目的地", "米脂县"}});
        Form5->PrintLinkMode = 1;
        Form5->Exchange.PrintAcknowledged = 0;
        Print(number);
        return Form5->Exchange.PrintTaskId;
    };
    auto notice = [](const std::string& taskId) {
        return R"({"cmd":"notifyPrintResult","printer":"P","taskID":")" + taskId + R"(","taskStatus":"printed"})";
    };
    const std::string first = printOut("A", "YT1");
    const std::string second = printOut("B", "YT2");
    Form1->RunSession().PrintRun.LastPrintTaskId = 0;  // as a new start of the program has it
    // The counter starts from 0 again as it did before the first print, so an id made from the
    // counter alone would repeat here.
    const std::string third = printOut("C", "YT3");
    EXPECT_NE(first, second);
    EXPECT_NE(first, third);
    EXPECT_NE(second, third);
    for (const std::string& earlier : {first, second}) {
        Reply(notice(earlier));
        EXPECT_EQ(Stored("C", "快单打印"), "0") << earlier;
        EXPECT_EQ(Form5->Exchange.PrintAcknowledged, 0);
    }
    // The task's own notice has the same form as the two late ones. That it marks the order shows
    // they were passed over because of their id and not because they could not be read.
    Reply(notice(third));
    EXPECT_EQ(Stored("C", "快单打印"), "1");
}

TEST_F(PrintTask, ASendThatFailsLinksAgainAndSendsTheSameTextOnce) {
    UseTemplate(2, {{"id", "yto0"}});
    OnlyOrder("R1", {{"快递单号", ""}});
    Link();
    // The component restarted: the link's connection is gone, the component listens again.
    const int port = cainiao_.Port();
    cainiao_.Stop();
    ASSERT_TRUE(cainiao_.Start(port));
    // Counted after the restart, so that the difference below covers what this one print opens.
    const int connections = cainiao_.Connections();
    const std::string sent = Print("YT1");
    EXPECT_EQ(cainiao_.ReceivedCommands("print").size(), 1u);
    EXPECT_EQ(cainiao_.Connections(), connections + 2) << "the probe and the new link";
    EXPECT_TRUE(Messages().empty());

    // Gone for good: the relink says the component is not running, and nothing else is said.
    cainiao_.Stop();
    // The answer has to be waiting before prewcn runs, since the message box opens inside that
    // call. Print cannot be used here: it links first and then waits for a command that will not
    // come.
    Dialogs().AnswerMessage();
    Form5->prewcn("P");
    EXPECT_EQ(Messages(), std::vector<std::string>{qlk::printing::NotRunningMessage(PrintComponent::Cainiao)});
    // The same order gives the same text, under a task id of its own.
    const auto withoutTaskId = [](std::string text) {
        // The 10 is the length of "taskID":" with its quotes and colon, so the erase starts at the
        // id and stops before the closing quote. An id 57 leaves "taskID":"".
        const size_t at = text.find(R"("taskID":")") + 10;
        return text.erase(at, text.find('"', at) - at);
    };
    EXPECT_NE(sent, Form5->Exchange.PrintCommandText);
    // The command is built and noted even though it could not be sent. The order keeps the serial
    // of its first print, so the id is the one difference between the two texts.
    EXPECT_EQ(withoutTaskId(sent), withoutTaskId(Form5->Exchange.PrintCommandText));
}

// A further parcel's print data, as each provider answers for a number it issued.
TEST_F(PrintTask, FurtherParcelsWithoutRoutingTakeTheirPrintDataFromTheProvider) {
    const std::string makerPath = "/qlkdata/qk/waybgetcode.jsp";
    // print_data is a JSON text inside JSON and is unescaped twice: S\\/1 becomes S\/1 and then
    // S/1, the signature expected below.
    const std::string found1 =
        R"({"r":{"modules":{"waybill_cloud_print_response":[{"print_data":"{\"encryptedData\":\"E1\",\"signature\":\"S\\/1\"}","waybill_code":"YT1"}]}}})";
    const std::string notFound = R"({"error_response":{"code":15,"sub_msg":"面单号不存在"}})";
    // The same data without the modules list around it; both shapes have to be understood.
    const std::string found3 = R"({"r":{"print_data":"{\"encryptedData\":\"E3\"}"}})";
    {
        SCOPED_TRACE("maker's server: found, an error text, found");
        UseTemplate(1, {{"id", "yto0"}});
        OnlyOrder("M1", {{"重量", "3"}, {"快递单号", "YT1 YT2 YT3"}});
        // The replies are used up in order, one for each parcel's request.
        for (const std::string& reply : {found1, notFound, found3}) Server().Script(makerPath, reply);
        const std::string command = Print("YT1 YT2 YT3");
        EXPECT_TRUE(Has(command, R"({"encryptedData":"E1","signature":"S/1","addData":)")) << command;
        // The parcel whose number was not found still gets its label, in plain form with an empty
        // signature, and the third is asked for after it. An error answer does not stop the print,
        // unlike the lost network in the next block.
        EXPECT_TRUE(Has(command, R"("waybillCode":"YT2"},"signature":"")")) << command;
        EXPECT_TRUE(Has(command, R"({"encryptedData":"E3","addData":)")) << command;
        const auto asked = Server().RequestsTo(makerPath);
        // An ASSERT, because asked[1] is read right after it.
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_TRUE(Has(asked[1].body, R"({"cp_code":"YTO","brand_code":"","object_id":"1","waybill_code":"YT2"})"))
            << asked[1].body;
    }
    {
        SCOPED_TRACE("maker's server: the network fails at the second parcel");
        UseTemplate(1, {{"id", "yto0"}});
        OnlyOrder("M2", {{"重量", "3"}, {"快递单号", "YT4 YT5 YT6"}});
        // The block above already asked this path three times, so what counts here is the
        // increase.
        const size_t asked = Server().RequestsTo(makerPath).size();
        // The first parcel gets an answer and the second loses its connection.
        Server().Rescript(makerPath, found1);
        Server().Script(makerPath, qlktest::FakeReply{.drop = true});
        Link();
        const size_t prints = cainiao_.ReceivedCommands("print").size();
        Dialogs().AnswerMessage();
        Form1->PrintSerial = 41;
        Form5->WaybillNo = "YT4 YT5 YT6";
        // Called directly because nothing is to arrive, and Print would wait for it.
        Form5->prewcn("P");
        EXPECT_EQ(Messages(), std::vector<std::string>{"请检查网络是否已连接？"});
        // Two requests and not three: the third parcel is no longer asked for once the network has
        // failed.
        EXPECT_EQ(Server().RequestsTo(makerPath).size(), asked + 2);
        EXPECT_EQ(cainiao_.ReceivedCommands("print").size(), prints) << "nothing is sent";
        EXPECT_EQ(Stored("M2", "序号"), "0") << "a label that did not go out takes no serial";
        EXPECT_EQ(Form1->PrintSerial, 41);
    }
    {
        SCOPED_TRACE("Cainiao link gateway");
        UseTemplate(2, {{"id", "yto0"}});
        OnlyOrder("L1", {{"重量", "2"}, {"快递单号", "YT7 YT8"}});
        // One scripted reply serves both parcels, so the count below must rise by two.
        Server().Rescript(NumberPath(2), R"({"success":"true","printData":"{\"encryptedData\":\"L7\"}"})");
        const size_t before = Server().RequestsTo(NumberPath(2)).size();
        const std::string command = Print("YT7 YT8");
        EXPECT_TRUE(Has(command, R"({"encryptedData":"L7","addData":)")) << command;
        const auto asked = Server().RequestsTo(NumberPath(2));
        ASSERT_EQ(asked.size(), before + 2);
        EXPECT_TRUE(Has(asked.back().body, "TMS_WAYBILL_UPDATE")) << asked.back().body;
    }
}

TEST_F(PrintTask, AMaskedRecipientPrintsFromItsNumbersPrintDataEvenWithRouting) {
    // Numbered under an own template, an order keeps its routing and would go out as plain text.
    UseTemplate(2, {{"id", "yto0"}});
    Server().Rescript(NumberPath(2), R"({"success":"true","printData":"{\"encryptedData\":\"K9\"}"})");
    // Both orders have routing and differ in name and mobile alone, so the masking decides whether
    // print data is asked for.
    const struct {
        const char* name;
        const char* mobile;
        bool askedAndEncrypted;
    } cases[] = {{"赵**", "199****8475", true}, {"赵六", "19912348475", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the order number K1, so the order of the case before is removed first.
        Form1->ADOConnection2->Execute("delete from shou");
        OnlyOrder("K1", {{"快递单号", "YT9"}, {"目的地", "米脂县"}, {"姓名", c.name}, {"手机", c.mobile}});
        const size_t before = Server().RequestsTo(NumberPath(2)).size();
        const std::string command = Print("YT9");
        EXPECT_EQ(Server().RequestsTo(NumberPath(2)).size(), before + (c.askedAndEncrypted ? 1 : 0));
        EXPECT_EQ(Has(command, R"({"encryptedData":"K9")"), c.askedAndEncrypted) << command;
        // The masked name must not appear in the command, while the full name must, as it goes out
        // in plain text.
        EXPECT_EQ(Has(command, c.name), !c.askedAndEncrypted) << command;
    }
}

TEST_F(PrintTask, ADirectCourierTemplatePrintsAMaskedRecipientPlainWithoutAskingAnyService) {
    // The express-data service keeps no print data of its numbers to ask for.
    UseTemplate(3, {});
    // 重量 2 makes a further parcel possible, and that path must not ask either.
    for (const char* weight : {"1", "2"}) {
        SCOPED_TRACE(weight);
        Form1->ADOConnection2->Execute("delete from shou");
        OnlyOrder("K3", {{"重量", weight}, {"快递单号", "ZT9"}, {"姓名", "赵**"}, {"手机", "199****8475"}});
        // Counts requests to every path of the fake server, so a question to another service would
        // show as well.
        const size_t asked = Server().Requests().size();
        const std::string command = Print("ZT9");
        EXPECT_EQ(Server().Requests().size(), asked) << "nothing is asked of any service";
        EXPECT_TRUE(Messages().empty());
        EXPECT_TRUE(Has(command, "赵**")) << command;
    }
}

// With no router address in deploy.ini the shop's token goes nowhere: the key is named instead.
TEST_F(PrintTask, WithoutTheRoutersAddressNothingIsSentAndTheMissingKeyIsNamed) {
    DeploySettings deploy = Deploy();
    deploy.SetValue("gateways", "pdd", "");
    // Has to be in force before PddRouterUrl is called below, which takes the address from these
    // settings.
    SetDeploy(deploy);
    UseTemplate(4, {{"id", "pddyd0"}, {"code", "YUNDA"}});
    Form1->Link.PddGatewayUrl = qlk::core::PddRouterUrl();  // as a start with this deploy.ini has it
    OnlyOrder("D1", {{"快递单号", "1234"}});
    Form5->WaybillNo = "1234";
    const size_t before = Server().Requests().size();
    // A plain try is used because the message is compared too; returning without an exception is
    // reported as a failure.
    try {
        Form5->pddqury();
        ADD_FAILURE() << "asked for print data without a router address";
    } catch (const EDeployKeyMissing& e) {
        EXPECT_EQ(e.Message(), "软件设置文件deploy.ini中缺少“[gateways] pdd”，此功能无法使用，请填写后重新打开软件！");
    }
    EXPECT_EQ(Server().Requests().size(), before);
}

// A template host deploy.ini leaves empty goes into no command ("http:///…"), nor one that is no
// host (a "@" or "#" would take the component to another host): the key is named instead, and
// the component is sent nothing.
TEST_F(PrintTask, WithoutATemplateHostNothingIsSentAndTheMissingKeyIsNamed) {
    UseTemplate(2, {{"id", "yto0"}, {"did", "1050"}, {"cmid", ""}});
    // The link is made while the host is still valid, so the exception below can come from the
    // print alone.
    Link();
    const std::pair<const char*, const char*> hosts[] = {
        {"", "软件设置文件deploy.ini中缺少“[printtemplates] cloudprint_host”，此功能无法使用，请填写后重新打开软件！"},
        {"cloudprint.example@127.0.0.1:18080",
         "软件设置文件deploy.ini中的“[printtemplates] cloudprint_host”不是主机名或IP地址（可带端口），此功能无法使用，"
         "请改正后重新打开软件！"},
    };
    for (const auto& [host, message] : hosts) {
        DeploySettings deploy = Deploy();
        deploy.SetValue("printtemplates", "cloudprint_host", host);
        SetDeploy(deploy);
        for (const char* number : {"YT300", ""}) {  // plain, and with the encrypted print data
            SCOPED_TRACE(std::string(host) + " " + number);
            Form1->ADOConnection2->Execute("delete from shou");
            OnlyOrder("A3", {{"快递单号", number}, {"目的地", "上海转运"}});
            Form5->WaybillNo = number;
            const size_t sent = Component(2).ReceivedCommands("print").size();
            try {
                Form5->prewcn("P");
                ADD_FAILURE() << "printed without the template host";
            } catch (const EDeployKeyMissing& e) {
                EXPECT_EQ(e.Message(), message);
            }
            // The condition is never met, so the events run for the whole wait. A command sent by
            // mistake would have time to arrive before the count is compared.
            qlktest::RunEventsUntil([] { return false; }, 50);
            EXPECT_EQ(Component(2).ReceivedCommands("print").size(), sent);
        }
    }
}

TEST_F(PrintTask, PinduoduoPrintDataIsAskedForWithOneSignedCall) {
    UseTemplate(4, {{"id", "pddyd0"}, {"code", "YUNDA"}});
    OnlyOrder("D1", {{"快递单号", "1234"}});
    Server().Rescript(
        "/api/router",
        R"({"pdd_waybill_query_by_waybillcode_response":{"modules":[{"print_data":"{\"encryptedData\":\"a\\/b\",\"signature\":\"s\"}"}]}})");
    Form5->WaybillNo = "1234";
    // Emptied so that the text expected below can come from this answer alone and not from the
    // constructor's value.
    Form12->EncryptedPrintData.clear();
    EXPECT_EQ(Form5->pddqury(), TForm5::PrintDataFetch::Found);
    // The outer braces are gone and a\/b has become a/b, the same form as the text set in the
    // constructor.
    EXPECT_EQ(Form12->EncryptedPrintData, R"("encryptedData":"a/b","signature":"s")");

    const auto asked = Server().RequestsTo("/api/router");
    ASSERT_FALSE(asked.empty());
    const std::string body = asked.back().body;
    const std::string param = R"([{"wp_code":"YUNDA","object_id":"1","waybill_code":"1234"}])";
    // The time of the call is not known beforehand, so it is cut out of the body and used to work
    // out the expected signature. 11 is the length of "&timestamp=". For
    // "&timestamp=1700&client_id" the length is 15 - 0 - 11 = 4.
    const std::string timestamp =
        body.substr(body.find("&timestamp=") + 11, body.find("&client_id") - body.find("&timestamp=") - 11);
    const std::string token = Form1->ADOTable1->FieldByName("sess")->AsString();
    // The signed text is the secret, then each name directly followed by its value in alphabetical
    // order of the names, then the secret again. The body lists the parameters in another order,
    // so the two must not be built from one string. The signature is the MD5 of this text in
    // upper-case hex.
    const std::string signText = Form1->Link.PddClientSecret + "access_token" + token + "client_id" +
                                 Form1->Link.PddClientId + "param_list" + param + "timestamp" + timestamp + "type" +
                                 "pdd.waybill.query.by.waybillcode" + Form1->Link.PddClientSecret;
    const std::string sign = QCryptographicHash::hash(QByteArray::fromStdString(signText), QCryptographicHash::Md5)
                                 .toHex()
                                 .toUpper()
                                 .toStdString();
    // The body is compared as a whole, so an added parameter or a changed order fails here.
    EXPECT_EQ(body, "type=pdd.waybill.query.by.waybillcode&timestamp=" + timestamp + "&client_id=" +
                        Form1->Link.PddClientId + "&access_token=" + token + "&param_list=" + param + "&sign=" + sign);

    // No print data: the user is told why, with the router's words.
    Server().Rescript("/api/router", R"({"error_response":{"error_code":52003,"error_msg":"面单号不存在"}})");
    // The message opens inside TakePddPrintData, so its answer must be set up first.
    Dialogs().AnswerMessage();
    EXPECT_FALSE(Form5->TakePddPrintData(*Form1->ADOQuery1));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Has(Messages()[0], "打印数据获取失败！")) << Messages()[0];
    EXPECT_TRUE(Has(Messages()[0], "面单号不存在")) << Messages()[0];
    // A failed call leaves the print data of the earlier success in place, so a caller has to go
    // by the returned false and not by whether the text is empty.
    EXPECT_EQ(Form12->EncryptedPrintData, R"("encryptedData":"a/b","signature":"s")");
}

}  // namespace
}  // namespace printtest
