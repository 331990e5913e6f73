// The value boxes' lists of the order page's search and the history page, without the program:
// per field, from the shop list, the template tabs and the saved region lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/domain/ValueLists.h"
#include "platform/data/ADO.h"
#include "platform/text/Classes.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using Names = std::vector<std::string>;

// Runs one parameterised check over a table of cases, each naming a bar, a field and the exact
// list expected for it. The fixture prepares a database with a shop in it, an open query over the
// shops and three string lists. The test hands these over as ValueSources and asks SearchValues or
// HistoryValues, as the case's Bar says. Results are compared as whole vectors, so order and
// duplicates count.
enum class Bar { Search, History };

struct ListCase {
    const char* name;
    Bar bar;
    const char* field;
    Names values;
};

class ValueLists : public ::testing::TestWithParam<ListCase> {
protected:
    ValueLists() {
        // The shop goes in before shops_ opens, so that its select finds 店A.
        qlktest::Execute(folder_.OrderDb(),
                         "insert into tuser (用户名, 密码, type, lb, sort) values ('店A', '0', 'TB', '淘宝', 1)");
        orders_.SetConnectionString(folder_.OrderDb().string());
        orders_.Open();
        shops_.SetConnection(&orders_);
        shops_.SetSQL("select 用户名 from tuser order by sort");
        shops_.Open();
    }

    // Members are destroyed in reverse order: the query goes before the connection it points to,
    // and both before the folder with the database.
    qlktest::ProgramFolder folder_;
    TADOConnection orders_;
    TADOQuery shops_;
    // No case expects this tab name back: with a null third source the courier field offers just
    // 全部.
    TStringList tabs_{Names{"中通电子面单"}};
    // One entry, not two: the full-width comma belongs to the name, and the province cases expect
    // it back whole.
    TStringList provinceLists_{Names{"包含-北京，上海"}};
    // The area cases expect this order kept. Search adds 自定义 after the saved names, history does
    // not.
    TStringList areaLists_{Names{"不含-新疆", "包含-江浙沪"}};
};

TEST_P(ValueLists, EachFieldOffersItsValues) {
    const ListCase& c = GetParam();
    const qlk::orders::ValueSources sources{shops_, tabs_, nullptr, provinceLists_, areaLists_};
    EXPECT_EQ(c.bar == Bar::Search ? qlk::orders::SearchValues(c.field, sources)
                                   : qlk::orders::HistoryValues(c.field, sources),
              c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ValueLists,
    ::testing::Values(ListCase{"SearchNumber", Bar::Search, "快递单号", {"全部", "空", "非空"}},
                      ListCase{"SearchShop", Bar::Search, "店铺", {"全部", "admin", "店A"}},
                      ListCase{"SearchCourierWithoutCatalogue", Bar::Search, "快递类别", {"全部"}},
                      ListCase{"SearchProvinces", Bar::Search, "到达省份", {"全部", "包含-北京，上海", "自定义"}},
                      ListCase{"SearchAreas", Bar::Search, "抵达区域", {"全部", "不含-新疆", "包含-江浙沪", "自定义"}},
                      ListCase{"SearchFlag", Bar::Search, "旗帜", {"全部", "红旗", "黄旗", "绿旗", "蓝旗", "紫旗"}},
                      ListCase{"SearchAmount", Bar::Search, "商品总额", {"全部", "自定义"}},
                      ListCase{"SearchMessage", Bar::Search, "买家留言", {"全部", "非空", "指定快递"}},
                      ListCase{"SearchOther", Bar::Search, "订单号", {"全部"}},
                      ListCase{"HistoryShop", Bar::History, "店铺", {"全部", "admin", "店A"}},
                      ListCase{"HistoryProvinces", Bar::History, "到达省份", {"全部", "包含-北京，上海"}},
                      ListCase{"HistoryAreas", Bar::History, "抵达区域", {"全部", "不含-新疆", "包含-江浙沪"}},
                      ListCase{"HistoryWeight", Bar::History, "总重", {"全部", "自定义"}},
                      ListCase{"HistoryWaybillNumber", Bar::History, "快递单号", {"全部"}},
                      ListCase{"HistoryMessage", Bar::History, "买家留言", {"全部", "非空", "指定快递"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
