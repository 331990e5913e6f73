#pragma once
// The pieces of the order list's search that the search bar, the tabs and the sorting share.
#include <optional>
#include <string>
#include <vector>

#include "core/domain/OrderListStatement.h"
#include "platform/data/SqlFragment.h"

namespace qlk::orders {

// Heads of the order list's statement: the plain one lists matching lines, the sub-query one
// every line of each order that has a matching line.
using qlk::core::kPlainHead;
using qlk::core::kSubQueryHead;

// What a search field and value select.
struct Criterion {
    enum class Form {
        Lines,     // every line of the orders with a matching line
        Matching,  // the matching lines only
        Masked,    // orders the maker's server finds by a masked recipient field
    };
    Form form = Form::Lines;
    SqlFragment condition;
    std::string maskedKey;  // the look-up's key of the masked field
};

// The criterion of `field` with `value`; none for a number field whose value is no number
// condition. `taobaoShop`: the current shop's recipient data are masked. `valuePosition` is the
// value's place in the value box's list, -1 when it was typed.
std::optional<Criterion> CriterionFor(const std::string& field, const std::string& value, bool taobaoShop,
                                      int valuePosition);
bool IsNumberField(const std::string& field);
// The column expression a number field compares; null for any other field. A missing amount
// counts as 0 in the goods total.
const char* NumberColumn(const std::string& field);
// A flag by its place in the value list (红旗 1 .. 紫旗 5); a typed name is -1 and matches no order.
SqlFragment FlagCondition(int valuePosition);
// "买家留言": 非空, a courier of the EMS or postal kind by its usual words, or any text in the message.
SqlFragment BuyerMessageCondition(const std::string& value);
// Buyer, phone, recipient, package contents or waybill number holding `text`.
SqlFragment QuickSearchCondition(const std::string& text);

// The list's statement composed anew from its conditions under the plain head, or the sub-query
// head with its bracket closed; sets the list's parts.
SqlFragment ComposeList(qlk::core::OrderListStatement& list, bool subQuery);
// Whether the list's statement has the sub-query head.
bool IsSubQueryForm(const SqlFragment& baseSql);
// The same in the form the list's statement has.
SqlFragment RecomposeList(qlk::core::OrderListStatement& list);
// The list's statement for a criterion found in the order file (Lines or Matching): the search
// condition under the list's time and status conditions, with its tab. Sets the list's parts.
SqlFragment SearchList(qlk::core::OrderListStatement& list, const Criterion& chosen);
// The list's statement for the orders `ids` of the masked look-up, which took the time range to
// the server: only the status conditions and the tab stay.
SqlFragment MaskedList(qlk::core::OrderListStatement& list, const std::vector<std::string>& ids);
// The quick search clears the marks its previous result left, then lists every line of the
// orders that hold `text` under the list's time and status conditions.
SqlFragment QuickSearchMarksCleared(const qlk::core::OrderListStatement& list);
SqlFragment QuickSearchList(const qlk::core::OrderListStatement& list, const std::string& text);

// The "argu" of the masked look-up, ready for the form body.
std::string MaskedLookupArgument(const std::string& from, const std::string& to, const std::string& key,
                                 const std::string& value);
// The order ids of the look-up's reply; none when it holds no list of ids.
std::vector<std::string> MaskedLookupIds(const std::string& reply);

}  // namespace qlk::orders
