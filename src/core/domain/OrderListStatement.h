#pragma once
// The order list's statement by its parts: the conditions the order page's controls set, each
// carrying its bound values, and the statement made of them.
#include "platform/data/SqlFragment.h"

namespace qlk::core {

// The heads of the list statement: every row of the conditions, or every row of the orders that
// have one (the caller closes the bracket).
inline const char* const kPlainHead = "select * from shou where ";
inline const char* const kSubQueryHead = "select * from shou WHERE tid in (select tid from shou where ";

struct OrderListStatement {
    SqlFragment TimeFilter, StatusFilter, SearchFilter, TabFilter;
    // The head with the time and status conditions, the whole statement without its sort, the sort.
    SqlFragment BaseSql, OrderSql, OrderBy;
    // The statement of a quick search the list shows: it lists once without leaving its condition
    // in the parts. Empty when the parts describe the list.
    SqlFragment Listed;

    // The condition of the current list, for commands that act on every listed or ticked order: a
    // quick search's orders while the list shows one, since ticks reach only what the seller sees.
    SqlFragment Condition() const {
        if (!Listed.Empty()) return ShownRows();
        const SqlFragment parts = TimeFilter + StatusFilter + SearchFilter + TabFilter;
        // Without a time window the parts begin with " and ".
        return TimeFilter.Empty() ? "1" + parts : parts;
    }
    // The rows the list shows, by its quick search or its parts, as a condition on shou: in the
    // form that lists whole orders, every line of them, not only the lines the condition matched.
    SqlFragment ShownRows() const { return "id in (select id from (" + (Listed.Empty() ? OrderSql : Listed) + "))"; }
    // BaseSql and OrderSql made anew under the plain head; returns the statement that opens the list.
    SqlFragment ComposePlain() {
        BaseSql = kPlainHead + TimeFilter + StatusFilter;
        OrderSql = BaseSql + SearchFilter + TabFilter;
        return OrderSql + OrderBy;
    }
};

}  // namespace qlk::core
