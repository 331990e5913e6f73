#pragma once
// What the maker's data service is sent for a Taobao shop's orders and how its replies read.
#include <optional>
#include <string>

namespace qlk::download {

struct OrderRequest {
    std::string path;  // orderth.jsp (the whole range) or orderih.jsp (a window)
    std::string body;
};

// "sess=…&type=…&status=…&start=…&end=…&page=…&userid=…&userati=…", the values as they stand.
std::string OrderRequestBody(const std::string& sess, const std::string& type, const std::string& status,
                             const std::string& start, const std::string& end, const std::string& page,
                             const std::string& userid, const std::string& userati);

// A page of trades: "trades_sold" within its first 13 characters.
bool IsTradesPage(const std::string& reply);
// `"has_next":true` within the first 60 characters.
bool HasNextPage(const std::string& reply);
// The shop's authorisation was refused: "error_" within the first 13 characters.
bool IsRefusal(const std::string& reply);
// A refresh window longer than a day was refused.
bool IsSpanRefusal(const std::string& reply);

struct RenewedTokens {
    std::string access;
    std::string refresh;
};
// The tokens of a token.jsp reply: both are needed, with "r2_expires_in" beside them; members may
// come in any order and with blanks.
std::optional<RenewedTokens> ReadRenewedTokens(const std::string& reply);

// The text of member `key` anywhere in an orderfu.jsp or orderfull.jsp reply; nothing when the
// reply is no JSON or lacks the member.
std::optional<std::string> ReadDetail(const std::string& reply, const std::string& key);

}  // namespace qlk::download
