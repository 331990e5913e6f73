// Authorising a Pinduoduo shop and a Pinduoduo e-waybill account of a seller without one: the
// token tried on the router, the account row, the request fields of the main window, and the
// sender that an e-waybill account needs.
#include "ActivationFixture.h"

#include "core/PddRouter.h"
#include "platform/text/Md5.h"
#include "shops/Activation.h"

namespace {

using qlktest::ActivationTest;
using qlktest::kRouter;
using qlktest::Row;
using qlktest::With;

// Drives the authorisation window against a scripted router and compares what reaches the database
// and the main window. Two parameterised tables, one for shops and one for e-waybill accounts,
// pair a pasted code and a router reply with the columns expected in tuser; single tests cover the
// signed request, refusals, network failures and the switch of the main window. A test first seeds
// the database with StartWith, then scripts the reply, then confirms with item 2 for a shop or
// item 3 for an e-waybill account. The forms are globals, so a check reads Form1 and Form6 after
// the confirm has run.
const std::string kSecretA = "9ccdf411815f070d803e6f4200c04cacda963a55";

// The members of one refund address without the enclosing braces, which Refunds adds. The values
// come back in kShopRow, so the two have to change together.
const std::string kRefund =
    R"("city_name":"广州市","district_name":"天河区","mall_id":555,"province_name":"广东省",)"
    R"("refund_address":"体育西路1号","refund_name":"店主","refund_phone":"13700000000","refund_tel":"020-1")";

// Places the members inside a single list element. A caller can still make two elements by closing
// the first itself: 777} followed by ,{"mall_id":888 leaves the last brace to the wrapper, and the
// case that does so expects seller_id 777, from the first address.
std::string Refunds(const std::string& members = kRefund) {
    return R"({"refund_address_list_get_response":{"refund_address_list":[{)" + members + R"(}],"request_id":"r"}})";
}

// One courier, ZTO, with one branch that holds one address. The argument is the inside of that
// address object, again without braces, and the closing run ends the nested objects and lists in
// order.
std::string Branches(const std::string& address) {
    return R"({"pdd_waybill_search_response":{"waybill_apply_subscription_cols":[{"wp_code":"ZTO",)"
           R"("branch_account_cols":[{"quantity":5,"shipp_address_cols":[{)" +
           address + "}]}]}]}}";
}
// Ends up in 省, 城市, 区县 and 详址 of kOfflineRow, and is what the sender panel offers when the user
// has not completed a sender.
const std::string kPddBranch = R"("province":"浙江省","city":"杭州市","district":"西湖区","detail":"文三路2号")";

// Compares just the columns named in expected, so a case may list the few it is about and the
// others go unchecked. The text <now> stands for the time passed in.
void ExpectColumns(const Row& stored, const Row& expected, const std::string& now) {
    // The pair is taken by value because the next line may overwrite value; the shared expected
    // row keeps its <now>.
    for (auto [column, value] : expected) {
        if (value == "<now>") value = now;
        // A column that is absent shows up as <no row> instead of throwing from at(), and so
        // differs from a column that is present but empty.
        EXPECT_EQ(stored.count(column) ? stored.at(column) : "<no row>", value) << column;
    }
}

class PinduoduoActivation : public ActivationTest {
protected:
    // The main window's router fields, which a refused or failed check leaves as they were.
    static std::vector<std::string> RequestFields() {
        // The vector holds its own copies of the five texts, so a snapshot taken before a confirm
        // can be compared with one taken after it.
        const TForm1& f = *Form1;
        return {f.Link.PddClientId, f.Link.PddClientSecret, f.Link.PddAccessToken, f.PddRefreshToken,
                f.Link.PddGatewayUrl};
    }
    qlktest::FakeTicks ticks_;
};

// ---- the Pinduoduo shop

struct ShopCase {
    const char* name;
    // SQL run before the authorisation. A case that needs no further rows passes select 1, which
    // changes nothing.
    const char* rows;
    // Parts joined by ampersands: tok&ref&owner1 gives sess tok, resess ref and the row owner1.
    // With a single ampersand the second part is the owner, and resess is stored empty.
    std::string code;
    // Its mall_id becomes seller_id. Without one, seller_id is cut from the owner: 123456789012345
    // loses three characters in front and two behind, giving 4567890123, while 1234567890123 loses
    // three in front and four behind, giving 456789.
    std::string reply;
    // The 用户名 under which the row must be found, exactly once, whether it was inserted or was
    // there before.
    std::string owner;
    Row expected;
};

// GoogleTest finds this overload through the namespace of ShopCase, so a failing case is reported
// by its name rather than as a dump of bytes.
void PrintTo(const ShopCase& c, std::ostream* out) { *out << c.name; }

class PinduoduoShopRows : public PinduoduoActivation, public ::testing::WithParamInterface<ShopCase> {};

TEST_P(PinduoduoShopRows, WriteTheShopWithItsRefundAddress) {
    const ShopCase c = GetParam();
    StartWith(c.rows);
    // The reply has to be in place before the confirm, because the confirm itself sends the
    // request that tries the token.
    Server().Rescript(kRouter, c.reply);
    EXPECT_TRUE(Confirm(2, c.code));
    EXPECT_EQ(NewMessages(), std::vector<std::string>{"授权成功！"});
    // The time is worked out after the confirm from the main window's server clock, and columns
    // marked <now> must hold exactly this text.
    ExpectColumns(Stored(c.owner), c.expected, qlk::shops::AuthorisationTime(Form1->ServerNow()));
    // For the cases that start from kKnownPddShop this shows that the existing owner1 row was
    // updated and no second one added.
    EXPECT_EQ(CountOf(c.owner), 1);
}

// The address is stored twice, in 省, 城市, 区县, 详址 and in prov, city, area, address, and once more
// joined in 地址. 电话 joins mobile and landline with a space: 13700000000 020-1. Cases that differ in
// one column start from this row by way of With.
const Row kShopRow = {
    {"sess", "tok"},
    {"resess", "ref"},
    {"retime", "<now>"},
    {"seller_id", "555"},
    {"密码", "1"},
    {"cp", "1"},
    {"shopid", "owner1"},
    {"type", "PIN_DUO_DUO"},
    {"lb", "拼多多"},
    {"ver", "2"},
    {"firsttime", "<now>"},
    {"lasttime", "<now>"},
    {"详址", "体育西路1号"},
    {"城市", "广州市"},
    {"姓名", "店主"},
    {"区县", "天河区"},
    {"手机", "13700000000"},
    {"固话", "020-1"},
    {"省", "广东省"},
    {"prov", "广东省"},
    {"city", "广州市"},
    {"area", "天河区"},
    {"address", "体育西路1号"},
    {"电话", "13700000000 020-1"},
    {"地址", "广东省广州市天河区体育西路1号"},
    {"sort", ""},
};

// An owner1 that exists already, with an old address and old times. A reply without a district
// rewrites the address but leaves firsttime and lasttime; one without a province still fills 城市
// and 姓名, yet leaves prov to address, 电话 and 地址 as they were.
const char* const kKnownPddShop =
    "insert into tuser (用户名,type,lb,prov,city,area,address,电话,地址,区县,firsttime,lasttime) values "
    "('owner1','PIN_DUO_DUO','拼多多','浙江省','杭州市','上城区','旧址','旧电话','浙江省杭州市上城区旧址','上城区',"
    "'2020-01-01 08:00:00','2020-01-02 08:00:00')";
// Two rows beside the local admin row. With one such row the new shop still gets 密码 1, cp 1 and
// its own name in shopid; with both it gets an empty 密码, cp 0 and an empty shopid.
const char* const kTwoShops =
    "insert into tuser (用户名,type,lb) values ('其它店','OTHERS','线下'),('别的店','OTHERS','线下')";

INSTANTIATE_TEST_SUITE_P(
    Table, PinduoduoShopRows,
    ::testing::Values(
        ShopCase{"TwoAmpersands", "select 1", "tok&ref&owner1", Refunds(), "owner1", kShopRow},
        ShopCase{"OneAmpersand", "select 1", "tok&owner1", Refunds(), "owner1", With(kShopRow, {{"resess", ""}})},
        ShopCase{"MallIdLastMember",
                 "select 1",
                 "tok&ref&owner1",
                 Refunds(R"("province_name":"广东省","mall_id":777})"
                         R"(,{"mall_id":888)"),
                 "owner1",
                 {{"seller_id", "777"}}},
        ShopCase{"NoMallIdOwnerOf15",
                 "select 1",
                 "tok&ref&123456789012345",
                 Refunds(R"("province_name":"广东省")"),
                 "123456789012345",
                 {{"seller_id", "4567890123"}}},
        ShopCase{"NoMallIdOwnerOf13",
                 "select 1",
                 "tok&ref&1234567890123",
                 Refunds(R"("province_name":"广东省")"),
                 "1234567890123",
                 {{"seller_id", "456789"}}},
        // A known shop keeps its watermarks; without a district the district empties.
        ShopCase{"NoDistrict",
                 kKnownPddShop,
                 "tok&ref&owner1",
                 Refunds(R"("city_name":"广州市","province_name":"广东省","refund_address":"体育西路1号")"),
                 "owner1",
                 {{"区县", ""},
                  {"area", ""},
                  {"prov", "广东省"},
                  {"地址", "广东省广州市体育西路1号"},
                  {"firsttime", "2020-01-01 08:00:00"},
                  {"lasttime", "2020-01-02 08:00:00"}}},
        ShopCase{"NoProvince",
                 kKnownPddShop,
                 "tok&ref&owner1",
                 Refunds(R"("city_name":"广州市","refund_name":"店主")"),
                 "owner1",
                 {{"城市", "广州市"},
                  {"姓名", "店主"},
                  {"prov", "浙江省"},
                  {"city", "杭州市"},
                  {"area", "上城区"},
                  {"address", "旧址"},
                  {"电话", "旧电话"},
                  {"地址", "浙江省杭州市上城区旧址"}}},
        ShopCase{"ThirdRowIsNoMainAccount",
                 kTwoShops,
                 "tok&ref&owner1",
                 Refunds(),
                 "owner1",
                 {{"密码", ""}, {"cp", "0"}, {"shopid", ""}}},
        ShopCase{"SecondRowIsTheMainAccount",
                 "insert into tuser (用户名,type,lb) values ('其它店','OTHERS','线下')",
                 "tok&ref&owner1",
                 Refunds(),
                 "owner1",
                 {{"密码", "1"}, {"cp", "1"}, {"shopid", "owner1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Rebuilds the expected body and signature independently, so a change in parameter order, names or
// signing shows up as a plain text difference.
TEST_F(PinduoduoActivation, TheTokenIsTriedWithTheShopsApplication) {
    StartWith("select 1");
    Server().Rescript(kRouter, Refunds());
    Confirm(2, "tok&ref&owner1");
    // An assertion, since the next line indexes the first request and would read past the end of
    // an empty list. It also shows that one confirm sends one request.
    ASSERT_EQ(Server().RequestsTo(kRouter).size(), 1u);
    const std::string body = Server().RequestsTo(kRouter)[0].body;
    // Eleven is the length of &timestamp= and ten the number of digits that follow. Taking the
    // value from the body lets the signature be recomputed without guessing the clock.
    const std::string timestamp = body.substr(body.find("&timestamp=") + 11, 10);
    const std::string method = "pdd.refund.address.list.get";
    // The signed text puts the names in alphabetical order, each followed directly by its value,
    // between two copies of kSecretA. The body has its own order: type, timestamp, client_id,
    // access_token, sign.
    const std::string sign = Md5HexUpper(kSecretA + "access_token" + "tok" + "client_id" + qlktest::kPairA +
                                         "timestamp" + timestamp + "type" + method + kSecretA);
    EXPECT_EQ(body, "type=" + method + "&timestamp=" + timestamp + "&client_id=" + qlktest::kPairA +
                        "&access_token=tok&sign=" + sign);
    // The main window's server seconds run 28800 seconds, eight hours, ahead of the timestamp
    // sent, so the offset has to come off before the two agree.
    EXPECT_EQ(std::to_string(Form1->ServerSeconds() - 28800), timestamp);
}

TEST_F(PinduoduoActivation, RefusedTokensLeaveTheRequestFieldsAsTheyWere) {
    StartWith("select 1");
    for (const std::string& reply :
         {std::string(R"({"error_response":{"error_code":10019,"error_msg":"access_token已过期"}})"),
          std::string(R"({"error_response":{"error_code":10017,"error_msg":"签名错误"}})")}) {
        const std::vector<std::string> before = RequestFields();
        Server().Rescript(kRouter, reply);
        // Both kinds of authorisation must put the fields back. Successful ones end with different
        // client ids, kPairA for the shop and kPairB for the e-waybill account.
        for (int item : {2, 3}) {
            EXPECT_FALSE(Confirm(item, "tok&ref&owner1_1"));
            EXPECT_EQ(NewMessages(), std::vector<std::string>{"授权码有误，请先获取拼多多授权码！"});
            // A refused code is cleared from the box, whereas a code held up by an incomplete
            // sender stays there for the second confirm.
            EXPECT_EQ(Form6->Edit2->Text(), "");
            EXPECT_EQ(RequestFields(), before);
        }
    }
    // The single row is admin: item 2 inserted no shop, and the empty sess below shows that item 3
    // wrote no token.
    EXPECT_EQ(StoredValue("select count(*) from tuser"), "1");
    EXPECT_EQ(Stored("admin")["sess"], "");
}

TEST_F(PinduoduoActivation, NetworkFailuresReachTheFailureDisplayWithNothingChanged) {
    StartWith("select 1");
    UseShop("admin");
    Server().Rescript(kRouter, qlktest::FakeReply{.status = 502, .body = "down"});
    const std::vector<std::string> before = RequestFields();
    // The two buttons are clicked directly, with the code typed by hand, because the exception has
    // to come out of Click for the test to see it.
    for (TButton* finisher : {Form6->Button2, Form6->Button6}) {
        Form6->Edit2->SetText("tok&ref&owner1_1");
        // A reply of status 502 is no refusal: it leaves the handler as an exception, and the
        // request fields must already be restored by then.
        EXPECT_ANY_THROW(finisher->Click());
        EXPECT_EQ(RequestFields(), before);
    }
    EXPECT_EQ(StoredValue("select count(*) from tuser"), "1");
    EXPECT_EQ(Stored("admin")["sess"], "");
}

TEST_F(PinduoduoActivation, TheShopBecomesCurrentWithTheChosenCouriersTemplates) {
    // The second argument gives the template tabs that exist beforehand, so the later check can
    // tell new tabs from old ones.
    StartWith("select 1", {"EMS电子面单"});
    Server().Rescript(kRouter, Refunds());
    EXPECT_TRUE(Confirm(2, "tok&ref&owner1", Courier("中通")));

    TForm1& main = *Form1;
    EXPECT_EQ(main.ProviderMode, 4);
    // A shop works with kPairA, an e-waybill account of the local shop with kPairB. Both end in
    // provider mode 4, so the mode alone does not tell them apart.
    EXPECT_EQ(main.Link.PddClientId, qlktest::kPairA);
    EXPECT_EQ(main.Link.PddAccessToken, "tok");
    EXPECT_EQ(main.PddRefreshToken, "ref");
    EXPECT_EQ(main.Link.PddGatewayUrl, qlk::core::PddRouterUrl());
    EXPECT_EQ(main.RadioGroup1->ItemIndex(), 2);
    // The lookup box, the query and the table each have a current row of their own, and all three
    // must have moved to the new shop.
    EXPECT_EQ(main.DBLookupComboboxEh1->KeyValue().ToString(), "owner1");
    EXPECT_EQ(main.ADOQuerya->FieldByName("用户名")->AsString(), "owner1");
    EXPECT_EQ(main.ADOTable1->FieldByName("用户名")->AsString(), "owner1");
    // The first element names std::pair, and the bare braces after it take their type from it.
    // Edit4 shows the landline and Edit10 the mobile number.
    for (const auto& [box, text] : {std::pair{main.Edit1, "店主"},
                                    {main.Edit3, "体育西路1号"},
                                    {main.Edit26, "广东省"},
                                    {main.Edit4, "020-1"},
                                    {main.Edit10, "13700000000"}})
        EXPECT_EQ(box->Text(), text) << box->Name();
    // The two templates of the chosen courier stand ahead of the existing tab, the 一联 one first.
    EXPECT_EQ(MainTabs(), (std::vector<std::string>{"拼多多中通电子面单一联", "拼多多中通电子面单", "EMS电子面单"}));
    EXPECT_EQ(main.TabControl1->TabIndex(), 0) << "the first Pinduoduo tab fits the shop";
    EXPECT_EQ(Form6->Edit2->Text(), "");
}

// ---- the Pinduoduo e-waybill account of a seller without a Pinduoduo shop

struct OfflineCase {
    const char* name;
    const char* rows;
    // The owner part needs its underscore: owner1_1 gives seller_id owner1, while plain owner1
    // leaves seller_id empty.
    std::string code;
    std::string reply;
    // The account goes into the row of the local shop, so type stays OTHERS and lb stays 线下.
    Row expected;  // columns of the admin row
};

void PrintTo(const OfflineCase& c, std::ostream* out) { *out << c.name; }

class PinduoduoOfflineRows : public PinduoduoActivation, public ::testing::WithParamInterface<OfflineCase> {};

// The user fills in a whole sender.
void FillSender(TForm6& w) {
    w.Edit4->SetText("寄件人");
    w.Edit5->SetText("13800000000");
    w.Edit6->SetText("");
    w.ComboBox1->SetText("江苏省");
    w.ComboBox2->SetText("南京市");
    // The district is left empty on purpose. The stored area is then the branch's 西湖区, so 地址 reads
    // 江苏省南京市西湖区中山路1号, with the other parts from the panel.
    w.ComboBox3->SetText("");
    w.Edit10->SetText("");
    w.Edit3->SetText("中山路1号");
}

TEST_P(PinduoduoOfflineRows, WriteTheAccountIntoTheLocalShop) {
    const OfflineCase c = GetParam();
    StartWith(c.rows);
    // The account is written to the shop that is current, so admin has to be selected before the
    // confirm.
    UseShop("admin");
    Server().Rescript(kRouter, c.reply);
    EXPECT_TRUE(Confirm(3, c.code, qlktest::kCouriersHidden, {IDOK}, FillSender));
    EXPECT_EQ(NewMessages(), std::vector<std::string>{"授权成功！"});
    // No expected column here uses <now>, so the time is passed empty; retime itself has to stay
    // empty.
    ExpectColumns(Stored("admin"), c.expected, "");
}

// Two addresses live in one row: 省, 城市, 区县 and 详址 come from the branch, while prov, city and
// address come from the sender panel. With no landline, 电话 is the mobile number without a trailing
// space.
const Row kOfflineRow = {
    {"seller_id", "owner1"},
    {"sess", "tok"},
    {"resess", "ref"},
    {"密码", "1"},
    {"cp", "1"},
    {"shopid", "admin"},
    {"type", "OTHERS"},
    {"lb", "线下"},
    {"ver", "0"},
    {"retime", ""},
    {"详址", "文三路2号"},
    {"城市", "杭州市"},
    {"区县", "西湖区"},
    {"省", "浙江省"},
    {"area", "西湖区"},
    {"姓名", "寄件人"},
    {"手机", "13800000000"},
    {"固话", ""},
    {"电话", "13800000000"},
    {"prov", "江苏省"},
    {"city", "南京市"},
    {"address", "中山路1号"},
    {"地址", "江苏省南京市西湖区中山路1号"},
};

// One further row in tuser is enough to give 密码 0, cp 0 and an empty shopid here, where a new shop
// still gets its marks beside one such row. A branch without a province leaves 省 and area at their
// old values.
INSTANTIATE_TEST_SUITE_P(
    Table, PinduoduoOfflineRows,
    ::testing::Values(
        OfflineCase{"OnlyTheLocalShop", "select 1", "tok&ref&owner1_1", Branches(kPddBranch), kOfflineRow},
        OfflineCase{"OwnerWithoutUnderscore", "select 1", "tok&ref&owner1", Branches(kPddBranch), {{"seller_id", ""}}},
        OfflineCase{"OneAmpersand",
                    "select 1",
                    "tok&owner1_1",
                    Branches(kPddBranch),
                    {{"resess", ""}, {"seller_id", "owner1"}}},
        OfflineCase{"AnotherRowKeepsTheMarking",
                    "insert into tuser (用户名,type,lb) values ('其它店','OTHERS','线下')",
                    "tok&ref&owner1_1",
                    Branches(kPddBranch),
                    {{"密码", "0"}, {"cp", "0"}, {"shopid", ""}}},
        OfflineCase{"NoProvince",
                    "update tuser set 省='旧省', prov='旧省', area='旧区', address='旧址'",
                    "tok&ref&owner1_1",
                    Branches(R"("city":"杭州市","detail":"文三路2号")"),
                    {{"省", "旧省"}, {"area", "旧区"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PinduoduoActivation, AnIncompleteSenderKeepsTheWindowOpenUntilItIsCompleted) {
    StartWith("select 1", {"EMS电子面单"});
    UseShop("admin");
    Server().Rescript(kRouter, Branches(kPddBranch));
    const int courier = Courier("圆通");
    bool closed = Confirm(3, "tok&ref&owner1_1", courier, {IDOK}, [](TForm6& w) {
        // Name, mobile and landline are emptied, which leaves the sender incomplete even though
        // the branch supplies an address.
        for (TEdit* box : {w.Edit4, w.Edit5, w.Edit6}) box->SetText("");
    });
    EXPECT_FALSE(closed);
    EXPECT_EQ(NewMessages(), std::vector<std::string>{"请补充确认寄件人信息！"});
    EXPECT_EQ(Form6->Edit2->Text(), "tok&ref&owner1_1") << "the code stays for the second confirm";
    EXPECT_TRUE(Form6->Label64->Visible());
    EXPECT_FALSE(Form6->Panel11->Visible());
    EXPECT_EQ(Form6->ComboBox1->Text(), "浙江省") << "the branch address is offered";
    EXPECT_EQ(Form6->Edit3->Text(), "文三路2号");
    EXPECT_EQ(Stored("admin")["sess"], "tok") << "the account is saved all the same";
    EXPECT_EQ(MainTabs(), std::vector<std::string>{"EMS电子面单"}) << "no template is enabled yet";

    // The same code is confirmed again. Only name and mobile are filled in now; province, city,
    // district and street are still those the first confirm put on the panel.
    closed = Confirm(3, "tok&ref&owner1_1", courier, {IDOK}, [](TForm6& w) {
        w.Edit4->SetText("寄件人");
        w.Edit5->SetText("13800000000");
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(NewMessages(), std::vector<std::string>{"授权成功！"});
    const Row admin = Stored("admin");
    EXPECT_EQ(admin.at("姓名"), "寄件人");
    EXPECT_EQ(admin.at("手机"), "13800000000");
    EXPECT_EQ(admin.at("地址"), "浙江省杭州市西湖区文三路2号") << "the panel's parts, as the check offered them";
    EXPECT_EQ(Form1->Edit1->Text(), "寄件人") << "the main window shows the local shop's sender";
    EXPECT_EQ(Form1->ProviderMode, 4);
    EXPECT_EQ(Form1->Link.PddClientId, qlktest::kPairB);
    EXPECT_EQ(MainTabs(), (std::vector<std::string>{"拼多多圆通电子面单一联", "拼多多圆通电子面单", "EMS电子面单"}));
}

// An empty subscription list is no refusal, but it brings no branch address to offer either, so
// the window stays open with a message of its own.
TEST_F(PinduoduoActivation, AnUnreviewedAccountAsksForTheWholeSender) {
    StartWith("select 1");
    UseShop("admin");
    Server().Rescript(kRouter, R"({"pdd_waybill_search_response":{"waybill_apply_subscription_cols":[]}})");
    EXPECT_FALSE(Confirm(3, "tok&ref&owner1_1"));
    EXPECT_EQ(NewMessages(),
              std::vector<std::string>{"因未审核，无法获取寄件信息，请输入寄件人地址电话，尽快联系快递网点审核！"});
}

}  // namespace
