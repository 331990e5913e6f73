// The statements of the shop windows without a window: shop counts and marks, the templates of a
// courier and the region look-ups, on an installed order file.
#include <gtest/gtest.h>

#include "platform/data/ADO.h"
#include "shops/domain/ShopTable.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlktest::Query;
using qlktest::Rows;

// Runs the shop statements directly on a database connection, with no form involved. A test gets
// its own program folder with an installed order file, changes rows through the probe helpers,
// calls a function of qlk::shops on orders_ and reads the result back through the probe. Both
// sides work on the same file, so what one writes the other sees. Expected template ids and codes
// come from the installed report table, not from rows added here.
class ShopTableTest : public ::testing::Test {
protected:
    ShopTableTest() {
        orders_.SetConnectionString(folder_.OrderDb().string());
        orders_.Open();
    }
    // The text goes into the statement as it is, so it must be one or more bracketed rows in the
    // column order given here: name, type, shopid, cp, 密码, sort.
    void AddShops(const std::string& values) {
        qlktest::Execute(folder_.OrderDb(),
                         "insert into tuser (用户名, type, shopid, cp, 密码, sort) values " + values);
    }

    // Declared before the connection so that it is built first and destroyed last; the constructor
    // needs its path, and the connection closes while the folder still exists.
    qlktest::ProgramFolder folder_;
    TADOConnection orders_;
};

TEST_F(ShopTableTest, ShopsAreCountedByTypeAndNameAndOnlineShopsAreSeen) {
    EXPECT_FALSE(qlk::shops::AnyOnlineShop(orders_)) << "the installed admin row is no online shop";
    // t2 has cp 0 and 密码 0 and still counts, so the count of 2 for TB goes by type and not by
    // account.
    AddShops("('c1', 'OTHERS', 'c1', 1, '1', 1), ('t1', 'TB', 't1', 1, '1', 2), ('t2', 'TB', 't2', 0, '0', 3)");
    EXPECT_EQ(qlk::shops::ShopsOfType(orders_, "TB"), 2);
    EXPECT_EQ(qlk::shops::ShopsOfType(orders_, "PIN_DUO_DUO"), 0);
    EXPECT_EQ(qlk::shops::ShopsNamed(orders_, "淘系店铺"), 0);
    EXPECT_EQ(qlk::shops::ShopsNamed(orders_, "t2"), 1);
}

TEST_F(ShopTableTest, OnlineShopIsATaobaoOrPinduoduoShop) {
    struct Case {
        const char* type;
        bool online;
    };
    for (const Case& c : {Case{"TB", true}, Case{"PIN_DUO_DUO", true}, Case{"OTHERS", false}, Case{"TM", false}}) {
        // Takes away the row of the round before. A TB shop left over would make the later OTHERS
        // and TM rounds report an online shop.
        qlktest::Execute(folder_.OrderDb(), "delete from tuser where 用户名='s'");
        AddShops(std::string("('s', '") + c.type + "', 's', 1, '1', 1)");
        EXPECT_EQ(qlk::shops::AnyOnlineShop(orders_), c.online) << c.type;
    }
}

TEST_F(ShopTableTest, RowsWithoutAccountLoseTheirMarksAndUnsortedRowsGoFirst) {
    qlktest::Execute(folder_.OrderDb(), "delete from tuser");
    // One row for each outcome: a has an account and a sort and stays as it is, b has a null
    // shopid and loses both marks, c has an empty shopid and keeps them. The null sorts of b and c
    // become 0.
    AddShops("('a', 'TB', 'a', 1, '1', 5), ('b', 'TB', null, 1, '1', null), ('c', 'OTHERS', '', 1, '1', null)");
    qlk::shops::UnmarkRowsWithoutAccount(orders_);
    qlk::shops::PlaceUnsortedShopsFirst(orders_);
    EXPECT_EQ(Query(folder_.OrderDb(), "select 用户名, cp, 密码, sort from tuser order by 用户名"),
              (Rows{{"a", "1", "1", "5"}, {"b", "0", "0", "0"}, {"c", "1", "1", "0"}}))
        << "an empty account is one cleared in the window, not a row without one";
}

TEST_F(ShopTableTest, CourierTemplatesAreFoundAndMarkedForTheirInterface) {
    // The Pinduoduo template is looked up by the courier's name, the other thermal one by its
    // code. For the same courier they give different rows, and an unknown name gives an empty
    // string.
    EXPECT_EQ(qlk::shops::DefaultPddTemplateId(orders_, "中通"), "pddzto0");
    EXPECT_EQ(qlk::shops::DefaultThermalTemplateId(orders_, "ZTO"), "zto0");
    EXPECT_EQ(qlk::shops::TemplateCourierCode(orders_, "中通"), "ZTO");
    EXPECT_EQ(qlk::shops::DefaultPddTemplateId(orders_, "没有的快递"), "");
    EXPECT_EQ(qlk::shops::TemplateCourierCode(orders_, "没有的快递"), "");

    qlk::shops::MarkCourierTemplates(orders_, "ZTO", "OT");
    EXPECT_EQ(Query(folder_.OrderDb(),
                    "select id, ifnull(numbo, '') from report where code='ZTO' and "
                    "\"group\"='热敏' order by sort"),
              (Rows{{"zto0", "OT"}, {"ztocn-1", "OT"}, {"pddzto0", "PD"}, {"pddzto-1", "PD"}}))
        << "Pinduoduo templates keep their marker";
    EXPECT_EQ(qlk::shops::DefaultThermalTemplateId(orders_, "ZTO"), "zto0") << "a Cainiao template is still found";

    // The post couriers are found by name and take the code the platform gave.
    qlk::shops::MarkCourierTemplates(orders_, "POSTB", "");
    qlk::shops::MarkCourierTemplates(orders_, "5000000007756", "OT");
    EXPECT_EQ(Query(folder_.OrderDb(),
                    "select gname, code, ifnull(numbo, '') from report where id in ('yz0', "
                    "'yzcn-1') order by sort"),
              (Rows{{"邮政", "5000000007756", "OT"}, {"邮政", "5000000007756", "OT"}}));
    // 邮政包裹 still has POSTB after the second call, which shows that the numeric code went to 邮政
    // alone.
    EXPECT_EQ(Query(folder_.OrderDb(),
                    "select distinct code from report where gname='邮政包裹' and "
                    "\"group\"='热敏' and ifnull(numbo, '')=''"),
              (Rows{{"POSTB"}}));
}

TEST_F(ShopTableTest, RegionLookupsKeepTableOrderAndMatchTwoCharacters) {
    // The second row has an empty district. It must not appear among the names, so three rows give
    // two names.
    qlktest::Execute(folder_.OrderDb(),
                     "insert into code (省份, 城市, 地区, 邮编) values "
                     "('测试省', '甲乙市', '丙丁区', '100001'), ('测试省', '甲乙市', '', '100002'), "
                     "('测试省', '甲乙市', '戊己区', '100003')");
    EXPECT_EQ(qlk::shops::RegionNames(orders_, SqlFragment("select 地区 from code where 城市=?", {"甲乙市"})),
              (std::vector<std::string>{"丙丁区", "戊己区"}));

    const std::string district = "戊己新区";
    EXPECT_EQ(qlk::shops::RegionPostcode(orders_, "测试省", "甲乙新市", &district), "100003")
        << "only the first two characters of city and district count";
    EXPECT_EQ(qlk::shops::RegionPostcode(orders_, "测试省", "甲乙", nullptr), "100001") << "the first in table order";
    // No match is reported as nullopt, which callers can tell from an empty postcode.
    EXPECT_EQ(qlk::shops::RegionPostcode(orders_, "测试省", "庚辛市", nullptr), std::nullopt);
}

}  // namespace

namespace {

TEST_F(ShopTableTest, CustomAreasReplaceEveryTemplatesAreaByItsDid) {
    // Every template starts with an old area and no did, so an old area that survives the call
    // would show up in the result. This has to run before the two updates below, whose did it
    // would erase.
    qlktest::Execute(folder_.OrderDb(), "update report set cmid='old', did=null");
    qlktest::Execute(folder_.OrderDb(), "update report set did='d1' where id='zto0'");
    qlktest::Execute(folder_.OrderDb(), "update report set did='d2' where id='ztocn-1'");
    // d9 belongs to no template here; the entry must be passed over without adding a row or an
    // area.
    qlk::shops::StoreCustomAreas(orders_, {{"d1", "c1"}, {"d2", "c2"}, {"d9", "c9"}});
    EXPECT_EQ(Query(folder_.OrderDb(), "select id, cmid from report where cmid<>'' order by id"),
              (Rows{{"zto0", "c1"}, {"ztocn-1", "c2"}}))
        << "a template without an area of the server's has none";
}

}  // namespace
