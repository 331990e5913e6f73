#pragma once
// An order's print and ship marks as the order file holds them: 快单打印 and 已发货 on each of its
// rows (the rows under its tid), a mark of any of them the order's.
#include <string>

#include "core/domain/Refund.h"

namespace qlk::core {

// A condition over a row of shou (the statement's table, named shou) whose order waits for a
// label: no row of it is printed or shipped, and a line of it still waits for shipment, held back
// by no refund. An order whose number went back to its provider is one: its label is void. The
// order's other rows are looked up in `orders` (a schema-qualified shou where the statement
// reaches another file).
inline std::string OrderWaitsForLabel(const std::string& orders = "shou") {
    const std::string sameOrder = "select 1 from " + orders + " g where g.tid=shou.tid and ";
    return std::string("(快单打印=0 and 已发货=0 and not exists (") + sameOrder +
           "(g.快单打印<>0 or g.已发货<>0)) and exists (" + sameOrder + "coalesce(g.statu,'等待发货')='等待发货' and " +
           kNoRefundHold + "))";
}

}  // namespace qlk::core
