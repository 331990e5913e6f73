// The order search's criteria without a window: which form of the statement a field takes and the
// fixed conditions of its special values.
#include <gtest/gtest.h>

#include "orders/domain/OrderCriteria.h"

namespace {

using qlk::orders::Criterion;
using qlk::orders::CriterionFor;
using Form = Criterion::Form;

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
        const auto criterion = CriterionFor(c.field, c.value, c.taobao, -1);
        ASSERT_TRUE(criterion) << c.field;
        EXPECT_EQ(criterion->form, c.form) << c.field << (c.taobao ? " (Taobao)" : "");
        EXPECT_EQ(criterion->maskedKey, c.maskedKey) << c.field;
    }
}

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
        EXPECT_TRUE(criterion->condition.Values().empty());
    }
    EXPECT_FALSE(CriterionFor("商品总数", "很多", false, -1)) << "a number field needs a number condition";
    EXPECT_FALSE(CriterionFor("没有的字段", "x", false, -1));
}

TEST(OrderCriteria, AFlagIsChosenByItsPlaceAndATypedNameMatchesNothing) {
    for (const auto& [position, bound] : {std::pair{1, 1}, std::pair{5, 5}, std::pair{-1, -1}, std::pair{6, -1}}) {
        const auto criterion = CriterionFor("旗帜", "红旗", false, position);
        ASSERT_TRUE(criterion);
        ASSERT_EQ(criterion->condition.Values().size(), 1u);
        EXPECT_EQ(criterion->condition.Values()[0].ToInt64(), bound) << position;
    }
}

}  // namespace
