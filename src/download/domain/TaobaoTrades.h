#pragma once
// A Taobao/Tmall trade of an order page as rows of shou: the head row with the trade's columns
// and line 1, a further row for each further line. Members are read in byte order of their names,
// which several rules rely on (the province after the address parts, the mobile before the fixed
// phone, the payment kind after the payment and the creation time).
#include <json/json.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "download/domain/Mapping.h"

namespace qlk::download {

// Seller memo and buyer message, which the maker's server gives apart from the page.
struct DetailsWanted {
    bool memo = false;     // seller_flag above 0: orderfu.jsp
    bool message = false;  // has_buyer_message: orderfull.jsp
};
DetailsWanted WantedDetails(const Json::Value& trade);
struct TradeDetails {
    std::optional<std::string> sellerMemo;
    std::optional<std::string> buyerMessage;
};

struct MappedTrade {
    std::string orderNo;
    std::vector<OrderRow> rows;  // head row first
    // The rows of the orders merged into this closed trade, each an order of its own again.
    std::vector<OrderRow> released;
    int counted = 0;  // progress count: the trade and each line row
};

// The trade's order number (its "tid"), or nothing.
std::optional<std::string> TradeNumber(const Json::Value& trade);

// `stored` holds the trade's rows as OrderStore::RowsOf gives them: each line takes the row that
// holds it, a line without one becomes a new row. `joinedRows` gives the rows of other orders
// merged into the trade (OrderStore::RowsJoinedTo), read only when a closed trade releases them.
// Raises EUnreadableTrade.
MappedTrade MapTaobaoTrade(const Json::Value& trade, std::vector<OrderRow> stored, const TradeDetails& details,
                           const MappingSettings& settings, std::function<std::vector<OrderRow>()> joinedRows = {});

}  // namespace qlk::download
