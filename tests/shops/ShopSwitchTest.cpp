// Switching the current shop in the settings page's and the order page's selectors: sender
// boxes, tokens, waybill account, template tab, provider and goods list follow the shop.
#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "platform/net/Deploy.h"

namespace {

using shopstest::kPairA;
using shopstest::ShopFixture;

// Checks what the main window takes over when a shop is chosen in one of its shop selectors. The
// choice moves the shop list and the account table, and from these rows come the sender boxes,
// session token, template tab, provider mode and goods list that the tests read back. The settings
// page does more than the order page: it loads the key pair and goods and converts older address
// columns. Tests set a value that differs from the expected one before switching, so that a step
// left out shows up.
class ShopSwitchTest : public ShopFixture {};

struct SwitchCase {
    const char* name;
    const char* shop;
    std::vector<std::string> tabs;
    // The 用户名 that ADOTable1 must stand on after the switch; it differs from the shop when the
    // shop prints through another row's account.
    const char* account;
    int tab;  // -1: the tab left as it was
    int providerMode;
    const char* sender;  // Edit1 afterwards
    // The fixture's goods with type 1 are not counted: 淘宝店 has three rows in jxc_citem and expects
    // 2.
    int goods;
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class SettingsPageSwitch : public ShopFixture, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SettingsPageSwitch, ShopBringsItsSenderAccountTabProviderAndGoods) {
    const SwitchCase& c = GetParam();
    Start(c.tabs);
    Form1->TabControl1->SetTabIndex(0);
    // A value no switch would produce, so finding pair A afterwards proves that the settings page
    // wrote it.
    Form1->Link.PddClientId = "earlier";
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, c.shop);

    EXPECT_EQ(Account(), c.account);
    EXPECT_EQ(Form1->TabControl1->TabIndex(), c.tab < 0 ? 0 : c.tab);
    EXPECT_EQ(Form1->ProviderMode, c.providerMode);
    EXPECT_EQ(Form1->Edit1->Text(), c.sender);
    EXPECT_EQ(Form1->MemTableEh2->RecordCount(), c.goods);
    // A shop with a null sess must end with an empty token, not with that of the shop shown
    // before.
    EXPECT_EQ(Form1->ShopSess, Stored(c.shop, "sess") == "<null>" ? "" : Stored(c.shop, "sess"));
    EXPECT_EQ(Form1->Link.PddAccessToken, Form1->ShopSess);
    EXPECT_EQ(Form1->Link.PddClientId, kPairA) << "the settings page loads pair A for every shop";
    EXPECT_EQ(Form1->Link.PddGatewayUrl, "http://" + Deploy().GatewayHost("pdd") + "/api/router");
    for (TDBLookupComboBox* selector : {Form1->DBLookupComboBox1, Form1->DBLookupComboBox2, Form1->DBLookupComboboxEh1})
        EXPECT_EQ(selector->KeyValue().ToString(), c.shop) << selector->Name();
}

// In the first case 淘宝店 has courier YTO. T普通 is EMS outside the thermal group and T菜鸟 is STO, so
// the switch goes on to T淘宝 at index 2. 线下号 has no courier: it takes T快递, but with a Pinduoduo tab
// as the only alternative the tab stays at 0 while the provider mode still becomes 4.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsPageSwitch,
    ::testing::Values(
        SwitchCase{
            "TaobaoAccountTakesTheTabOfItsCourier", "淘宝店", {"T普通", "T菜鸟", "T淘宝"}, "淘宝店", 2, 1, "张三", 2},
        SwitchCase{"ShopUsesTheAccountItsShopidNames", "子店", {"T淘宝"}, "淘宝店", 0, 1, "李四", 1},
        SwitchCase{
            "ShopWithoutShopidUsesTheMainAccountOfItsKind", "散店", {"T快递", "T淘宝"}, "淘宝店", 1, 1, "王五", 0},
        SwitchCase{"PinduoduoShopTakesAPinduoduoTab", "拼店", {"T淘宝", "T拼多多中通"}, "拼店", 1, 4, "赵六", 1},
        SwitchCase{"OfflineAccountTakesTheCourierTab", "线下号", {"T淘宝", "T快递"}, "线下号", 1, 3, "钱七", 0},
        SwitchCase{
            "OfflineAccountFindsNoPinduoduoTabHere", "线下号", {"T淘宝", "T拼多多中通"}, "线下号", -1, 4, "钱七", 0},
        SwitchCase{"LocalShopUsesTheFirstMainAccount", "admin", {"T菜鸟", "T淘宝"}, "淘宝店", 1, 1, "", 0},
        SwitchCase{"AllTaobaoShopsListTheGoodsOfEveryTaobaoShop", "淘系店铺", {"T淘宝"}, "淘宝店", 0, 1, "全店", 3},
        SwitchCase{"TabNamingNoTemplateNeverFits", "淘宝店", {"没有这个模板", "T淘宝"}, "淘宝店", 1, 1, "张三", 2}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

TEST_F(ShopSwitchTest, SenderBoxesShowEveryColumnOfTheShop) {
    Start({"T淘宝"});
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox2, "淘宝店");
    const std::pair<TEdit*, const char*> boxes[] = {
        {Form1->Edit1, "张三"},      {Form1->Edit26, "浙江省"},
        {Form1->Edit27, "杭州市"},   {Form1->Edit28, "西湖区"},
        {Form1->Edit29, "文新街道"}, {Form1->Edit3, "文三路1号"},
        {Form1->Edit4, "0571-1234"}, {Form1->Edit10, "13800000000"},
        {Form1->Edit5, "310000"},    {Form1->Edit7, "http://shop.example/a"},
        {Form1->Edit12, "备注一"},
    };
    for (const auto& [box, text] : boxes) EXPECT_EQ(box->Text(), text) << box->Name();
}

TEST_F(ShopSwitchTest, HiddenMainWindowFollowsTheCainiaoCodeOfAnOfflineAccount) {
    // The window stays hidden because the provider mode follows different rules before and after
    // it is shown. The same shop with the same tab gives 2 with its sesst, 4 without it, and 3
    // once the window is visible.
    Start({"T快递"}, false);
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "线下号");
    EXPECT_EQ(Form1->ProviderMode, 2) << "a Cainiao code gives the link gateway whatever the template";
    // Change also reopens the shop list and the account table; without that the next switch would
    // still read the old sesst.
    Change("update tuser set sesst=null where 用户名='线下号'");
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "线下号");
    EXPECT_EQ(Form1->ProviderMode, 4);

    Form1->Show();
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "线下号");
    EXPECT_EQ(Form1->ProviderMode, 3) << "once shown, the direct-courier template decides";
}

TEST_F(ShopSwitchTest, OrderPageSwitchLeavesPairAndGoodsAndShowsTheDownloadControls) {
    Start({"T淘宝", "T拼多多中通"});
    // The settings page fills the goods list with the two goods of 淘宝店 first, so that an order
    // page switch that reloaded it would be noticed: 线下号 has none.
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "淘宝店");
    ASSERT_EQ(Form1->MemTableEh2->RecordCount(), 2);
    // Set after the settings page switch, which would have replaced it with pair A.
    Form1->Link.PddClientId = "earlier";
    Form1->Label6->Hide();
    Form1->SpeedButton10->Hide();
    // Emptied so that the last value read below can only have been put there by the switch.
    Form1->List.StatusFilter = SqlFragment();

    qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, "线下号");
    EXPECT_EQ(Form1->Link.PddClientId, "earlier");
    EXPECT_EQ(Form1->MemTableEh2->RecordCount(), 2) << "the goods list stays the settings page's";
    EXPECT_TRUE(Form1->Label6->Visible());
    EXPECT_TRUE(Form1->SpeedButton10->Visible());
    EXPECT_EQ(Form1->List.StatusFilter.Values().back().ToString(), "线下号") << "the order list follows the shop";
    // The settings page keeps tab 0 for the same shop and the same two tabs; the selectors differ
    // here on purpose of the rule, so a shared routine must know which page called it.
    EXPECT_EQ(Form1->TabControl1->TabIndex(), 1) << "an offline account fits a Pinduoduo tab here";
    EXPECT_EQ(Form1->ProviderMode, 4);
    EXPECT_EQ(Form1->Edit1->Text(), "钱七");
    EXPECT_EQ(Form1->DBLookupComboBox1->KeyValue().ToString(), "线下号");

    // Index 2 is neither the start nor the expected value, so the 0 below shows that choosing
    // admin resets the status.
    Form1->ComboBox5->SetItemIndex(2);
    qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, "admin");
    EXPECT_EQ(Form1->ComboBox5->ItemIndex(), 0) << "the local shop lists waiting orders";
    // The local shop without a service of its own shows no status or download, as when the start
    // or 线下订单 brings it.
    for (TControl* control :
         std::initializer_list<TControl*>{Form1->Label6, Form1->ComboBox5, Form1->SpeedButton10, Form1->SpeedButton70})
        EXPECT_FALSE(control->Visible()) << control->Name();
    qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, "线下号");
    EXPECT_TRUE(Form1->ComboBox5->Visible());
    EXPECT_TRUE(Form1->SpeedButton70->Visible());
}

TEST_F(ShopSwitchTest, DownloadButtonRefreshesAShopDownloadedInThisRun) {
    Start({"T淘宝"});
    Change("update tuser set down=1 where 用户名='淘宝店'");
    // Refresh needs three things at once: down=1 on the shop, status index 0 and no full download
    // asked for. The second and third case each break one of the last two, and 子店 below has no
    // down mark.
    struct {
        int status;
        int fullRequested;
        const char* caption;
    } cases[] = {{0, 0, "刷新"}, {1, 0, "下载"}, {0, 1, "下载"}};
    for (const auto& c : cases) {
        Form1->ComboBox5->SetItemIndex(c.status);
        Form1->Download.FullDownloadStart = c.fullRequested;
        qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "淘宝店");
        EXPECT_EQ(Form1->SpeedButton10->Caption(), c.caption) << c.status << c.fullRequested;
        EXPECT_EQ(Form1->Download.FullDownload, std::string(c.caption) == "下载" ? 1 : 0);
    }
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "子店");
    EXPECT_EQ(Form1->SpeedButton10->Caption(), "下载");
}

TEST_F(ShopSwitchTest, NewShopTakesOverTheSenderShownBefore) {
    Start({"T淘宝"});
    // 新店 has no contact at all and takes over the whole sender. 半店 has only a name, which is
    // enough to keep its phone columns empty, while its missing address is still filled.
    Change(
        "insert into tuser (用户名,密码,type,lb,sort,姓名) values ('新店','0','TB','淘宝',4,null),"
        "('半店','0','TB','淘宝',5,'只有名字')");
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "淘宝店");
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "新店");
    EXPECT_EQ(Stored("新店", "姓名"), "张三");
    EXPECT_EQ(Stored("新店", "手机"), "13800000000");
    EXPECT_EQ(Stored("新店", "固话"), "0571-1234");
    EXPECT_EQ(Stored("新店", "address"), "文三路1号");
    EXPECT_EQ(Stored("新店", "地址"), "浙江省杭州市西湖区文新街道文三路1号");
    EXPECT_EQ(Stored("新店", "town"), "文新街道");
    EXPECT_EQ(Form1->Edit1->Text(), "张三");

    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "半店");
    EXPECT_EQ(Stored("半店", "手机"), "<null>") << "a shop with any contact keeps its own";
    EXPECT_EQ(Stored("半店", "address"), "文三路1号") << "but an empty address is taken over";
}

struct OldLayoutCase {
    const char* name;
    // The three address texts are stored as they are; address is the street part expected after
    // conversion, without province, city, district and town.
    const char* whole;   // 地址
    const char* detail;  // 详址
    const char* town;    // 街道
    const char* address;
};

void PrintTo(const OldLayoutCase& c, std::ostream* out) { *out << c.name; }

class OldLayout : public ShopFixture, public ::testing::WithParamInterface<OldLayoutCase> {};

TEST_P(OldLayout, SettingsPageConvertsTheOlderAddressColumns) {
    const OldLayoutCase& c = GetParam();
    Start({"T淘宝"});
    // Query is used for an insert because it binds the case's texts as parameters.
    qlktest::Query(folder_.OrderDb(),
                   "insert into tuser (用户名,密码,type,lb,sort,省,城市,区县,街道,详址,地址) values "
                   "('老店','0','TB','淘宝',6,'浙江省','宁波市','海曙区',?1,?2,?3)",
                   {c.town, c.detail, c.whole});
    // Called for its rereading: the row was added behind the program's back, and both datasets
    // must be reopened before 老店 can be chosen.
    Change("");
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "admin");  // empty boxes: nothing to take over
    qlktest::ChooseInLookup(*Form1->DBLookupComboboxEh1, "老店");
    EXPECT_EQ(Stored("老店", "prov"), "<null>") << "the order page does not convert";
    EXPECT_EQ(Stored("老店", "地址"), c.whole) << "empty boxes have no address to take over";

    // Goes back to the shop with empty boxes, so that the converted address can only come from the
    // older columns of 老店.
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "admin");
    qlktest::ChooseInLookup(*Form1->DBLookupComboBox1, "老店");
    EXPECT_EQ(Stored("老店", "prov"), "浙江省");
    EXPECT_EQ(Stored("老店", "city"), "宁波市");
    EXPECT_EQ(Stored("老店", "address"), c.address);
    // The whole address is rebuilt from its parts. For the third case this gives
    // 浙江省宁波市海曙区鼓楼街道中山西路8号, where the stored text had been the street alone.
    EXPECT_EQ(Stored("老店", "地址"), std::string("浙江省宁波市海曙区") + c.town + c.address);
    EXPECT_EQ(Form1->Edit3->Text(), c.address);
    EXPECT_EQ(Form1->Edit27->Text(), "宁波市");
}

// In the first case 浙江省, 宁波市 and 海曙区 are taken off the front of 地址 and 中山西路8号 remains. It wins
// over the detail 中山西路, which lacks the house number; the second case gets the same result from a
// 地址 without the region names.
INSTANTIATE_TEST_SUITE_P(
    Cases, OldLayout,
    ::testing::Values(OldLayoutCase{"PartsRemovedFromTheWholeAddress", "浙江省宁波市海曙区中山西路8号", "中山西路", "",
                                    "中山西路8号"},
                      OldLayoutCase{"WholeWithoutTheCityStaysWhole", "中山西路8号", "中山西路", "", "中山西路8号"},
                      OldLayoutCase{"WholeEqualToTheDetail", "中山西路8号", "中山西路8号", "鼓楼街道", "中山西路8号"}),
    [](const ::testing::TestParamInfo<OldLayoutCase>& info) { return info.param.name; });

}  // namespace
