#pragma once
// A Pinduoduo order of an order-list reply as rows of shou: the head row with the order's columns
// and goods line 1, a further row for each further goods line, the receiver decrypted, and the
// receiver's ciphertexts kept in table recent. Members are read in byte order of their names:
// the order number before the receiver, the region before the full address, refund_status after
// after_sales_status.
#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "download/domain/Mapping.h"

namespace qlk::download {

// The receiver as the router masks it.
struct Ciphertexts {
    std::string address, name, phone;
};
// The receiver's ciphertexts of an order (empty where it has none).
Ciphertexts OrderCiphertexts(const Json::Value& order);

// The decrypted texts; a text the router would not decrypt is not written.
struct Receiver {
    std::optional<std::string> address, name, phone;
};

struct MappedOrder {
    std::string orderNo;
    std::vector<OrderRow> rows;  // head row first
    SqlFragment recent;          // the receiver's ciphertexts into recent; empty when the order has no town
    int counted = 0;             // progress count: the order and each further goods line
};

// The order's number (its "order_sn"), or nothing.
std::optional<std::string> OrderNumber(const Json::Value& order);

// `stored` as OrderStore::RowsOf gives them. Raises EUnreadableTrade.
MappedOrder MapPddOrder(const Json::Value& order, std::vector<OrderRow> stored, const Receiver& receiver,
                        const MappingSettings& settings);

// The total of an order-list reply whose "total_count" key stands at `keyAt`, read from its text
// before the reply is parsed; nothing when the number cannot be read.
std::optional<std::int64_t> OrderListTotal(const std::string& reply, std::size_t keyAt);

// The decryption request's data list: one entry of order number and ciphertext.
std::string DecryptDataList(const std::string& orderNo, const std::string& cipher);
// The decrypted text of a decryption reply; nothing when it holds none.
std::optional<std::string> ReadDecrypted(const std::string& reply);

}  // namespace qlk::download
