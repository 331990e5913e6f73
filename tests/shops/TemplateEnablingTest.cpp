// After an activation the couriers' templates move to the front of the common tabs, every
// template's position follows, and the thermal templates take the interface's marker.
#include "TemplateFixture.h"
#include "shops/TemplateEnabling.h"

namespace {

using shopstest::TabsOf;
using Tabs = std::vector<std::string>;

class Enabling : public shopstest::TemplateWindow {
protected:
    // Starts with the common tabs `tabs` after `sql` on order.dba, on the template `current`.
    void StartOn(const Tabs& tabs, const std::string& sql = "select 1", const std::string& current = "EMS多打") {
        qlktest::Execute(folder_.OrderDb(), sql);
        Start(tabs);
        ASSERT_TRUE(Form2->MemTableEh1->Locate("name", Variant(current))) << current;
    }
    std::string Index(const std::string& id) const { return Stored("select \"index\" from report where id=?1", {id}); }
    std::string Marker(const std::string& id) const {
        return Stored("select ifnull(numbo,'') from report where id=?1", {id});
    }
    static Tabs WindowTabs() { return TabsOf(*Form2->TabControl1); }
    static Tabs MainTabs() { return TabsOf(*Form1->TabControl1); }
};

struct CourierCase {
    const char* name;
    Tabs tabs;
    const char* sql;
    const char* courier;
    // Expected.
    Tabs after;
    bool copiedToMainWindow;
    const char* current;
    std::vector<std::pair<const char*, const char*>> indexes;  // id, stored index
};

void PrintTo(const CourierCase& c, std::ostream* out) { *out << c.name; }

class ByCourier : public Enabling, public ::testing::WithParamInterface<CourierCase> {};

TEST_P(ByCourier, PromotesTheCouriersPinduoduoTemplates) {
    const CourierCase c = GetParam();
    StartOn(c.tabs, c.sql);
    // The main window's strip shows something else, so a copy is seen.
    Form1->TabControl1->Tabs()->Clear();
    qlk::shops::EnableTemplatesByCourier(c.courier);
    EXPECT_EQ(WindowTabs(), c.after);
    EXPECT_EQ(MainTabs(), c.copiedToMainWindow ? c.after : Tabs{});
    EXPECT_EQ(Current(), c.current);
    for (const auto& [id, index] : c.indexes) EXPECT_EQ(Index(id), index) << id;
}

// A position no tab explains, which a renumbering puts right.
const char* const kStrayIndex = "update report set \"index\"=7 where id='zto0'";

INSTANTIATE_TEST_SUITE_P(
    Table, ByCourier,
    ::testing::Values(CourierCase{"WithCompanion",
                                  {"EMS电子面单", "顺丰电子面单"},
                                  kStrayIndex,
                                  "中通",
                                  {"拼多多中通电子面单一联", "拼多多中通电子面单", "EMS电子面单", "顺丰电子面单"},
                                  true,
                                  "拼多多中通电子面单",
                                  {{"pddzto-1", "0"}, {"pddzto0", "1"}, {"ems0", "2"}, {"sf0", "3"}, {"zto0", "-1"}}},
                      CourierCase{"AlreadyFirst",
                                  {"拼多多顺丰电子面单", "顺丰电子面单"},
                                  kStrayIndex,
                                  "顺丰",
                                  {"拼多多顺丰电子面单", "顺丰电子面单"},
                                  true,
                                  "拼多多顺丰电子面单",
                                  {{"pddsf0", "0"}, {"sf0", "1"}, {"zto0", "-1"}}},
                      CourierCase{"OnlyTab",
                                  {"拼多多顺丰电子面单"},
                                  kStrayIndex,
                                  "顺丰",
                                  {"拼多多顺丰电子面单"},
                                  false,
                                  "拼多多顺丰电子面单",
                                  {{"pddsf0", "0"}, {"zto0", "7"}}},
                      CourierCase{"MissingCompanion",
                                  {"EMS电子面单"},
                                  "delete from report where id='pddzto-1'",
                                  "中通",
                                  {"拼多多中通电子面单", "EMS电子面单"},
                                  true,
                                  "拼多多中通电子面单",
                                  {{"pddzto0", "0"}, {"ems0", "1"}}},
                      CourierCase{"NoPinduoduoTemplate",
                                  {"EMS电子面单"},
                                  kStrayIndex,
                                  "其它",
                                  {"EMS电子面单"},
                                  false,
                                  "EMS多打",
                                  {{"zto0", "7"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Enabling, CodeListMarksAndPromotesEachCouriersTemplates) {
    StartOn({"EMS电子面单"});
    qlk::shops::EnableTemplatesByCodeList({"YTO", "YTO"}, "OT");
    EXPECT_EQ(WindowTabs(), (Tabs{"圆通电子面单一联", "圆通电子面单", "EMS电子面单"})) << "a repeat changes nothing";
    EXPECT_EQ(MainTabs(), WindowTabs());
    EXPECT_EQ(Current(), "EMS多打") << "the window returns to the template it stood on";
    for (const auto& [id, index] : {std::pair{"ytocn-1", "0"}, {"yto0", "1"}, {"ems0", "2"}, {"ytomd", "-1"}})
        EXPECT_EQ(Index(id), index) << id;
    for (const auto& [id, marker] : {std::pair{"yto0", "OT"}, {"ytocn-1", "OT"}, {"pddyto0", "PD"}, {"ytomd", ""}})
        EXPECT_EQ(Marker(id), marker) << id;
    EXPECT_EQ(Form2->MemTableEh1->Lookup("id", {Variant("yto0")}, "numbo").ToString(), "OT")
        << "the window's copy shows the new marker";

    qlk::shops::EnableTemplatesByCodeList({"YTO"}, "");
    EXPECT_EQ(Marker("yto0"), "") << "a Taobao authorisation takes the templates back";
}

TEST_F(Enabling, PostCodesAreSetByCourierName) {
    StartOn({"EMS电子面单"}, "update report set code='X',numbo='OT' where id in ('yz0','yzcn-1','postb0')");
    qlk::shops::EnableTemplatesByCodeList({"5000000007756", "POSTB"}, "");
    for (const char* id : {"yz0", "yzcn-1"}) {
        EXPECT_EQ(Stored("select code from report where id=?1", {id}), "5000000007756") << id;
        EXPECT_EQ(Marker(id), "") << id;
    }
    EXPECT_EQ(Stored("select code from report where id='postb0'"), "POSTB");
    EXPECT_EQ(Stored("select code from report where id='pddyz0'"), "YZXB") << "Pinduoduo templates keep theirs";
    EXPECT_EQ(WindowTabs(), (Tabs{"邮政包裹电子面单一联", "邮政包裹电子面单", "邮政电子面单", "EMS电子面单"}))
        << "邮政 has no companion among the couriers that promote one";
}

TEST_F(Enabling, CodesWithoutTemplatesMoveNothing) {
    const char* const blank =
        "insert into report (name,\"group\",id,\"index\",code,sort,gname,numbo,visible) values "
        "('无码模板','热敏','wm0',-1,'',5,'无码',null,0)";
    StartOn({"EMS电子面单", "顺丰电子面单"}, blank);
    Form1->TabControl1->Tabs()->Clear();
    qlk::shops::EnableTemplatesByCodeList({"", "NOPE"}, "OT");
    EXPECT_EQ(WindowTabs(), (Tabs{"EMS电子面单", "顺丰电子面单"}));
    EXPECT_EQ(MainTabs(), WindowTabs()) << "the main window gets the tabs all the same";
    EXPECT_EQ(Marker("wm0"), "") << "an empty code marks nothing";
    EXPECT_EQ(Index("wm0"), "-1");
    EXPECT_EQ(Current(), "EMS多打");

    qlk::shops::EnableTemplatesByCodeList({}, "OT");
    EXPECT_EQ(MainTabs(), WindowTabs());
}

TEST_F(Enabling, MissingCompanionLeavesTheOtherTemplatesWhereTheyAre) {
    StartOn({"EMS电子面单", "顺丰电子面单"}, "delete from report where id='ytocn-1'", "顺丰电子面单");
    qlk::shops::EnableTemplatesByCodeList({"YTO"}, "OT");
    EXPECT_EQ(WindowTabs(), (Tabs{"圆通电子面单", "EMS电子面单", "顺丰电子面单"}));
    EXPECT_EQ(Current(), "顺丰电子面单");
}

}  // namespace
