/*
 * Turns a criterion of the history page into a condition and sets it, with a time window, into the
 * select over the archive. HistoryCondition or HistoryQuickSearch gives the condition,
 * HistoryTimeWindow the window, and HistoryStatement joins the two. Column names go into the SQL
 * text, typed values are bound.
 */
#include "orders/domain/HistorySearch.h"

#include "orders/domain/OrderCriteria.h"
#include "orders/domain/SearchConditions.h"

namespace qlk::orders {

namespace {

// `column` becomes part of the SQL text, so it must come from the code and never from input.
SqlFragment Matches(const char* column, const std::string& value, bool fuzzy) {
    return fuzzy ? SqlContains(SqlFragment(column), value) : SqlFragment(column) + "=" + SqlFragment::Value(value);
}

// Package contents are matched by part even in the exact form: they list several goods.
SqlFragment AnyOf(const char* buyerColumn, const std::string& value, bool fuzzy) {
    // The outer brackets keep the "or" terms together once HistoryStatement adds " and " behind
    // them.
    return "(" + Matches(buyerColumn, value, fuzzy) + " or " + Matches("电话", value, fuzzy) + " or " +
           Matches("姓名", value, fuzzy) + " or " + SqlContains(SqlFragment("内件信息"), value) + " or " +
           Matches("快递单号", value, fuzzy) + ")";
}

struct TextKind {
    const char* kind;
    const char* column;
};
// Kinds that are a plain match on one column; the others need a rule of their own in
// HistoryCondition.
const TextKind kTextKinds[] = {{"买家ID", "昵称"},       {"收件人", "姓名"},       {"手机号", "手机"},
                               {"电话", "电话"},         {"订单号", "订单号"},     {"快递单号", "快递单号"},
                               {"卖家备注", "卖家备注"}, {"商家编码", "商家编码"}, {"店铺", "店铺"}};

}  // namespace

std::optional<SqlFragment> HistoryCondition(const std::string& kind, const std::string& value, bool fuzzy,
                                            int valuePosition) {
    for (const TextKind& text : kTextKinds)
        if (kind == text.kind) return Matches(text.column, value, fuzzy);
    // Fuzzy looks through the package contents, exact compares the product name.
    if (kind == "商品信息")
        return fuzzy ? SqlContains(SqlFragment("内件信息"), value) : "品名=" + SqlFragment::Value(value);
    if (kind == "快递类别") return SqlContains(SqlFragment("快递"), value);
    if (kind == "旗帜") return FlagCondition(valuePosition);
    if (kind == "综合查询") return AnyOf("昵称", value, fuzzy);
    if (kind == "买家留言") return BuyerMessageCondition(value);
    if (kind == "到达省份") return ProvinceCondition(value);
    if (kind == "抵达区域") return AreaCondition(value);
    // Must come before the number kinds, which include 总重: a weight never entered is null and
    // would not equal 0.
    if (kind == "总重" && value == "0") return SqlFragment("(总重=0 or 总重 is null)");
    if (const char* column = NumberColumn(kind)) return NumberCondition(column, value);
    return std::nullopt;
}

SqlFragment HistoryQuickSearch(const std::string& text, bool fuzzy) { return AnyOf("buyer_nick", text, fuzzy); }

// Both ends belong to the window.
SqlFragment HistoryTimeWindow(const char* column, const std::string& start, const std::string& end) {
    return SqlFragment(column) + ">=" + SqlFragment::Value(start) + " and " + SqlFragment(column) +
           "<=" + SqlFragment::Value(end);
}

// `timeClause` may not be empty, as it always follows an "and".
SqlFragment HistoryStatement(const SqlFragment& condition, const SqlFragment& timeClause) {
    const SqlFragment head = "select * from shou where gid<2 and ";
    const SqlFragment where = condition.Empty() ? timeClause : condition + " and " + timeClause;
    // Lines of one print time keep their order.
    return head + where + " order by printime desc,id";
}

}  // namespace qlk::orders
