#pragma once
// The statements of the history page: one criterion, or the quick search, inside a window of
// print or ship time, over the archive. Every typed value stays a bound value.
#include <optional>
#include <string>

#include "platform/data/SqlFragment.h"

namespace qlk::orders {

// The criterion kinds of the history page, in the order it offers them.
inline const char* const kHistoryKinds[] = {"买家ID",   "收件人",   "手机号",   "电话",     "订单号",
                                            "快递单号", "到达省份", "抵达区域", "快递类别", "买家留言",
                                            "卖家备注", "商品信息", "商家编码", "商品总数", "商品总额",
                                            "运费险",   "旗帜",     "总重",     "店铺",     "综合查询"};

// The condition of criterion `kind` with `value`, exact or `fuzzy`. None for a number kind whose
// value is no number condition, and for a kind the page does not offer. `valuePosition` is the
// value's place in the value box's list, -1 when it was typed.
std::optional<SqlFragment> HistoryCondition(const std::string& kind, const std::string& value, bool fuzzy,
                                            int valuePosition);

// The quick search: buyer account, phone, recipient or waybill number equal to `text` (or holding
// it when `fuzzy`), or package contents holding it.
SqlFragment HistoryQuickSearch(const std::string& text, bool fuzzy);

// "column>=? and column<=?" for the window from `start` to `end`, times in the storage form.
SqlFragment HistoryTimeWindow(const char* column, const std::string& start, const std::string& end);

// Whole orders (head rows) matching `condition` (empty: all) inside `timeClause`, newest print first.
SqlFragment HistoryStatement(const SqlFragment& condition, const SqlFragment& timeClause);

}  // namespace qlk::orders
