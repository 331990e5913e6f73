#pragma once
// Manual orders written into the order table: the rows of the order form's goods lines, saved,
// confirmed or split, all in one transaction, and the split of one line by its quantity.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TADOConnection;

namespace qlk::entry {

// The order form's values as a writer takes them (UTF-8).
struct ManualOrder {
    std::string orderNo, time, buyer, recipient, mobile, landline;
    std::string province, city, district, street, detail, memo;
    std::string senderName, senderPhone;
    std::string total, freight;  // as typed
    double insured = 0;
    bool cashOnDelivery = false, freightCollect = false;
};

struct OrderLine {
    std::string name, spec, code, price, quantity;  // as the line or its fields hold them
    std::string id;                                 // the order row's id; empty for a line added in the form
    int gid = 0;
    bool refunded = false;  // its refund holds the line back (qlk::core::RefundHoldsLine)
    // The package contents composed for the row (品名 and 规格 as the contents settings show them).
    std::string shownName, shownSpec, contents;
};

// Whether a typed amount or quantity is one an order can carry: empty (none given) or a plain
// number from 0 up to the largest a shop's order can hold, a quantity whole.
enum class NumberKind { Amount, Quantity };
bool AcceptableNumber(const std::string& text, NumberKind kind);
// What the user is told of a box refused by AcceptableNumber; `ending` says what did not happen.
std::string NumberRefusal(const std::string& caption, NumberKind kind, const std::string& ending);

// A manual order number no order of the file holds: `candidate` (digits), stepped on by one until
// it is past `lastIssued` (the one this program gave last, empty: none) and no order has it as its
// tid or 订单号, so two orders made in one tick or on two stations do not share a number.
std::string UnusedOrderNumber(std::string candidate, const std::string& lastIssued, TADOConnection& orders);

// One order written from the form: its tid and its lines, head line first.
struct OrderPart {
    std::string tid;
    std::vector<OrderLine> lines;
    bool splitOff = false;  // cut off by 分单: no amounts, its head names it in 付款方式
    // A copy the seller made of an opened order to ship on its own: the merge never joins it.
    bool shipsAlone = false;
};

// An opened order as the form showed it: what a later save compares the form with, so that it
// writes only what the seller changed.
struct OpenedOrder {
    std::string tid;
    ManualOrder order;
    std::vector<OrderLine> lines;  // as a save takes them, with their row ids
};

// Marks the parts' lines whose rows are refunded.
void MarkRefundedLines(TADOConnection& orders, std::vector<OrderPart>& parts);

// Where the writers of the form differ.
struct RowRules {
    // The seller changed the recipient from what the form showed: existing rows take the form's
    // name, phones and detailed address and the order counts as readdressed by the seller;
    // otherwise they keep theirs, and lines appended to a stored order take its recipient.
    bool recipientEdited = true;
    bool sender = true;                    // sendname and sendphone
    bool streetInAddress = false;          // 地址 holds the street between district and detail
    bool apostrophesToQuotes = false;      // in 详细地址; otherwise double quotes become "〞"
    bool freightCollectEveryLine = false;  // 到付 marks every line, not only the head
    // Existing rows take the form's creation and payment times; a split-off part keeps its own.
    bool times = true;
    bool paymentTimeOnly = false;  // of the times, only pay_time
    std::string districtCheck;     // 国家
    // The order as it was opened: its stored rows take only the values the seller changed since,
    // and a line whose goods the seller changed (or added) is marked as the seller's. Unset: every
    // row takes every value of the form.
    std::optional<OpenedOrder> opened;
};

// The saved sender a save writes with its rows.
struct SenderWrite {
    std::string name, phone;
    std::string shopAccount;  // the current shop, which takes the first sender's phone
};

// What the region table says of the district for the waybill's sorting (国家): the district as
// entered when the table knows it under the city, its first two characters when only they are
// known, else the city's second district.
std::string DistrictCheckValue(TADOConnection& orders, const std::string& city, const std::string& district);

// Writes every part in one transaction: each line updates the row of its id, or is appended when it
// has none (or the row is gone); with `sender` the saved sender is added or renamed in the same
// transaction. Returns the row ids, part by part. Raises on a database error, having written nothing.
std::vector<std::vector<std::int64_t>> WriteOrder(TADOConnection& orders, const ManualOrder& order,
                                                  const std::vector<OrderPart>& parts, const RowRules& rules,
                                                  const std::optional<SenderWrite>& sender = std::nullopt);

// 分单 by quantity: the order row keeps `quantity` of its line under tid + "0" and a copy takes the
// rest under tid + "1", in one transaction. False when the row is gone.
bool SplitByQuantity(TADOConnection& orders, std::int64_t rowId, int quantity);

}  // namespace qlk::entry
