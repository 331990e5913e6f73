// The restore of the last shop after the login: the shop, its account row, its template tab and
// the waybill provider.
#include <gtest/gtest.h>

#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "core/Unit1.h"
#include "platform/os/IniFiles.h"
#include "shops/Unit2.h"

namespace {

using qlktest::ProgramFolder;
using qlktest::StartedProgram;

// One case pairs what is on disk before the start (shop rows, remembered shop, tabs) with what the
// main window must show after it.
struct LastShopCase {
    const char* name;
    const char* shops;     // statements on order.dba besides the installed admin row
    const char* lastShop;  // [secna] lcomi, nullptr for none
    const char* tabs;      // template tabs, separated by ","
    int tab;               // the tab selected afterwards
    int providerMode;
    // Differs from lastShop when the shop's row names another account: 子店 has shopid 主号, so the
    // account row ends on 主号.
    const char* accountRow;  // 用户名 of the account row afterwards
    bool downloadControls;
};

// Templates of the tabs: a Taobao template, Pinduoduo templates of two couriers, a Cainiao
// template for other shops and a direct-courier template.
const char* const kTemplates =
    "insert into report (name,\"group\",id,\"index\",code,sort,numbo,visible) values "
    "('T淘宝','热敏','t1',0,'YTO',901,'',0),('T拼多多中通','热敏','pdd1',1,'ZTO',902,'PD',0),"
    "('T拼多多韵达','热敏','pdd2',2,'YUNDA',903,'PD',0),('T菜鸟','热敏','c1',3,'STO',904,'OT',0),"
    "('T快递','热敏','k1',4,'SF',905,'KT',0),('T普通','多打','p1',5,'EMS',906,'X',0)";

class LastShop : public ::testing::TestWithParam<LastShopCase> {};

// The database and the settings file are filled before the program is created, because the restore
// under test reads them during Start.
TEST_P(LastShop, RestoresShopTabAndProvider) {
    const LastShopCase c = GetParam();
    ProgramFolder folder;
    qlktest::Execute(folder.OrderDb(), kTemplates);
    qlktest::Execute(folder.OrderDb(), c.shops);
    TIniFile settings(folder.File("daviz.dba").string());
    // With nullptr the key is not written at all, so that case starts with a missing lcomi, not an
    // empty one.
    if (c.lastShop) settings.WriteString("secna", "lcomi", c.lastShop);
    std::vector<std::string> tabs;
    // Cuts one name off the front per round. "T普通,T拼多多韵达" gives "T普通" and leaves "T拼多多韵达"; the
    // next find returns npos, substr takes the whole rest, and the empty rest ends the loop.
    for (std::string rest = c.tabs; !rest.empty();) {
        const auto comma = rest.find(',');
        tabs.push_back(rest.substr(0, comma));
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    for (std::size_t i = 0; i < tabs.size(); ++i) settings.WriteString("sec", "item" + std::to_string(i), tabs[i]);
    // The count has to match the items written above, since the settings read as many items as it
    // says and take missing ones as empty.
    settings.WriteInteger("sec", "count", static_cast<int>(tabs.size()));

    StartedProgram program(folder);
    program.Start();
    EXPECT_EQ(Form1->TabControl1->TabIndex(), c.tab);
    EXPECT_EQ(Form1->ProviderMode, c.providerMode);
    EXPECT_EQ(Form1->ADOTable1->FieldByName("用户名")->AsString(), c.accountRow);
    // The shop text itself is not compared with a literal; the other two boxes only have to agree
    // with this one.
    const std::string shown = Form1->DBLookupComboboxEh1->Text();
    EXPECT_EQ(Form1->DBLookupComboBox1->Text(), shown) << "every shop box shows the restored shop";
    EXPECT_EQ(Form1->DBLookupComboBox2->Text(), shown);
    for (TControl* control :
         std::initializer_list<TControl*>{Form1->Label6, Form1->ComboBox5, Form1->SpeedButton10, Form1->SpeedButton70})
        EXPECT_EQ(control->Visible(), c.downloadControls) << control->Name();
}

// Two cases differ only in their tabs. The account's 快递 is YUNDA: with a ZTO and a YUNDA Pinduoduo
// template the tab stays at 0, so a template of the right platform is enough; with "T普通,T拼多多韵达"
// the first tab does not fit a Pinduoduo shop and the selection moves to 1. Case names become part
// of the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LastShop,
    ::testing::Values(
        LastShopCase{"NoLastShopIsTheLocalShop",
                     "insert into tuser (用户名,密码,type,lb,sort,ver,sess) values ('淘宝店','1','TB','淘宝',1,1,'t')",
                     nullptr, "T普通", 0, 1, "淘宝店", false},
        LastShopCase{
            "AnyPinduoduoTemplateFitsAPinduoduoShop",
            "insert into tuser (用户名,密码,type,lb,sort,ver,sess,快递) values ('拼店','1','PIN_DUO_DUO','拼多多',1,2,'t','YUNDA')",
            "拼店", "T拼多多中通,T拼多多韵达", 0, 4, "拼店", true},
        LastShopCase{
            "PinduoduoTemplateOfTheAccountsCourier",
            "insert into tuser (用户名,密码,type,lb,sort,ver,sess,快递) values ('拼店','1','PIN_DUO_DUO','拼多多',1,2,'t','YUNDA')",
            "拼店", "T普通,T拼多多韵达", 1, 4, "拼店", true},
        LastShopCase{
            "TaobaoTemplateOnTheThirdTab",
            "insert into tuser (用户名,密码,type,lb,sort,ver,sess,快递) values ('淘宝店','1','TB','淘宝',1,1,'t','JD')",
            "淘宝店", "T菜鸟,T拼多多中通,T淘宝", 2, 1, "淘宝店", true},
        LastShopCase{"ShopReadsTheAccountRowItNames",
                     "insert into tuser (用户名,密码,type,lb,sort,ver,sess) values ('主号','1','TB','淘宝',1,1,'t'),"
                     "('子店','0','TB','淘宝',2,1,'t');update tuser set shopid='主号' where 用户名='子店'",
                     "子店", "T淘宝", 0, 1, "主号", true},
        LastShopCase{"OfflineShopWithADirectCourierTemplate",
                     "update tuser set 密码='1',type='OTHERS',lb='线下',ver=1,sesst='code' where 用户名='admin'",
                     "admin", "T普通,T快递", 1, 3, "admin", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
