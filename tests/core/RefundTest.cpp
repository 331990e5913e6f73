// The refund rule in its two forms, the program's and the statements', on every refund text the
// downloads, imports and hands can leave: both hold back the same lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/domain/Refund.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"

namespace {

// Holds the program's refund rule against its two SQL conditions, one for a held line and one for
// a free line. It builds texts from states and surrounding blanks, stores each as an order, lets
// the database judge them all and compares the answers by position with RefundHoldsLine. A null
// refund has no program text to compare with, so it is stored apart and checked at the end.
TEST(RefundRule, BothFormsJudgeEveryTextAlike) {
    const std::vector<std::string> states = {"",       "已申请", "已同意", "已退货", "已退款",
                                             "已成功", "已拒绝", "拒绝",   "x"};
    const std::vector<std::string> blanks = {"", " ", "  ", "\t", "\r\n", "\n", "　", " 　", "\v\f"};
    // Nine states with nine blanks before and nine after give 729 texts; the four below make it
    // 733.
    std::vector<std::string> texts;
    for (const std::string& state : states)
        for (const std::string& before : blanks)
            for (const std::string& after : blanks) texts.push_back(before + state + after);
    // A blank inside a state is part of it.
    texts.insert(texts.end(), {"已 拒绝", "已拒 绝", "已拒绝已拒绝", " 已拒绝 x"});

    qlktest::ProgramFolder folder;
    TADOConnection orders;
    orders.SetConnectionString(folder.OrderDb().string());
    orders.Open();
    for (std::size_t i = 0; i < texts.size(); ++i)
        orders.Execute("insert into shou (订单号, 退款) values (?, ?)",
                       {Variant(std::to_string(i)), Variant(texts[i])});
    orders.Execute("insert into shou (订单号, 退款) values ('null', null)");

    auto judged = [&orders](const char* condition) {
        std::vector<bool> holds;
        TADOQuery query(orders);
        // Ordering by id keeps the answers in the order of insertion, so answer i belongs to text
        // i. Sorting by 订单号, which holds text, could put "10" before "2".
        query.SetSQL(SqlFragment(std::string("select 退款 is not null and ") + condition +
                                 " from shou where 订单号<>'null' order by id"));
        query.Open();
        for (query.First(); !query.Eof(); query.Next()) holds.push_back(query.Fields()->Fields(0)->AsInteger() != 0);
        return holds;
    };
    const std::vector<bool> held = judged(qlk::core::kRefundHoldsLine), free = judged(qlk::core::kNoRefundHold);
    // The loop below indexes the answers by text, so a missing row must stop the test here.
    ASSERT_EQ(held.size(), texts.size());
    int disagreements = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const bool program = qlk::core::RefundHoldsLine(texts[i]);
        // The free condition is the opposite of the other two: when the program holds a line, held
        // must be true and free false.
        if (held[i] != program || free[i] == program) {
            ++disagreements;
            ADD_FAILURE() << "\"" << texts[i] << "\": the program " << program << ", the statements " << held[i]
                          << " and " << !free[i];
        }
    }
    EXPECT_EQ(disagreements, 0) << "of " << texts.size() << " texts";

    // No refund at all is no hold on either side.
    TADOQuery none(orders);
    // The condition stands alone here, without the null check used above, so it must itself give 1
    // for a null refund; a plain SQL comparison with null would give null.
    none.SetSQL(SqlFragment(std::string("select ") + qlk::core::kNoRefundHold + " from shou where 订单号='null'"));
    none.Open();
    EXPECT_EQ(none.Fields()->Fields(0)->AsInteger(), 1);
    EXPECT_FALSE(qlk::core::RefundHoldsLine(""));
}

}  // namespace
