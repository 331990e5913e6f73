// The order search's criteria without a window: which form of the statement a field takes and the
// fixed conditions of its special values.
#include <gtest/gtest.h>

#include <functional>

#include "orders/domain/OrderCriteria.h"

namespace {

using qlk::orders::Criterion;
using qlk::orders::CriterionFor;
using Form = Criterion::Form;

// The flag changes the form for some fields only: 收件人 is Masked with the key receiver_name when
// taobao is true, and Matching with an empty key when it is false, while 到达省份 stays Matching even
// with the flag set.
TEST(OrderCriteria, EachFieldTakesItsFormAndTaobaoRecipientsAreLookedUpMasked) {
    struct Case {
        const char* field;
        const char* value;
        bool taobao;
        Form form;
        const char* maskedKey;
    };
    for (const Case& c :
         {Case{"买家ID", "a", true, Form::Lines, ""}, Case{"收件人", "张", true, Form::Masked, "receiver_name"},
          Case{"收件人", "张", false, Form::Matching, ""}, Case{"手机号", "138", true, Form::Masked, "receiver_mobile"},
          Case{"电话", "0571", true, Form::Masked, "receiver_phone"}, Case{"电话", "0571", false, Form::Matching, ""},
          Case{"到达省份", "浙江", true, Form::Matching, ""}, Case{"店铺", "s", false, Form::Matching, ""},
          Case{"商品总数", ">3", false, Form::Lines, ""}, Case{"综合查询", "x", false, Form::Lines, ""}}) {
        // The last argument is the chosen flag's place, which matters for 旗帜; -1 means none is
        // chosen.
        const auto criterion = CriterionFor(c.field, c.value, c.taobao, -1);
        // ASSERT ends the test here when no criterion comes back, so the dereferences below never
        // meet an empty result.
        ASSERT_TRUE(criterion) << c.field;
        EXPECT_EQ(criterion->form, c.form) << c.field << (c.taobao ? " (Taobao)" : "");
        EXPECT_EQ(criterion->maskedKey, c.maskedKey) << c.field;
    }
}

// Special values turn into conditions that cover both ways a field can be blank: 空 for 快递单号
// matches the empty string and null, and 0 for 总重 matches zero and null.
TEST(OrderCriteria, SpecialValuesGiveFixedConditionsAndBadValuesNone) {
    struct Case {
        const char* field;
        const char* value;
        const char* condition;
    };
    for (const Case& c :
         {Case{"快递单号", "空", "gid<2 and (快递单号='' or 快递单号 is null)"},
          Case{"快递单号", "非空", "gid<2 and 快递单号<>''"}, Case{"总重", "0", "gid<2 and (总重=0 or 总重 is null)"},
          Case{"买家留言", "非空", "trim(买家留言)<>''"}}) {
        const auto criterion = CriterionFor(c.field, c.value, false, -1);
        ASSERT_TRUE(criterion) << c.field << " " << c.value;
        EXPECT_EQ(criterion->condition.Text(), c.condition);
        // The fixed text has no placeholder, so a bound value here would leave statement and
        // values out of step.
        EXPECT_TRUE(criterion->condition.Values().empty());
    }
    // The same field accepts ">3" in the first test; 很多 holds no number to compare with, so the
    // caller gets no criterion instead of a condition that matches nothing.
    EXPECT_FALSE(CriterionFor("商品总数", "很多", false, -1)) << "a number field needs a number condition";
    EXPECT_FALSE(CriterionFor("没有的字段", "x", false, -1));
}

TEST(OrderCriteria, AFlagIsChosenByItsPlaceAndATypedNameMatchesNothing) {
    // The typed text is 红旗 in all four rounds, so the bound number can come only from the
    // position: 5 is bound as 5, while 6 lies past the last flag and is bound as -1.
    for (const auto& [position, bound] : {std::pair{1, 1}, std::pair{5, 5}, std::pair{-1, -1}, std::pair{6, -1}}) {
        const auto criterion = CriterionFor("旗帜", "红旗", false, position);
        ASSERT_TRUE(criterion);
        ASSERT_EQ(criterion->condition.Values().size(), 1u);
        EXPECT_EQ(criterion->condition.Values()[0].ToInt64(), bound) << position;
    }
}

}  // namespace

namespace {

// The time filter comes first after "where" and so has no leading "and"; the status and tab parts
// bring their own. Anything added here must keep that, since the parts are joined as plain text.
qlk::core::OrderListStatement ListWithConditions() {
    qlk::core::OrderListStatement list;
    list.TimeFilter = SqlFragment("pay_time>=?", {Variant("2026-01-01 00:00:00")});
    list.StatusFilter = SqlFragment(" and 店铺=?", {Variant("店A")});
    list.TabFilter = " and gid=1";
    list.OrderBy = " order by paytime";
    return list;
}

TEST(OrderCriteria, AListStatementKeepsTheTimeStatusAndTabAroundTheSearchAndBindsEveryValue) {
    struct Case {
        const char* name;
        std::function<SqlFragment(qlk::core::OrderListStatement&)> compose;
        // The start of the expected statement; a case may stop before the end, as the quick search
        // does at its opening bracket.
        std::string text;
        // Bound values in placeholder order; an empty list means that only the text is compared.
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"lines of the orders with a matching line",
         [](auto& list) {
             return qlk::orders::SearchList(list, {Form::Lines, SqlFragment("昵称=?", {Variant("x")})});
         },
         "select * from shou WHERE tid in (select tid from shou where pay_time>=? and 店铺=? and 昵称=? and gid=1) "
         "order by paytime",
         {"2026-01-01 00:00:00", "店A", "x"}},
        {"matching lines",
         [](auto& list) {
             return qlk::orders::SearchList(list, {Form::Matching, SqlFragment("name=?", {Variant("y")})});
         },
         "select * from shou where pay_time>=? and 店铺=? and name=? and gid=1 order by paytime",
         {"2026-01-01 00:00:00", "店A", "y"}},
        {"orders of the masked look-up, without the time range",
         [](auto& list) {
             // Both order numbers travel as one JSON array in a single placeholder, so the
             // statement's text doesn't grow with their count. The time value is gone with its
             // filter, which leaves two bound values.
             return qlk::orders::MaskedList(list, {"t1", "t2"});
         },
         "select * from shou WHERE tid in (select value from json_each(?)) and 店铺=? and gid=1 order by paytime",
         {R"(["t1","t2"])", "店A"}},
        {"quick search, without the tab",
         [](auto& list) { return qlk::orders::QuickSearchList(list, "z"); },
         "select * from shou WHERE tid in (select tid from shou where pay_time>=? and 店铺=? and (",
         {}},
    };
    for (const Case& c : cases) {
        // Each case needs a list of its own, because composing also stores the result in the list.
        qlk::core::OrderListStatement list = ListWithConditions();
        const SqlFragment statement = c.compose(list);
        EXPECT_EQ(statement.Text().substr(0, c.text.size()), c.text) << c.name;
        if (c.values.empty()) continue;
        std::vector<std::string> values;
        for (const Variant& v : statement.Values()) values.push_back(v.ToString());
        EXPECT_EQ(values, c.values) << c.name;
        // Composing must leave its statement in OrderSql without the sort order, so that adding
        // OrderBy gives the same text again.
        EXPECT_EQ((list.OrderSql + list.OrderBy).Text(), statement.Text()) << c.name << ": the list's parts";
    }

    // A tab chosen later recomposes the list in the form its search gave it.
    for (const Form form : {Form::Lines, Form::Matching}) {
        qlk::core::OrderListStatement list = ListWithConditions();
        const std::string searched = qlk::orders::SearchList(list, {form, SqlFragment("x=1")}).Text();
        list.TabFilter = " and gid=2";
        std::string expected = searched;
        // "gid=1" occurs once and both texts are five characters long, so only the tab's part
        // changes; were it missing, find would give npos and replace would throw.
        expected.replace(expected.find("gid=1"), 5, "gid=2");
        EXPECT_EQ(qlk::orders::RecomposeList(list).Text(), expected);
    }
}

}  // namespace
