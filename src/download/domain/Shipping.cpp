/*
 * Plans what a ship request carries, reads the answers and words the messages shown afterwards; it
 * works on rows and texts alone. PlanTickedBatch and PlanSingleOrder turn rows into a ShipBatch
 * through OrderItems, ReadShipReply checks the answer against the numbers that batch sent, and
 * AcceptedWrites drops the marks of refused orders. Platform orders that belong to another shop or
 * road are left in `elsewhere`, from which PlanPlatformOrder builds a request of their own. The
 * Pinduoduo functions follow a separate path, one PddShipment per platform order. All planners
 * rely on row order: a head, then its merged rows with gid 2 or more.
 */
#include "download/domain/Shipping.h"

#include <algorithm>
#include <array>

#include <json/json.h>

#include "contents/domain/MergedOrder.h"
#include "core/domain/JsonParse.h"
#include "core/domain/Refund.h"
#include "platform/text/SysUtils.h"

namespace qlk::download {

namespace {

// The position in this table is the mode number, so the entries must stay in step with the mode
// constants. The last value of an entry lets an order go without a waybill number.
constexpr std::array<ShipMode, kShipModeCount> kModes = {{
    {"自己联系物流", "send", false},
    {"在线下单直接发货", "sendon", false},
    {"在线下单预约发货", "sendone", true},
    {"在线下单取消发货", "sendonca", true},
    {"在线下单确认发货", "sendonco", false},
    {"无需物流", "dum", true},
    {"重新发货（更改快递单号）", "consign", false},
}};

// Characters that would split an item of the sn text or the form body it travels in.
bool BreaksBody(const std::string& value) { return value.find_first_of(",;&=%") != std::string::npos; }

// Marks follow the first row's number in these modes; 无需物流 marks always.
bool MarksWithNumber(int mode) { return mode == kSelfContact || mode == kOnlineDirect || mode == kOnlineConfirm; }

// A half-open range of indices into the run's rows. Offsets called k below count from `first`.
struct Order {
    std::size_t first = 0;
    std::size_t end = 0;  // one past its last merged row
};

// The range holds at least the starting row, whatever its gid. Gids 1, 2, 2, 1 read from index 0
// give an end of 3.
Order OrderAt(const std::vector<ShipRow>& rows, std::size_t first) {
    Order order{first, first + 1};
    while (order.end < rows.size() && rows[order.end].gid >= 2) ++order.end;
    return order;
}

// Fills a batch it does not own; the batch and the distributor text must outlive it. The batch's
// lastCompany and lastWaybill have to be set before Item is called, since each item takes them
// from there.
class BatchBuilder {
public:
    BatchBuilder(ShipBatch& batch, const std::string& distributor) : batch_(batch), distributor_(distributor) {}

    // Appends the item of `row`; false when its numbers would break the body.
    bool Item(const ShipRow& row, bool withOid) {
        std::string waybill = batch_.lastWaybill;
        // For the distributor's company the last four characters are cut from the number sent:
        // "1234567890" goes as "123456", and four characters or fewer go as nothing. The batch
        // keeps the full number.
        if (!distributor_.empty() && batch_.lastCompany == distributor_)
            waybill = waybill.substr(0, waybill.size() > 4 ? waybill.size() - 4 : 0);
        // The oid is checked only when it is sent, so an odd oid does not stop an item that leaves
        // it out.
        if (BreaksBody(batch_.lastCompany) || BreaksBody(waybill) || BreaksBody(row.orderNo) ||
            (withOid && BreaksBody(row.oid))) {
            Unsent(row.tid);
            return false;
        }
        // With company C, number W, order 55 and oid 77 the item is "C,W,55,77,;", and without the
        // oid "C,W,55,;".
        batch_.items +=
            batch_.lastCompany + "," + waybill + "," + row.orderNo + "," + (withOid ? row.oid + "," : "") + ";";
        // Both numbers are kept because a reply may name either one, and ReadShipReply rejects a
        // name that is not in this set.
        batch_.sentOrders.insert(row.orderNo);
        batch_.sentOrders.insert(row.tid);
        return true;
    }
    void Unsent(const std::string& tid) {
        // Several rows of one order can fail, yet the order is named once.
        if (std::find(batch_.unsentTids.begin(), batch_.unsentTids.end(), tid) == batch_.unsentTids.end())
            batch_.unsentTids.push_back(tid);
    }
    void Refund(const std::string& tid) { batch_.refundTids.push_back(tid); }
    void DropRefund(const std::string& tid) {
        auto& tids = batch_.refundTids;
        tids.erase(std::remove(tids.begin(), tids.end(), tid), tids.end());
    }
    void ShippedWithoutRefunds(const std::string& tid) { batch_.partlyShippedTids.push_back(tid); }
    void Elsewhere(ShipElsewhere order) { batch_.elsewhere.push_back(std::move(order)); }
    bool Carries(const std::string& orderNo) const { return batch_.sentOrders.count(orderNo) > 0; }
    void Write(const ShipRow& row, bool untick, bool mark) {
        // clearRefund starts as false; ForceRefund alone turns it on.
        batch_.writes.push_back({row.id, row.tid, untick, mark, false, row.orderNo});
    }

private:
    ShipBatch& batch_;
    const std::string& distributor_;
};

// How the rows of one order go in a request.
struct OrderRun {
    int mode = 0;
    bool batchOids = false;  // every further row takes its oid in modes 3 and 5, as a run over ticked orders does
    bool firstGoes = true;   // the first row may be sent: it has a number or the mode needs none
    bool mark = false;       // the rows that go are marked shipped
    // Set for ticked runs only; requests for one order leave the tick as it is.
    bool untickFirst = false;
    // Null counts as no shop known.
    const ShipShops* shops = nullptr;
    std::string shop;  // the request's: its orders of other shops or roads are left to `elsewhere`
    std::string only;  // a request of this platform order alone
};

// The shop an order of the label `order` reports for: its own rows' shop, else the label's, else
// the list's.
std::string ShopOf(const std::vector<ShipRow>& rows, std::size_t first, const qlk::contents::PlatformOrder& order,
                   const ShipShops& shops) {
    // Row numbers inside a platform order count from the label's first row, hence the added
    // `first`. Blank names are skipped, but the name found is returned untrimmed.
    for (const std::string* shop : {&rows[first + order.rows.front()].shop, &rows[first].shop, &shops.current})
        if (!Trim(*shop).empty()) return *shop;
    return {};
}

// The lines of `order` as the rule of which of its platform orders ship reads them.
std::vector<qlk::contents::ShipLine> ShipLines(const std::vector<ShipRow>& rows, const Order& order) {
    std::vector<qlk::contents::ShipLine> lines;
    // Held and reported lines come back as positions in this vector, so each row must give exactly
    // one line, in order.
    for (std::size_t i = order.first; i < order.end; ++i)
        lines.push_back({rows[i].orderNo, rows[i].channel, rows[i].refund});
    return lines;
}

// The items of `order`'s rows and what each row takes. A platform order whose refunds hold back
// every line is withheld; one whose other lines go is shipped whole, its held lines too, and named
// as shipped without them; an order of no platform sends nothing and is marked with the label.
void OrderItems(BatchBuilder& builder, const std::vector<ShipRow>& rows, const Order& order, const OrderRun& run) {
    // One flag for each row of the label. Rows of orders that are skipped or withheld below keep 0
    // and are written without a mark.
    std::vector<char> marked(order.end - order.first, 0);
    // Static, so that the reference below has something lasting to bind to when the run brings no
    // shops.
    static const ShipShops none;
    const ShipShops& shops = run.shops ? *run.shops : none;
    // Falls back to the list's shop just as ShopOf does; otherwise an order whose shop is blank
    // would look foreign to its own request.
    const std::string requestShop = Trim(run.shop).empty() ? shops.current : run.shop;
    for (const qlk::contents::PlatformOrder& platformOrder : qlk::contents::PlatformOrdersOf(ShipLines(rows, order))) {
        // In a request for one platform order the others on the label send nothing and get no
        // mark. The order itself must also still be one that ships.
        if (!run.only.empty() &&
            (platformOrder.orderNo != run.only || platformOrder.shipping != qlk::contents::OrderShipping::Send))
            continue;
        // With `only` set this sorting is skipped, because the order has already been assigned to
        // its shop and would otherwise land in `elsewhere` again.
        if (run.only.empty() && platformOrder.shipping == qlk::contents::OrderShipping::Send) {
            const std::string shop = ShopOf(rows, order.first, platformOrder, shops);
            const ShipRoad road = RoadOf(shops, shop, rows[order.first + platformOrder.rows.front()].channel);
            // A part split off an order that a label before it in the request carries goes on its
            // own: the reply names a refused order by its number alone.
            if (road != ShipRoad::Maker || shop != requestShop || builder.Carries(platformOrder.orderNo)) {
                // The head's index, number, shop and road are what a later request needs to find
                // the order again. On road None no entry is made, and its rows stay unmarked.
                if (road != ShipRoad::None) builder.Elsewhere({order.first, platformOrder.orderNo, shop, road});
                continue;
            }
        }
        if (platformOrder.shipping == qlk::contents::OrderShipping::Withhold) {
            // Entered under the platform order's number, not the label's tid; ForceRefund removes
            // it by the row's order number.
            builder.Refund(platformOrder.orderNo);
            continue;
        }
        auto among = [](const std::vector<std::size_t>& list, std::size_t k) {
            return std::find(list.begin(), list.end(), k) != list.end();
        };
        bool anyGoes = false;
        // Says which rows go, by offset in the label. It is kept apart from `marked` because held
        // lines are added only once it is known whether anything went.
        std::vector<char> goes(marked.size(), 0);
        for (std::size_t k : platformOrder.rows) {
            const ShipRow& row = rows[order.first + k];
            if (k == 0 && !run.firstGoes) continue;
            // A row that is not reported produces no item but still counts as gone, so it is
            // marked along with the label.
            if (!among(platformOrder.reported, k)) {
                // a local order's rows and the seller's own lines send nothing; held ones follow below
                goes[k] = !among(platformOrder.held, k);
            } else if (k == 0) {
                // The first row names its sub-order only when odlb is 2; otherwise its item stands
                // for the order number alone.
                goes[k] = builder.Item(row, row.odlb == 2);
            } else if (row.odlb == 2 || (run.batchOids && (run.mode == kOnlineCancel || run.mode == kNoLogistics))) {
                // In cancel and no-logistics runs over ticked orders, each further reported row
                // names its oid whatever its odlb.
                goes[k] = builder.Item(row, true);
            } else {
                // For further rows in the other modes, odlb 2 gives an item with oid, 0 an item
                // without, and another value such as 1 no item, though the row still counts as
                // gone. The order of the test matters: Item is called only for 0.
                goes[k] = row.odlb != 0 || builder.Item(row, false);
            }
            anyGoes = anyGoes || goes[k];
        }
        const bool partly = anyGoes && !platformOrder.held.empty();
        if (partly && run.mark) builder.ShippedWithoutRefunds(platformOrder.orderNo);
        // With rows 0 and 2 going and row 1 held, all three are marked. If nothing went, the held
        // row stays unmarked too.
        for (std::size_t k : platformOrder.rows) marked[k] = goes[k] || (partly && among(platformOrder.held, k));
    }
    // Each row of the label gets a write, even one that changes nothing, so that ForceRefund can
    // later find the write of the row it releases.
    for (std::size_t i = order.first; i < order.end; ++i) {
        const std::size_t k = i - order.first;
        builder.Write(rows[i], i == order.first && run.untickFirst, run.mark && marked[k]);
    }
}

}  // namespace

// An index outside the table throws, a negative one as well, since it becomes a huge unsigned
// value.
const ShipMode& ShipModeAt(int index) { return kModes.at(static_cast<std::size_t>(index)); }

namespace {

// The first `named` of `total` orders, each framed by `quote`, and how many there are when more.
std::string NamedOrders(const std::vector<std::string>& orders, std::size_t total, const char* separator,
                        const std::string& quote = {}, std::size_t named = kNamedElsewhere) {
    std::string text;
    for (std::size_t i = 0; i < orders.size() && i < named; ++i)
        text += (i == 0 ? "" : separator) + quote + orders[i] + quote;
    // `total` may exceed the names supplied, because a caller may have collected only the first
    // few. Names A and B with a total of 5 read "A、B等5个订单".
    if (total > std::min(orders.size(), named)) text += "等" + std::to_string(total) + "个订单";
    return text;
}

}  // namespace

// Ticked orders take precedence over the cursor, as in the run itself. Ticked orders outside the
// list are added only as a notice that they will not go.
std::string ShipTargetText(const ShipTarget& target) {
    std::string text =
        target.tickedOrders > 0 ? "将发货当前列表中勾选的" + std::to_string(target.tickedOrders) + "个订单"
        : target.cursorOrders.empty() ? std::string("当前列表中没有订单")
                                      : "当前列表中没有勾选的订单，将发货光标所在的订单：" +
                                            NamedOrders(target.cursorOrders, target.cursorOrders.size(), "、");
    if (target.tickedElsewhere == 0) return text;
    return text + "；勾选的订单" +
           NamedOrders(target.namedElsewhere, static_cast<std::size_t>(target.tickedElsewhere), "、") +
           "不在当前列表中，这次不发货";
}

// "A1 A2" gives "A1", and text without a space is returned whole. Text that starts with a space
// gives an empty result, which the planners treat as no number.
std::string FirstWaybill(const std::string& waybills) { return waybills.substr(0, waybills.find(' ')); }

// For a known shop its type decides and the channel is ignored; the channel matters only for a
// shop that is not in the table. An empty type goes the Maker road, and a type not named here has
// no road.
ShipRoad RoadOf(const ShipShops& shops, const std::string& shop, const std::string& channel) {
    const auto found = shops.types.find(shop);
    if (found == shops.types.end()) return channel == "PIN_DUO_DUO" ? ShipRoad::Pinduoduo : ShipRoad::Maker;
    const std::string& type = found->second;
    if (type == "PIN_DUO_DUO") return ShipRoad::Pinduoduo;
    return type == "TB" || type == "TM" || type == "OTHERS" || type.empty() ? ShipRoad::Maker : ShipRoad::None;
}

// Builds one request from the ticked orders at or after `start`. While `more` is set, the caller
// continues from `next`.
ShipBatch PlanTickedBatch(const std::vector<ShipRow>& rows, std::size_t start, int mode, const CourierCode& code,
                          const std::string& distributor, const ShipShops& shops) {
    ShipBatch batch;
    batch.mode = mode;
    BatchBuilder builder(batch, distributor);
    std::size_t i = start;
    while (i < rows.size()) {
        const ShipRow& first = rows[i];
        // Unticked heads and their merged rows are stepped over one by one.
        if (first.gid != 1) {
            ++i;
            continue;
        }
        // One request speaks for one shop: its token goes with it.
        if (batch.orders == kShipBatchSize || (batch.orders > 0 && first.shop != batch.shop)) {
            // Reached only at a further ticked order, so `more` is not set when just unticked rows
            // remain. `i` still points at that order, which therefore opens the next request.
            batch.more = true;
            break;
        }
        if (batch.orders == 0) batch.shop = first.shop;
        ++batch.orders;
        const Order order = OrderAt(rows, i);
        // A courier code stored on the row wins over looking one up by the courier's name.
        batch.lastCompany = first.cpcode.empty() ? code(first.courier) : first.cpcode;
        batch.lastWaybill = FirstWaybill(first.waybills);
        const bool numbered = !batch.lastWaybill.empty();
        const bool firstGoes = numbered || ShipModeAt(mode).numberOptional;
        // The order is reported as unsent under its tid, yet the rows still pass through
        // OrderItems, which takes away the tick.
        if (!firstGoes) builder.Unsent(first.tid);
        // Booking, cancelling and re-consigning send items but mark nothing. The modes that mark
        // by number leave an order without one unmarked, while 无需物流 marks it anyway.
        const bool mark = (MarksWithNumber(mode) && numbered) || mode == kNoLogistics;
        OrderItems(builder, rows, order,
                   {.mode = mode,
                    .batchOids = true,
                    .firstGoes = firstGoes,
                    .mark = mark,
                    .untickFirst = true,
                    .shops = &shops,
                    .shop = batch.shop});
        // The merged rows were handled with their head, so the scan resumes behind them.
        i = order.end;
    }
    batch.next = i;
    return batch;
}

// Finds the head of any row, which must be a valid index. A merged row is matched by its tid
// against the order numbers of heads; only if none fits does the search walk back to the nearest
// row with a gid below 2, or to row 0.
std::size_t OrderHead(const std::vector<ShipRow>& rows, std::size_t row) {
    if (rows[row].gid < 2) return row;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].gid < 2 && rows[i].orderNo == rows[row].tid) return i;
    while (row > 0 && rows[row].gid >= 2) --row;
    return row;
}

namespace {

// One order's request, `run` saying which of its orders go: nothing but missingNumber when it has
// no number and the mode needs one.
ShipBatch PlanOneOrder(const std::vector<ShipRow>& rows, std::size_t head, const std::string& shop, OrderRun run,
                       const CourierCode& code, const std::string& distributor) {
    ShipBatch batch;
    batch.mode = run.mode;
    BatchBuilder builder(batch, distributor);
    const Order order = OrderAt(rows, head);
    const ShipRow& first = rows[order.first];
    batch.shop = shop;
    batch.lastCompany = first.cpcode.empty() ? code(first.courier) : first.cpcode;
    batch.lastWaybill = FirstWaybill(first.waybills);
    batch.next = order.end;
    // Returns before any item or write exists and with `orders` still 0, so the caller has nothing
    // to send or store.
    if (batch.lastWaybill.empty() && !ShipModeAt(run.mode).numberOptional) {
        batch.missingNumber = true;
        return batch;
    }
    batch.orders = 1;
    // No test for a number is needed here: the modes that mark by number all require one, and an
    // order lacking it has already returned.
    run.mark = MarksWithNumber(run.mode) || run.mode == kNoLogistics;
    run.shop = shop;
    OrderItems(builder, rows, order, run);
    return batch;
}

}  // namespace

// The given row may be any line of the label, since the plan starts from its head. The shop of the
// request is the head's.
ShipBatch PlanSingleOrder(const std::vector<ShipRow>& rows, std::size_t row, int mode, const CourierCode& code,
                          const std::string& distributor, const ShipShops& shops) {
    const std::size_t head = OrderHead(rows, row);
    ShipBatch batch = PlanOneOrder(rows, head, rows[head].shop, {.mode = mode, .shops = &shops}, code, distributor);
    // The question is raised only if refunds alone emptied the request: nothing is sent, nothing
    // goes elsewhere and at least one order is withheld. The row asked about is the label's last
    // one.
    if (batch.orders == 1 && batch.items.empty() && batch.elsewhere.empty() && !batch.refundTids.empty())
        batch.refundQuestionRow = batch.next - 1;
    return batch;
}

// `elsewhere.first` is an index, so `rows` must be the same, unchanged rows the first plan was
// made from. Shops are not passed, because a request with `only` set does not look at them.
ShipBatch PlanPlatformOrder(const std::vector<ShipRow>& rows, const ShipElsewhere& elsewhere, int mode,
                            const CourierCode& code, const std::string& distributor) {
    return PlanOneOrder(rows, elsewhere.first, elsewhere.shop, {.mode = mode, .only = elsewhere.orderNo}, code,
                        distributor);
}

// Carries out a yes to the refund question by adding the withheld row to the existing batch. The
// company and number are those the plan left in the batch. Without an open question it does
// nothing.
void ForceRefund(ShipBatch& batch, const std::vector<ShipRow>& rows, const std::string& distributor) {
    if (!batch.refundQuestionRow) return;
    const ShipRow& row = rows[*batch.refundQuestionRow];
    BatchBuilder builder(batch, distributor);
    builder.DropRefund(Trim(row.orderNo));
    // A row of channel OTHERS needs no item and counts as sent; another row goes by its order
    // number, without oid.
    const bool sent = row.channel == "OTHERS" || builder.Item(row, false);
    const bool mark = MarksWithNumber(batch.mode) || batch.mode == kNoLogistics;
    for (RowWrite& write : batch.writes) {
        // Only the row asked about changes; the other rows of the label keep the writes they were
        // planned with.
        if (write.id != row.id) continue;
        write.clearRefund = true;
        write.mark = mark && sent;
    }
    // Closing the question keeps a second call from adding the item again.
    batch.refundQuestionRow.reset();
}

// An empty or blank reply sets no flag and refuses nothing, which means the whole batch was taken.
// Otherwise one of the flags is set or the refused numbers are listed.
ShipReply ReadShipReply(const std::string& reply, const std::set<std::string>& sentOrders) {
    ShipReply read;
    const std::size_t begin = reply.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return read;
    // Only line ends are cut at the back. Trailing spaces stay, because they may belong to the
    // three closing characters removed below.
    read.text = reply.substr(begin, reply.find_last_not_of("\r\n") + 1 - begin);
    // The marker has to lie wholly within the first 13 characters; further on it is treated as
    // part of the list.
    if (read.text.substr(0, 13).find("error_") != std::string::npos) {
        read.refusedAuthorisation = true;
        return read;
    }
    // The server closes the list with three characters of its choosing. A reply that lists no
    // order before them ("502", "#ok") is no answer of a batch taken whole: that is the empty one.
    constexpr std::size_t kClosing = 3;
    if (read.text.size() <= kClosing) {
        read.namesNoOrder = true;
        return read;
    }
    // "111,222#ok" leaves "111,222", which makes two refused orders.
    const std::string list = read.text.substr(0, read.text.size() - kClosing);
    std::size_t from = 0;
    while (from <= list.size()) {
        // Without a further comma the entry runs to the end of the list, and `from` then moves
        // past the end, which ends the loop.
        const std::size_t comma = std::min(list.find(',', from), list.size());
        std::string tid = list.substr(from, comma - from);
        tid.erase(0, tid.find_first_not_of(" \t\r\n"));
        tid.erase(tid.find_last_not_of(" \t\r\n") + 1);
        // One name the batch did not send makes the whole reply unreadable. The names gathered so
        // far are dropped, so that nobody acts on half a list.
        if (!sentOrders.count(tid)) {
            read.unreadable = true;
            read.refusedTids.clear();
            return read;
        }
        read.refusedTids.insert(tid);
        from = comma + 1;
    }
    return read;
}

// A refusal by tid clears the mark on the whole label, one by order number only on the rows of
// that platform order. Ticks are still removed. The reply's flags must be examined first: where
// one is set, no order is listed and all marks would stand.
std::vector<RowWrite> AcceptedWrites(const ShipBatch& batch, const ShipReply& reply) {
    std::vector<RowWrite> writes = batch.writes;
    for (RowWrite& write : writes)
        if (reply.refusedTids.count(write.tid) || reply.refusedTids.count(write.orderNo)) write.mark = false;
    return writes;
}

// Unsent orders outrank refunds, and refunds outrank success, so only the most serious outcome
// opens the message.
std::string ShipRunMessage(int mode, const std::string& unsentList, const std::string& refundList,
                           const std::string& partlyShippedList, const std::vector<std::string>& shipped) {
    const std::string advice = std::string("发货失败！") + kMakerShipAdvice;
    if (!unsentList.empty()) {
        if (mode == kOnlineCancel) return "对未发货或已揽收的订单无法取消！";
        // Counts UTF-8 characters, not bytes, by leaving out continuation bytes: "订单" is 2
        // characters in 6 bytes. Lists of up to 30 characters are shown in full.
        const auto characters = std::count_if(unsentList.begin(), unsentList.end(),
                                              [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        return characters <= 30 ? "订单号：" + unsentList + advice : std::string("多个订单") + advice;
    }
    if (!refundList.empty()) return RefundNotice(refundList, partlyShippedList, shipped);
    // WithRouterRefusals recognises this success wording at the start of a message and removes it,
    // so the two texts must stay the same.
    return mode == kOnlineCancel ? "已取消！" : "发货成功！" + RefundNotice({}, partlyShippedList);
}

std::string RefundNotice(const std::string& refundList, const std::string& partlyShippedList,
                         const std::vector<std::string>& shipped) {
    const std::string partly =
        partlyShippedList.empty() ? "" : "以下订单中的退款商品未发货，其余商品已发货：" + partlyShippedList;
    // With no withheld order, the shipped orders are not named and only the partly shipped ones
    // remain, if there are any.
    if (refundList.empty()) return partly;
    const std::string others =
        shipped.empty() ? "" : "其余订单已发货：" + NamedOrders(shipped, shipped.size(), ",", "'") + "。";
    return "以下订单：" + refundList + "为退款中订单，未发货！" + others + partly;
}

std::string UnsavedShipMessage(const std::vector<std::string>& shippedOrders, bool diskFull) {
    std::string text = diskFull ? "已提交发货，但磁盘空间不足，未能保存发货状态，请清理磁盘后刷新订单列表核对。"
                                : "已提交发货，但未能保存发货状态，请刷新订单列表后核对。";
    if (shippedOrders.empty()) return text;
    text += "\n以下订单已发货，但仍显示为未发货：";
    constexpr std::size_t kNamed = 20;
    for (std::size_t i = 0; i < shippedOrders.size() && i < kNamed; ++i)
        text += (i == 0 ? "" : "，") + shippedOrders[i];
    // The figure is the total, not the remainder: 25 orders show 20 numbers and then "等25个订单".
    if (shippedOrders.size() > kNamed) text += "等" + std::to_string(shippedOrders.size()) + "个订单";
    return text;
}

std::vector<std::string> MarkedOrders(const std::vector<RowWrite>& writes) {
    std::vector<std::string> orders;
    for (const RowWrite& write : writes) {
        // A row without an order number is known by its tid. Orders appear once each, in the order
        // of their first marked row.
        const std::string& order = write.orderNo.empty() ? write.tid : write.orderNo;
        if (write.mark && std::find(orders.begin(), orders.end(), order) == orders.end()) orders.push_back(order);
    }
    return orders;
}

bool PddShipAccepted(const std::string& reply) {
    // An error still counts as accepted when it says the parcel is already shipped, signed for or
    // imported before, since the order then stands as shipped on the platform.
    if (reply.find("error_response") != std::string::npos)
        return reply.find("已发货") != std::string::npos || reply.find("已签收") != std::string::npos ||
               reply.find("重复导入") != std::string::npos;
    const std::optional<Json::Value> root = qlk::core::ParseJson(reply);
    if (!root || !root->isObject()) return false;
    const Json::Value& response = (*root)["logistics_online_send_response"];
    if (!response.isObject()) return false;
    const Json::Value& success = response["is_success"];
    // Success is taken as a boolean or as the exact text "true"; a missing or other value counts
    // as refused.
    return success.isBool() ? success.asBool() : success.isString() && success.asString() == "true";
}

std::string PddRefusalWords(const std::string& reply) {
    const std::optional<Json::Value> root = qlk::core::ParseJson(reply);
    if (!root || !root->isObject()) return {};
    const Json::Value& error = (*root)["error_response"];
    if (!error.isObject()) return {};
    std::string said;
    // The more detailed sub_msg is preferred, and error_msg is used only when the first is missing
    // or empty.
    for (const char* key : {"sub_msg", "error_msg"})
        if (error[key].isString() && !error[key].asString().empty()) {
            said = error[key].asString();
            break;
        }
    // A reply is the platform's: a line of it, not a page.
    constexpr std::size_t kLongest = 120;
    if (said.size() > kLongest) {
        // The limit is in bytes, so the cut steps back to the start of a character. After one
        // ASCII letter followed by three-byte characters, byte 120 is the end of a character that
        // began at 118, and the text is cut at 118.
        std::size_t cut = kLongest;
        while (cut > 0 && (static_cast<unsigned char>(said[cut]) & 0xC0) == 0x80) --cut;
        said = said.substr(0, cut) + "…";
    }
    return said;
}

// Tells an order the platform had already shipped from one it accepted just now.
bool PddShippedBefore(const std::string& reply) {
    return reply.find("error_response") != std::string::npos && PddShipAccepted(reply);
}

namespace {

std::string Said(const std::string& words) { return words.empty() ? "" : "拼多多回复“" + words + "”："; }

}  // namespace

std::string PddShipRefusal(const std::string& reply, const std::string& waybill,
                           const std::vector<std::string>& shippedWithIt) {
    const char* const advice = "请确认是否与已揽收单号重复或关联店铺是否已超期需重新获取授权";
    const std::string said = PddRefusalWords(reply);
    // The number went out with another order of the label just now: the platform holds that order
    // for another buyer, and one number reaches one recipient only.
    const bool numberUsed = said.find("单号") != std::string::npos && said.find("使用") != std::string::npos;
    // Both words must occur in the platform's text, and other orders must have left with this
    // number. Otherwise the general advice below applies.
    if (numberUsed && !shippedWithIt.empty()) {
        std::string named;
        for (const std::string& orderNo : shippedWithIt) named += (named.empty() ? "" : "、") + orderNo;
        return Said(said) + "快递单号" + waybill + "已随同一快递单上的订单" + named +
               "发货，拼多多上这些订单的收件人不是同一人，一个快递单号只能发给一个收件人。"
               "请把这个订单从合并的订单中拆分出来，另取快递单号打印后再发货";
    }
    return said.empty() ? advice : "拼多多回复“" + said + "”，" + advice;
}

std::string PddHeldNumberRefusal(const std::string& reply, const std::string& held, const std::string& waybill) {
    // Empty when no number is held or the held one is the number being sent, as the refusal then
    // has nothing to do with a changed number.
    if (held.empty() || held == waybill) return {};
    return Said(PddRefusalWords(reply)) + "这个订单已用快递单号" + held + "发货，拼多多不再接受另一个快递单号" +
           waybill + "，这个包裹仍为未发货，买家查不到它的物流；如需让买家查到，请到拼多多商家后台处理";
}

// If the platform gives words, they alone decide. Without words, a courier that is not Pinduoduo's
// own is taken to be the cause.
bool PddCourierRefused(const std::string& reply, bool pinduoduoCourier) {
    const std::string said = PddRefusalWords(reply);
    if (said.empty()) return !pinduoduoCourier;
    for (const char* named : {"物流公司", "快递公司", "logistics"})
        if (said.find(named) != std::string::npos) return true;
    return false;
}

std::string PddCourierRefusal(const std::string& courier, const std::vector<std::string>& templates) {
    std::string named;
    for (const std::string& name : templates) named += (named.empty() ? "" : "、") + name;
    // The brackets with template names are left out when there is no template to suggest.
    return "快递模板“" + courier + "”的快递公司不能通过拼多多发货，请改用拼多多电子面单模板" +
           (named.empty() ? "" : "（" + named + "）") + "重新获取单号并打印后再发货，或到拼多多商家后台发货";
}

namespace {

// "N个订单发货失败：" and each order with its reason; a box the seller can read: the first of a long
// list, and how many more.
std::string NamedUnshipped(const std::vector<Unshipped>& unshipped) {
    std::string text = std::to_string(unshipped.size()) + "个订单发货失败：";
    constexpr std::size_t kNamed = 20;
    for (std::size_t i = 0; i < unshipped.size() && i < kNamed; ++i)
        text += "\n订单号" + unshipped[i].orderNo + "：" + unshipped[i].reason;
    // Here the remainder is given: of 25 orders 20 are listed and "另有5个" follows.
    if (unshipped.size() > kNamed) text += "\n……另有" + std::to_string(unshipped.size() - kNamed) + "个订单未发货";
    return text;
}

}  // namespace

std::string PddShipRunMessage(int shipped, const std::vector<Unshipped>& unshipped, const std::string& refundList,
                              const std::string& partlyShippedList, const std::vector<std::string>& shippedOrders) {
    const std::string refunds =
        RefundNotice(refundList, partlyShippedList, unshipped.empty() ? shippedOrders : std::vector<std::string>{});
    if (unshipped.empty()) return refundList.empty() ? "发货成功！" + refunds : refunds;
    return "已发货" + std::to_string(shipped) + "个订单，" + NamedUnshipped(unshipped) +
           (refunds.empty() ? "" : "\n" + refunds);
}

std::string WithRouterRefusals(const std::string& message, const std::vector<Unshipped>& unshipped) {
    if (unshipped.empty()) return message;
    const std::string success = "发货成功！";
    // The success wording no longer holds once an order has failed, so it is replaced, while a
    // notice about partly shipped orders behind it is kept.
    if (message.rfind(success, 0) == 0) return NamedUnshipped(unshipped) + message.substr(success.size());
    return message + "\n" + NamedUnshipped(unshipped);
}

std::string PddShipStoppedMessage(int shipped, const std::vector<Unshipped>& unshipped, const std::string& stoppedAt) {
    const std::string network = "请检查网络是否已连接？";
    // If the connection failed before any order had an outcome, there is no progress to report.
    if (shipped == 0 && unshipped.empty()) return network;
    // The order at which the run stopped is itself counted among the unshipped.
    const std::string rest = "\n已发货" + std::to_string(shipped) + "个订单，订单号" + stoppedAt + "及其后的订单未发货";
    return network + rest + (unshipped.empty() ? "。" : "；此前" + NamedUnshipped(unshipped));
}

std::string PddTrackingNumber(const std::string& logisticsId, const std::string& waybill) {
    // For this id the last four characters are dropped, as BatchBuilder::Item does for the
    // distributor: "123456789" becomes "12345", and four characters or fewer become empty.
    if (logisticsId != "344") return waybill;
    return waybill.substr(0, waybill.size() > 4 ? waybill.size() - 4 : 0);
}

// The cast makes bytes of non-ASCII text compare above '9' instead of as negative values.
bool IsLetterCourierCode(const std::string& code) { return !code.empty() && static_cast<unsigned char>(code[0]) > '9'; }

// Lists each platform order of the label, including withheld ones and those of other shops or
// roads, so the caller has to look at `shipping` and `road` before sending.
std::vector<PddShipment> PddShipments(const std::vector<ShipRow>& rows, std::size_t first, const ShipShops& shops) {
    const Order order = OrderAt(rows, first);
    std::vector<PddShipment> shipments;
    for (const qlk::contents::PlatformOrder& platformOrder : qlk::contents::PlatformOrdersOf(ShipLines(rows, order))) {
        PddShipment& shipment = shipments.emplace_back();
        shipment.orderNo = platformOrder.orderNo;
        shipment.shop = ShopOf(rows, order.first, platformOrder, shops);
        shipment.road = RoadOf(shops, shipment.shop, rows[order.first + platformOrder.rows.front()].channel);
        shipment.shipping = platformOrder.shipping;
        // Set as soon as any line is held, even if nothing of the order ships, so it has meaning
        // only together with `shipping`.
        shipment.partly = !platformOrder.held.empty();
        // All rows of the order are included, held ones too, so marking these ids covers the order
        // as a whole.
        for (std::size_t k : platformOrder.rows) shipment.ids.push_back(rows[order.first + k].id);
    }
    return shipments;
}

// Searches from the row after `first` and gives rows.size() when no ticked order is left.
std::size_t NextTickedOrder(const std::vector<ShipRow>& rows, std::size_t first) {
    std::size_t i = first + 1;
    while (i < rows.size() && rows[i].gid != 1) ++i;
    return i;
}

}  // namespace qlk::download
