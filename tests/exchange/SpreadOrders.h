#pragma once
// An order file whose orders have their first lines at its start and the rest at its end, so that
// their first lines wait for the rest and, past a small bound of waiting lines, are stored as they
// are: orders P1, P2, …, every third of three lines, the others of two.
#include <string>

namespace qlktest {

// Lines order `order` of SpreadOrders has.
inline int LinesOfSpreadOrder(int order) { return order % 3 == 0 ? 3 : 2; }

// The file's text (program text), with `orders` orders.
inline std::string SpreadOrders(int orders) {
    std::string text = "订单号,收件人,联系电话,收货地址,商品名称,规格,数量\r\n";
    for (int i = 1; i <= orders; ++i)
        text += "P" + std::to_string(i) + ",顾客" + std::to_string(i) + ",138" + std::to_string(i) +
                ",浙江省杭州市西湖区文三路" + std::to_string(i) + "号,T恤,红,1\r\n";
    for (int i = 1; i <= orders; ++i) {
        text += "P" + std::to_string(i) + ",,,,袜子,白,2\r\n";
        if (LinesOfSpreadOrder(i) == 3) text += "P" + std::to_string(i) + ",,,,帽子,黑,1\r\n";
    }
    return text;
}

// Lines of SpreadOrders(orders) in all.
inline int SpreadOrderLines(int orders) { return 2 * orders + orders / 3; }

// Selects the numbers of the orders of SpreadOrders an order file holds in part.
inline const char* const kSpreadOrdersInPart =
    "select 订单号 from shou where 订单号 like 'P%' group by 订单号 having count(*) < case when "
    "substr(订单号,2)%3=0 then 3 else 2 end order by min(id)";

}  // namespace qlktest
