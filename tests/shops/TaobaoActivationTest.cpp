// Authorising a Taobao or Tmall shop: the seller's data from the maker's server written into the
// shop row, the row of all Taobao shops, the subscribed couriers, and the main window afterwards.
#include "ActivationFixture.h"

#include "core/Unit16.h"
#include "shops/Activation.h"

namespace {

using qlktest::ActivationTest;
using qlktest::Row;
using qlktest::With;

// The fake server is scripted under these paths and later asked which requests reached them, so
// each must match the path the program calls.
constexpr const char* kAddr = "/qlkdata/qk/addr.jsp";
constexpr const char* kSubscriptions = "/qlkdata/qk/waybserch1.jsp";

// The members stand without braces because Seller puts them inside the address object. The key
// country carries the district: 余杭区 ends up in the columns 区县 and area. The phone goes to 固话 and
// the mobile_phone to 手机.
const std::string kSellerAddress =
    R"("addr":"文一西路100号","city":"杭州市","contact_name":"掌柜","country":"余杭区","mobile_phone":"13800000001",)"
    R"("phone":"0571-1","province":"浙江省","seller_company":"公司","town":"五常街道","zip_code":"311121")";

// The reply of addr.jsp: the seller, whose numeric id closes its object, one address, and what
// follows the address list.
std::string Seller(const std::string& nick, const std::string& type = "C", const std::string& address = kSellerAddress,
                   const std::string& tail = "") {
    // The tail goes in after the address response has closed and before the outermost brace, so a
    // tail that isn't empty must begin with a comma, as kStored does. Nothing is escaped, so a
    // quotation mark inside nick or type would break the JSON.
    return R"({"user_seller_get_response":{"user":{"nick":")" + nick + R"(","type":")" + type +
           R"(","user_id":2200000001}},"logistics_address_search_response":{"addresses":{"address_result":[{)" +
           address + "}]}}" + tail + "}";
}

// Each code becomes an object of its own: YTO and SF give [{"cp_code":"YTO"},{"cp_code":"SF"}]. An
// empty vector gives an empty array, a well-formed answer without subscriptions.
std::string Subscribed(const std::vector<std::string>& codes) {
    std::string json = R"({"cainiao_waybill_ii_search_response":{"waybill_apply_subscription_info":[)";
    for (size_t i = 0; i < codes.size(); ++i)
        json += (i ? "," : "") + std::string(R"({"cp_code":")") + codes[i] + "\"}";
    return json + "]}}";
}

class TaobaoActivation : public ActivationTest {
protected:
    // The default subscription to YTO matters: with a courier subscribed, the confirm ends in
    // 授权成功！ and doesn't ask about applying for e-waybills. Both replies are replaced on each call,
    // so one test can authorise several shops in turn.
    void Reply(const std::string& seller, const std::string& subscriptions = Subscribed({"YTO"})) {
        Server().Rescript(kAddr, seller);
        Server().Rescript(kSubscriptions, subscriptions);
    }
    qlktest::FakeTicks ticks_;
};

struct TaobaoRowCase {
    // It also becomes the last part of the generated test name, so it must be unique in the table
    // and consist of characters GoogleTest accepts there.
    const char* name;
    // This is SQL run before the confirm. A harmless statement such as select 1 leaves the table
    // with its single admin row.
    const char* rows;  // the shop table before
    // The access token and the refresh part are joined by an ampersand, and the first ampersand
    // divides them.
    std::string code;
    std::string seller;
    Row expected;  // columns of the row of 店A
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// TaobaoRowCase. A failing case is then reported by its name and not as a dump of the struct.
void PrintTo(const TaobaoRowCase& c, std::ostream* out) { *out << c.name; }

class TaobaoRows : public TaobaoActivation, public ::testing::WithParamInterface<TaobaoRowCase> {};

// The shop is partly filled in: 姓名, 手机 and prov are set, while city, address and 单位名称 are not. 区县
// and 街道 are set too, yet the KnownShop case expects the seller's 余杭区 and 五常街道 there, so these two
// are replaced and not merely filled. The place 5 gives way to 2, which equals the number of rows,
// admin and 店A.
const char* const kKnownTaobaoShop =
    "insert into tuser (用户名,密码,cp,type,lb,sort,姓名,手机,prov,区县,街道,firsttime,lasttime) values "
    "('店A','0',0,'TB','淘宝',5,'老板','13900000000','江苏省','鼓楼区','华侨路街道','2020-01-01 08:00:00',"
    "'2020-01-02 08:00:00')";
// The leading comma lets this follow the address list as Seller's tail. Inside stored the quotes
// are single ones, and the text 'null' stands for a field never filled in. Such a field empties
// its column even where the seller has a value: unit is 'null', so 单位名称 ends up empty and not 公司.
// A key that is absent altogether leaves the seller's value in place, as the case
// StoredSenderLackingKeys shows.
const std::string kStored =
    R"(,"stored":{'name':'寄件人','unit':'null','addr':'自定地址','phon':'010-1','zip':'100000','sign':'签',)"
    R"('url':'null','cust1':'一','cust2':'null','mob':'13700000000','star':'杭州','mp':'13700000000 010-1','mem':'null'})";

TEST_P(TaobaoRows, WriteTheSellersDataIntoTheShopRow) {
    const TaobaoRowCase c = GetParam();
    StartWith(c.rows);
    Reply(c.seller);
    EXPECT_TRUE(Confirm(0, c.code));
    EXPECT_EQ(NewMessages(), std::vector<std::string>{"授权成功！"});
    // The expected time comes from the same server clock and the same formatting as the program's,
    // so the texts can be compared for equality.
    const std::string now = qlk::shops::AuthorisationTime(Form1->ServerNow());
    Row row = Stored("店A");
    // The pair is copied because the placeholder <now> is overwritten in it; the case itself is
    // const.
    for (auto [column, value] : c.expected) {
        if (value == "<now>") value = now;
        EXPECT_EQ(row[column], value) << column;
    }
    // This holds for the known shop as well, whose firsttime and lasttime stay as they were:
    // authorising again renews retime alone.
    EXPECT_EQ(row["retime"], now);
    EXPECT_EQ(row["type"], "TB");
    EXPECT_EQ(row["ver"], "1");
    // A known shop must be updated in place and not get a second row.
    EXPECT_EQ(CountOf("店A"), 1);
}

// Most cases start from this row and change a few columns through With. Several values are stored
// twice, for instance in 省 and prov or in 详址 and address. 地址 joins province, city, district and
// address but leaves the street out, and 电话 is the mobile, a space and the landline. 密码, cp and
// shopid mark the first Taobao shop as the main account.
const Row kNewRow = {
    {"sess", "tok"},
    {"resess", "ref"},
    {"sort", "1"},
    {"密码", "1"},
    {"cp", "1"},
    {"shopid", "店A"},
    {"lb", "淘宝"},
    {"seller_id", "2200000001"},
    {"详址", "文一西路100号"},
    {"城市", "杭州市"},
    {"姓名", "掌柜"},
    {"区县", "余杭区"},
    {"手机", "13800000001"},
    {"固话", "0571-1"},
    {"省", "浙江省"},
    {"单位名称", "公司"},
    {"邮编", "311121"},
    {"街道", "五常街道"},
    {"地址", "浙江省杭州市余杭区文一西路100号"},
    {"prov", "浙江省"},
    {"city", "杭州市"},
    {"area", "余杭区"},
    {"town", "五常街道"},
    {"address", "文一西路100号"},
    {"电话", "13800000001 0571-1"},
    {"firsttime", "<now>"},
    {"lasttime", "<now>"},
};

// Type B makes the shop 天猫 where C makes it 淘宝. The code tok&ref&more is divided at its first
// ampersand into tok and ref&more. In KnownShop 电话 is built from the merged columns, so the shop's
// own mobile 13900000000 is followed by the seller's landline 0571-1. In NoDistrictOrStreet the
// missing keys empty 区县 and 街道 although the shop had both, and 地址 joins up without a gap.
INSTANTIATE_TEST_SUITE_P(
    Table, TaobaoRows,
    ::testing::Values(
        TaobaoRowCase{"NewShop", "select 1", "tok&ref", Seller("店A"), kNewRow},
        TaobaoRowCase{"TmallShop", "select 1", "tok&ref", Seller("店A", "B"), With(kNewRow, {{"lb", "天猫"}})},
        TaobaoRowCase{"RefreshPartKeepsFurtherAmpersands", "select 1", "tok&ref&more", Seller("店A"),
                      With(kNewRow, {{"sess", "tok"}, {"resess", "ref&more"}})},
        // Contact data fills only empty columns; the watermarks and the marking stay.
        TaobaoRowCase{"KnownShop", kKnownTaobaoShop, "tok&ref", Seller("店A"),
                      With(kNewRow, {{"sort", "2"},
                                     {"密码", "0"},
                                     {"cp", "0"},
                                     {"shopid", ""},
                                     {"姓名", "老板"},
                                     {"手机", "13900000000"},
                                     {"prov", "江苏省"},
                                     {"电话", "13900000000 0571-1"},
                                     {"firsttime", "2020-01-01 08:00:00"},
                                     {"lasttime", "2020-01-02 08:00:00"}})},
        TaobaoRowCase{"NoDistrictOrStreet",
                      kKnownTaobaoShop,
                      "tok&ref",
                      Seller("店A", "C", R"("addr":"文一西路100号","city":"杭州市","province":"浙江省")"),
                      {{"区县", ""}, {"街道", ""}, {"地址", "浙江省杭州市文一西路100号"}, {"固话", ""}}},
        // The sender the maker's server keeps wins; what was never filled in stays empty.
        TaobaoRowCase{"StoredSender", "select 1", "tok&ref", Seller("店A", "C", kSellerAddress, kStored),
                      With(kNewRow, {{"姓名", "寄件人"},
                                     {"单位名称", ""},
                                     {"地址", "自定地址"},
                                     {"固话", "010-1"},
                                     {"邮编", "100000"},
                                     {"签名", "签"},
                                     {"网址", ""},
                                     {"自定义1", "一"},
                                     {"自定义2", ""},
                                     {"手机", "13700000000"},
                                     {"始发地", "杭州"},
                                     {"电话", "13700000000 010-1"},
                                     {"备注", ""}})},
        TaobaoRowCase{"StoredSenderLackingKeys", "select 1", "tok&ref",
                      Seller("店A", "C", kSellerAddress, R"(,"stored":{'name':'寄件人','mob':'null'})"),
                      With(kNewRow, {{"姓名", "寄件人"}, {"手机", ""}, {"固话", "0571-1"}, {"单位名称", "公司"}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TaobaoActivation, SendsTheAccessTokenForTheSellerAndTheWholeCodeForTheSubscriptions) {
    StartWith("select 1");
    Reply(Seller("店A"));
    Confirm(0, "tok&ref&more");
    // The count is asserted first because the next line indexes the list.
    ASSERT_EQ(Server().RequestsTo(kAddr).size(), 1u);
    EXPECT_EQ(Server().RequestsTo(kAddr)[0].body, "sess=tok&sbm=" + Form1->DeviceCode);
    ASSERT_EQ(Server().RequestsTo(kSubscriptions).size(), 1u);
    // The code is appended as it is, without encoding its ampersands, whereas the request for the
    // seller carries only the part before the first one.
    EXPECT_EQ(Server().RequestsTo(kSubscriptions)[0].body, "sess=tok&ref&more");
}

// 店A is already the main account, so 店B is the second shop and brings the row 淘系店铺 into being. 店C
// then proves that a third shop doesn't add another.
TEST_F(TaobaoActivation, SecondShopMakesTheRowOfAllTaobaoShopsOnce) {
    StartWith(
        "insert into tuser (用户名,密码,cp,shopid,type,lb,sort,姓名,手机,prov,city,address,单位名称,网址,备注) values "
        "('店A','1',1,'店A','TB','淘宝',1,'张三','13800000000','浙江省','杭州市','文三路1号','甲公司',"
        "'http://a','备注一'); update tuser set sort=null where 用户名='admin'");
    Reply(Seller("店B"));
    EXPECT_TRUE(Confirm(0, "tokB&ref"));
    Reply(Seller("店C"));
    EXPECT_TRUE(Confirm(0, "tokC&ref"));

    EXPECT_EQ(CountOf("淘系店铺"), 1);
    Row all = Stored("淘系店铺");
    // The sender's data is copied from 店A, the main account, and not from 店B, whose authorisation
    // creates the row. The columns 密码 and sess stay empty, so the row carries neither the main
    // mark nor a token.
    for (const auto& [column, value] : Row{{"type", "TB"},
                                           {"lb", "全部"},
                                           {"sort", "-1"},
                                           {"姓名", "张三"},
                                           {"手机", "13800000000"},
                                           {"prov", "浙江省"},
                                           {"city", "杭州市"},
                                           {"address", "文三路1号"},
                                           {"单位名称", "甲公司"},
                                           {"网址", "http://a"},
                                           {"备注", "备注一"},
                                           {"密码", ""},
                                           {"sess", ""}})
        EXPECT_EQ(all[column], value) << column;
    EXPECT_EQ(Stored("admin")["sort"], "0") << "rows without a place get one before the new row";
    // The null set above becomes 0, while 店B gets 2, the number of rows before it: admin and 店A.
    EXPECT_EQ(Stored("店B")["sort"], "2");
    // By now there are admin, 店A, 店B and 淘系店铺, which makes 4.
    EXPECT_EQ(Stored("店C")["sort"], "4") << "the row of all shops counts";
    for (const char* shop : {"店B", "店C"}) {
        EXPECT_EQ(Stored(shop)["密码"], "") << "a further shop is no main account";
        EXPECT_EQ(Stored(shop)["shopid"], "");
    }
    EXPECT_EQ(Stored("店A")["密码"], "1");
}

TEST_F(TaobaoActivation, CollectsTheSubscribedCouriersAndTheChosenOne) {
    StartWith("select 1");
    Reply(Seller("店A"), Subscribed({}));
    // The chosen courier enters the list even with no subscription, but it doesn't count as one:
    // SubscriptionFound stays 0 and the offer is made, here declined with IDNO.
    EXPECT_TRUE(Confirm(0, "tok&ref", Courier("邮政包裹"), {IDNO}));
    EXPECT_EQ(Form6->CourierCodeList, std::vector<std::string>{"POSTB"});
    EXPECT_EQ(Form6->SubscriptionFound, 0);
    EXPECT_EQ(NewMessages(), std::vector<std::string>{"授权成功，此店铺还没有开通电子面单，是否申请开通？"});

    // Codes are compared with the first one only. The second YTO is dropped, the second SF is
    // kept, and the code of the chosen courier 邮政 goes to the end.
    Reply(Seller("店A"), Subscribed({"YTO", "SF", "YTO", "SF"}));
    EXPECT_TRUE(Confirm(0, "tok&ref", Courier("邮政")));
    EXPECT_EQ(Form6->CourierCodeList, (std::vector<std::string>{"YTO", "SF", "SF", "5000000007756"}))
        << "a repeat of the first code is skipped, others are kept";
    EXPECT_EQ(Form6->SubscriptionFound, 1);
    EXPECT_EQ(NewMessages(), std::vector<std::string>{"授权成功！"});

    // The list is built anew for each confirm, so SF and the number from the confirm before are
    // gone.
    Reply(Seller("店A"), Subscribed({"YTO"}));
    EXPECT_TRUE(Confirm(0, "tok&ref", Courier("申通")));
    EXPECT_EQ(Form6->CourierCodeList, (std::vector<std::string>{"YTO", "STO"}));
    // The chosen courier's template leads the tabs, ahead of the subscribed YTO.
    EXPECT_EQ(MainTabs().front(), "申通电子面单一联");
}

// Two kinds of failure are told apart by their messages: a request that fails with status 500, and
// a well-formed reply that carries an error_response in place of the seller.
TEST_F(TaobaoActivation, FailuresOfTheSellerDataStopBeforeAnythingIsWritten) {
    StartWith("select 1");
    Server().Rescript(kAddr, qlktest::FakeReply{.status = 500, .body = "down"});
    EXPECT_FALSE(Confirm(0, "tok&ref"));
    ASSERT_EQ(Dialogs().Messages().size(), 1u);
    EXPECT_EQ(Dialogs().Messages()[0].text, "数据获取失败！请检查网络是否已连接？");
    EXPECT_EQ(Dialogs().Messages()[0].caption, "提示信息");

    Server().Rescript(kAddr, R"({"error_response":{"code":27,"msg":"Invalid session"}})");
    EXPECT_FALSE(Confirm(0, "tok&ref"));
    // Messages accumulate over both confirms, so the newest one is read from the back.
    EXPECT_EQ(Dialogs().MessageTexts().back(), "授权失败，请稍后重试！");

    EXPECT_EQ(Form6->ActivationFailed, 1);
    EXPECT_EQ(Form6->Edit2->Text(), "tok&ref") << "the code stays for another try";
    // The one row left is admin's.
    EXPECT_EQ(StoredValue("select count(*) from tuser"), "1");
    // The couriers are asked for only after the seller's data has arrived, so neither failure gets
    // as far as this request.
    EXPECT_TRUE(Server().RequestsTo(kSubscriptions).empty());
}

// The first Taobao shop without subscriptions is offered the application for e-waybills; a
// second confirm would count the row of all Taobao shops and no longer ask.
TEST_F(TaobaoActivation, UnansweredSubscriptionsOfferTheActivationRow) {
    StartWith("select 1");
    Server().Rescript(kAddr, Seller("店A"));
    // A failed subscription request is treated like an empty list: the authorisation goes on, and
    // the offer appears instead of an error.
    Server().Rescript(kSubscriptions, qlktest::FakeReply{.status = 500, .body = "down"});
    EXPECT_TRUE(Confirm(0, "tok&ref", qlktest::kCouriersHidden, {IDNO}));
    EXPECT_EQ(NewMessages(), std::vector<std::string>{"授权成功，此店铺还没有开通电子面单，是否申请开通？"});
    EXPECT_EQ(Form6->SubscriptionFound, 0);
    EXPECT_TRUE(Form6->CourierCodeList.empty());
    EXPECT_EQ(Stored("店A")["sess"], "tok") << "the shop is authorised all the same";
}

TEST_F(TaobaoActivation, AcceptingTheOfferTurnsTheWindowToTheApplication) {
    StartWith("select 1");
    Server().Rescript(kAddr, Seller("店A"));
    Server().Rescript(kSubscriptions, Subscribed({}));
    // The flag starts as false, so the test also fails if the callback is never run.
    bool offered = false;
    // Answering IDYES makes Confirm return false, as the window turns to the application and
    // doesn't finish. The callback looks at the panels at that stage.
    EXPECT_FALSE(Confirm(0, "tok&ref", qlktest::kCouriersHidden, {IDYES}, {}, [&](TForm6& w) {
        offered = w.RadioGroup3->Visible() && w.RadioGroup4->Visible() && w.Panel14->Visible() && !w.Panel13->Visible();
    }));
    EXPECT_TRUE(offered);
    EXPECT_EQ(NewMessages(), std::vector<std::string>{"授权成功，此店铺还没有开通电子面单，是否申请开通？"});
    EXPECT_EQ(Form1->DBLookupComboboxEh1->KeyValue().ToString(), "店A")
        << "the main window follows the shop all the same";
}

TEST_F(TaobaoActivation, ASellerWithoutContactsIsAskedForTheSender) {
    StartWith("select 1");
    // The name, both phone numbers and the company are left out. The case NoDistrictOrStreet lacks
    // them too but isn't asked, because its shop row already holds a name and a mobile; here the
    // shop is new and has neither.
    Reply(Seller("店A", "C",
                 R"("addr":"文一西路100号","city":"杭州市","country":"余杭区","province":"浙江省","town":"五常街道")"));
    bool arranged = false;
    const bool closed = Confirm(0, "tok&ref", qlktest::kCouriersHidden, {IDOK}, {}, [&](TForm6& w) {
        arranged = w.Label64->Visible() && !w.Panel11->Visible() && w.Edit3->Text() == "文一西路100号" &&
                   w.ComboBox1->Text() == "浙江省" && w.ComboBox3->Text() == "余杭区" && w.Edit10->Text() == "五常街道";
    });
    EXPECT_FALSE(closed);
    EXPECT_TRUE(arranged) << "the sender panel offers the seller's address";
    EXPECT_EQ(NewMessages(), std::vector<std::string>{"请补充确认寄件人信息！"});
    EXPECT_EQ(Form6->Edit2->Text(), "tok&ref") << "the code stays for the second confirm";
    EXPECT_EQ(Stored("店A")["sess"], "tok") << "the shop is saved all the same";
    EXPECT_EQ(Form1->ADOQuerya->FieldByName("用户名")->AsString(), "店A");
}

TEST_F(TaobaoActivation, CompletionBringsTheShopListUpToDate) {
    StartWith("select 1");
    // A row another window wrote while the shop list stood open.
    qlktest::Execute(folder_.OrderDb(),
                     "insert into tuser (用户名, type, lb, sort) values ('shopP', 'PIN_DUO_DUO', '拼多多', 1)");
    // The list must still show one row while the table already holds two. Otherwise the count
    // below would not prove that the confirm refreshed it.
    ASSERT_EQ(Form1->ADOQuerya->RecordCount(), 1);
    Reply(Seller("店A"));
    EXPECT_TRUE(Confirm(0, "tok&ref"));
    // The three rows are admin, shopP and 店A.
    EXPECT_EQ(Form1->ADOQuerya->RecordCount(), 3);
    EXPECT_TRUE(Form1->ADOQuerya->Locate("用户名", Variant("shopP")));
}

// No courier is chosen here, so the subscribed YTO alone decides which templates come to the
// front.
TEST_F(TaobaoActivation, TheMainWindowFollowsTheShop) {
    StartWith("select 1");
    Reply(Seller("店A"), Subscribed({"YTO"}));
    Confirm(0, "tok&ref");

    TForm1& main = *Form1;
    EXPECT_EQ(main.ProviderMode, 1);
    EXPECT_EQ(main.Label65->Caption(), main.Label61->Caption());
    EXPECT_EQ(main.RadioGroup1->ItemIndex(), 2);
    EXPECT_EQ(main.DBLookupComboboxEh1->KeyValue().ToString(), "店A");
    EXPECT_EQ(main.ADOQuerya->FieldByName("用户名")->AsString(), "店A");
    EXPECT_EQ(main.ADOTable1->FieldByName("用户名")->AsString(), "店A");
    // Edit3 takes the plain address and not the joined one, since province, city, district and
    // street have boxes of their own.
    const std::pair<TEdit*, std::string> boxes[] = {
        {main.Edit1, "掌柜"},         {main.Edit2, "公司"},    {main.Edit3, "文一西路100号"}, {main.Edit26, "浙江省"},
        {main.Edit27, "杭州市"},      {main.Edit28, "余杭区"}, {main.Edit29, "五常街道"},     {main.Edit4, "0571-1"},
        {main.Edit10, "13800000001"}, {main.Edit5, "311121"},
    };
    for (const auto& [box, text] : boxes) EXPECT_EQ(box->Text(), text) << box->Name();
    // The subscribed courier's templates lead the tabs, and the tab of the Taobao account is chosen.
    ASSERT_GE(MainTabs().size(), 2u);
    EXPECT_EQ(MainTabs()[0], "圆通电子面单一联");
    EXPECT_EQ(MainTabs()[1], "圆通电子面单");
    EXPECT_EQ(main.TabControl1->TabIndex(), 0);
    // The new order of the tabs is stored as well: yto0 is 圆通电子面单, and its index 1 is its
    // zero-based place among the tabs.
    EXPECT_EQ(StoredValue("select \"index\" from report where id='yto0'"), "1");
    EXPECT_EQ(Form16->ADOQuery1->FieldByName("user")->AsString(), "店A") << "the main user takes the shop's name";
}

}  // namespace
