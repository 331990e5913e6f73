// Authorising a Cainiao e-waybill account for a seller without a Taobao shop: the subscription
// query through the link gateway, the local shop's row, its sender, and the templates that take
// the Cainiao marker.
#include "ActivationFixture.h"

namespace {

using qlktest::ActivationTest;
using qlktest::kLink;
using qlktest::Row;

const std::string kCode = "cn-access-code";
// The fragment has no braces of its own; Subscriptions() wraps it in an address object. Another
// fragment can therefore stand in for a branch with missing parts.
const std::string kBranch =
    R"("province":"浙江省","city":"杭州市","district":"滨江区","town":"长河街道","detail":"江南大道300号")";

// Builds the gateway's reply with one entry for each code, each holding a single branch with the
// same address. {"YTO", "SF"} gives two entries separated by a comma, and an empty list gives an
// empty array.
std::string Subscriptions(const std::vector<std::string>& codes, const std::string& address = kBranch) {
    std::string json = R"({"success":"true","waybillApplySubscriptionCols":[)";
    for (size_t i = 0; i < codes.size(); ++i)
        json += (i ? "," : "") + std::string(R"({"cpCode":")") + codes[i] +
                R"(","branchAccountCols":[{"quantity":"7","shippAddressCols":[{)" + address + "}]}]}";
    return json + "]}";
}

// A name and a mobile number make the sender complete, so tests that start with this row do not
// draw on the window's sender panel.
const char* const kSender = "update tuser set 姓名='老王', 手机='13900000000'";

class CainiaoActivation : public ActivationTest {};

// One row gives the SQL that prepares the shop, the gateway's reply, and the columns to compare.
// Columns not listed in `expected` are not checked.
struct CainiaoRowCase {
    const char* name;
    std::string rows;
    std::string reply;
    Row expected;  // columns of the admin row
};

void PrintTo(const CainiaoRowCase& c, std::ostream* out) { *out << c.name; }

class CainiaoRows : public CainiaoActivation, public ::testing::WithParamInterface<CainiaoRowCase> {};

TEST_P(CainiaoRows, WriteTheAccountIntoTheLocalShop) {
    const CainiaoRowCase c = GetParam();
    StartWith(c.rows);
    Server().Rescript(kLink, c.reply);
    // Item 1 is the Cainiao interface. The return value tells whether the confirm step went
    // through.
    EXPECT_TRUE(Confirm(1, kCode));
    EXPECT_EQ(NewMessages(), std::vector<std::string>{"授权成功！"});
    const Row admin = Stored("admin");
    // Reading with at() makes a column missing from the stored row fail the test, where a default
    // value could pass for an empty one.
    for (const auto& [column, value] : c.expected) EXPECT_EQ(admin.at(column), value) << column;
}

// The full result of one successful confirmation. The first subscribed courier, YTO, becomes the
// shop's courier even though SF was subscribed too. 地址 joins province, city, district and detail,
// and the street goes only into its own columns.
const Row kAccount = {
    {"密码", "1"},
    {"cp", "1"},
    {"shopid", "admin"},
    {"sesst", kCode},
    {"type", "OTHERS"},
    {"lb", "线下"},
    {"seller_id", "12"},
    {"快递", "YTO"},
    {"详址", "江南大道300号"},
    {"区县", "滨江区"},
    {"城市", "杭州市"},
    {"街道", "长河街道"},
    {"省", "浙江省"},
    {"地址", "浙江省杭州市滨江区江南大道300号"},
    {"prov", "浙江省"},
    {"city", "杭州市"},
    {"area", "滨江区"},
    {"town", "长河街道"},
    {"address", "江南大道300号"},
    {"姓名", "老王"},
    {"手机", "13900000000"},
    {"sess", ""},
    {"ver", "0"},
    {"sort", "0"},
};

// In BranchWithoutParts the reply holds only a zip, so the old district, city and street are
// cleared while 旧省 and 旧址 survive and join to 旧省旧址. TypeAndSellerKept shows that a shop already of
// type OTHERS keeps its lb and seller_id, where the first row has them filled in.
INSTANTIATE_TEST_SUITE_P(
    Table, CainiaoRows,
    ::testing::Values(CainiaoRowCase{"LocalShopTakesTheAccount", kSender, Subscriptions({"YTO", "SF"}), kAccount},
                      // Parts the branch lacks: district, city and street empty; detail and province stay.
                      CainiaoRowCase{"BranchWithoutParts",
                                     std::string(kSender) + ", 详址='旧址', 省='旧省', 区县='区', 城市='市', 街道='街'",
                                     Subscriptions({"YTO"}, R"("zip":"1")"),
                                     {{"详址", "旧址"},
                                      {"省", "旧省"},
                                      {"区县", ""},
                                      {"城市", ""},
                                      {"街道", ""},
                                      {"地址", "旧省旧址"},
                                      {"prov", "旧省"},
                                      {"area", ""}}},
                      CainiaoRowCase{"TypeAndSellerKept",
                                     std::string(kSender) + ", type='OTHERS', lb='其它', seller_id='owner'",
                                     Subscriptions({"YTO"}),
                                     {{"type", "OTHERS"}, {"lb", "其它"}, {"seller_id", "owner"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A later code is compared only with the first one collected. YTO, YTO, SF, YTO shrinks to YTO,
// SF, but YTO, SF, SF keeps both SF entries. Code that reads the list must therefore cope with
// repeats.
TEST_F(CainiaoActivation, CollectsEachCodeOnceUnlessItRepeatsTheFirst) {
    StartWith(kSender);
    for (const auto& [subscribed, collected] :
         std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
             {{"YTO", "YTO", "SF", "YTO"}, {"YTO", "SF"}}, {{"YTO", "SF", "SF"}, {"YTO", "SF", "SF"}}}) {
        Server().Rescript(kLink, Subscriptions(subscribed));
        Confirm(1, kCode);
        // Both rounds share one session, so the second comparison also proves that each
        // confirmation starts a fresh list instead of adding to the last.
        EXPECT_EQ(Form6->CourierCodeList, collected);
    }
    // A find result of 0 means the request body begins with these fields. Whatever follows the
    // last ampersand is left unchecked.
    EXPECT_EQ(Server().RequestsTo(kLink).back().body.find(
                  "logistic_provider_id=" + kCode + "&msg_type=TMS_WAYBILL_SUBSCRIPTION_QUERY&logistics_interface={}&"),
              0u);
}

// Each row sets what the shop already stores and which mobile number the panel offers, then lists
// the messages and columns that must result.
struct SenderCase {
    const char* name;
    const char* rows;
    const char* panelMobile;
    std::vector<std::string> messages;
    Row expected;
};

void PrintTo(const SenderCase& c, std::ostream* out) { *out << c.name; }

class CainiaoSender : public CainiaoActivation, public ::testing::WithParamInterface<SenderCase> {};

TEST_P(CainiaoSender, PanelFillsARowWithoutNameOrPhones) {
    const SenderCase c = GetParam();
    StartWith(c.rows);
    Server().Rescript(kLink, Subscriptions({"YTO"}));
    // One OK is supplied for each expected message, and the callback fills the panel before the
    // confirm button is pressed.
    Confirm(1, kCode, qlktest::kCouriersHidden, std::vector<int>(c.messages.size(), IDOK), [&](TForm6& w) {
        w.Edit4->SetText("王五");
        w.Edit5->SetText(c.panelMobile);
        w.Edit6->SetText("");
        // The panel supplies only a province and a detail line. City, district and street still
        // come from the branch in the reply, which is why the expected addresses mix the two.
        w.ComboBox1->SetText("江苏省");
        w.Edit3->SetText("中山路1号");
    });
    EXPECT_EQ(NewMessages(), c.messages);
    const Row admin = Stored("admin");
    for (const auto& [column, value] : c.expected) EXPECT_EQ(admin.at(column), value) << column;
}

// A landline alone counts as a phone, so the first row keeps its sender and takes the branch's
// address. When the panel is used, its province and detail replace the branch's, and the full
// address then includes the street: 江苏省, 杭州市, 滨江区, 长河街道, 中山路1号. "select 1" changes nothing and
// leaves the row as it was created.
INSTANTIATE_TEST_SUITE_P(
    Table, CainiaoSender,
    ::testing::Values(
        SenderCase{
            "NameAndPhoneKept",
            "update tuser set 姓名='老王', 固话='0571-2'",
            "13700000000",
            {"授权成功！"},
            {{"姓名", "老王"}, {"固话", "0571-2"}, {"手机", ""}, {"prov", "浙江省"}, {"address", "江南大道300号"}}},
        // Without a name all three come from the panel, even empty ones: the sender is then incomplete.
        SenderCase{"NoNameTakesAllThree",
                   "update tuser set 手机='13900000000'",
                   "",
                   {"请补充确认寄件人信息！"},
                   {{"姓名", "王五"},
                    {"手机", ""},
                    {"固话", ""},
                    {"电话", ""},
                    {"prov", "江苏省"},
                    {"地址", "江苏省杭州市滨江区长河街道中山路1号"}}},
        SenderCase{"NoPhonesTakesThePanel",
                   "select 1",
                   "13700000000",
                   {"授权成功！"},
                   {{"姓名", "王五"},
                    {"手机", "13700000000"},
                    {"固话", ""},
                    {"电话", "13700000000"},
                    {"prov", "江苏省"},
                    {"city", "杭州市"},
                    {"address", "中山路1号"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CainiaoActivation, FailedQueriesWriteNothing) {
    StartWith(kSender);
    Server().Rescript(kLink, qlktest::FakeReply{.status = 500, .body = "down"});
    // A failed request brings up two messages in turn, so two answers have to be ready.
    EXPECT_FALSE(Confirm(1, kCode, qlktest::kCouriersHidden, {IDOK, IDOK}));
    EXPECT_EQ(NewMessages(), (std::vector<std::string>{"网络连接错误！", "网络连接失败！"}));

    // "false" near the start: the code is not valid yet.
    Server().Rescript(kLink, R"({"flag":"xxxxxxxxxxfalse","errorMsg":"x"})");
    // The word "false" starts at index 19 of this reply and at index 29 of the later one. Only the
    // earlier position counts as a refusal, so the limit lies between the two.
    EXPECT_FALSE(Confirm(1, kCode));
    EXPECT_EQ(NewMessages(),
              std::vector<std::string>{"请稍等几分钟待授权码生效后重试，您也可以先申请开通电子面单再进行授权！"});
    EXPECT_EQ(Form6->ActivationFailed, 1);
    EXPECT_EQ(Form6->Edit2->Text(), kCode) << "the same code can be confirmed again later";
    EXPECT_TRUE(Form6->Panel5->Visible());
    // A refused code must leave the row as it was: no access code stored and 密码 still 0, where a
    // success sets it to 1.
    EXPECT_EQ(Stored("admin").at("sesst"), "");
    EXPECT_EQ(Stored("admin").at("密码"), "0");

    // Further in, it is only a value.
    Server().Rescript(kLink, R"({"flag":"xxxxxxxxxxxxxxxxxxxxfalse","cpCode":"YTO"})");
    // This reply has no subscription list at all, yet the confirmation succeeds and the code is
    // stored.
    EXPECT_TRUE(Confirm(1, kCode));
    EXPECT_EQ(Stored("admin").at("sesst"), kCode);
}

TEST_F(CainiaoActivation, TheCouriersThermalTemplatesServeTheAccount) {
    StartWith(kSender, {"EMS多打"});
    Server().Rescript(kLink, Subscriptions({"YTO"}));
    EXPECT_TRUE(Confirm(1, kCode));
    // Both Cainiao templates of the courier take the OT marker, while its Pinduoduo template must
    // keep PD. An update that matched every YTO template would break that third check.
    EXPECT_EQ(StoredValue("select numbo from report where id='yto0'"), "OT");
    EXPECT_EQ(StoredValue("select numbo from report where id='ytocn-1'"), "OT");
    EXPECT_EQ(StoredValue("select numbo from report where id='pddyto0'"), "PD");
    // The courier's two templates are placed ahead of the tab that was there from the start, and
    // that tab is kept.
    EXPECT_EQ(MainTabs(), (std::vector<std::string>{"圆通电子面单一联", "圆通电子面单", "EMS多打"}));
    EXPECT_EQ(Form1->TabControl1->TabIndex(), 0) << "the first Cainiao tab fits the account";
    EXPECT_EQ(Form1->ProviderMode, 2);
    // The main window must follow the change as well: its table stands on the authorised shop and
    // its sender fields show that shop's data.
    EXPECT_EQ(Form1->ADOTable1->FieldByName("用户名")->AsString(), "admin");
    EXPECT_EQ(Form1->Edit1->Text(), "老王");
    EXPECT_EQ(Form1->Edit26->Text(), "浙江省");
}

}  // namespace
