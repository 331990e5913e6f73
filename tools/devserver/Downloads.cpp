// The Taobao order download of the maker's data service: trades of the sandbox Taobao shops page by
// page (orderth.jsp over a range, orderih.jsp over a window of at most a day), the seller memo and
// buyer message of one trade, and the renewal of a shop's token. 沙箱淘宝店 answers in GBK (one of
// its goods titles holds a character whose second byte is "\"), 沙箱淘宝二店 in UTF-8.
// The control path makes the service refuse, drop, stall, fail the detail requests or refuse a
// token renewal.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "Endpoints.h"
#include "Numbers.h"
#include "Sandbox.h"
#include "SandboxOrders.h"
#include "platform/net/Base64.h"

namespace devserver {

namespace {

namespace fs = std::filesystem;

// Stall and Drop act in Delivered, on a reply that is already built. The other faults are tested
// by the handlers: Refuse in OrderPage, Detail in TradeDetail, Expire in TokenRenewal and in
// PddOrderMethod. A new value also needs a name in the map of the control path, or no request can
// select it.
enum class Fault { None, Refuse, Drop, Stall, Detail, Expire };
// Guards fault, which the control path writes while other requests may be reading it.
std::mutex faultMutex;
Fault fault = Fault::None;

// Returns a copy, so the lock is already released when a caller goes on to stall and the control
// path can still change the fault meanwhile.
Fault CurrentFault() {
    std::lock_guard lock(faultMutex);
    return fault;
}

// Trades per page of OrderPage. The request has no say in it, unlike the page_size of
// PddOrderList.
constexpr int kPageSize = 40;

// The session token tells which shop a request speaks for, the refresh token does the same for a
// renewal, and user picks the shop's order lines. With utf8 false the shop's replies are converted
// to GBK.
struct Shop {
    std::string user;
    std::string session;
    std::string refresh;
    bool utf8 = false;
};

// Entries 0 and 2 of the sandbox's shops are the Taobao ones; entry 1 is the shop PddOrders reads.
// The list is static and const, so the pointers handed out by ShopOfSession stay valid until the
// program ends.
const std::vector<Shop>& Shops() {
    static const std::vector<Shop> shops = {
        {qlksandbox::Shops()[0].user, sandbox::kTaobaoSession, sandbox::kTaobaoRefresh, false},
        {qlksandbox::Shops()[2].user, qlksandbox::kTaobaoSecondSession, qlksandbox::kTaobaoSecondRefresh, true},
    };
    return shops;
}

// Null means no shop holds this session, which callers must check before they use the shop.
const Shop* ShopOfSession(const std::string& session) {
    for (const Shop& shop : Shops())
        if (shop.session == session) return &shop;
    return nullptr;
}

// The finished JSON is stored once and pasted into every page that lists the trade. The separate
// strings repeat what the handlers need without parsing it: times and status for filtering, memo
// and message for TradeDetail, recipient for TaobaoShopOrders.
struct Trade {
    std::string tid, status, created, paid, modified, memo, message, recipient;
    bool cod = false;
    std::string json;
};

using qlksandbox::FormatTime;

// The Unix seconds of a time a request names, or -1 when it names none.
std::time_t TimeOf(const std::string& text) {
    // The six numbers are scanned just to check the shape and are then thrown away. A date without
    // a time of day yields three of them and so gives -1.
    int parts[6];
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &parts[0], &parts[1], &parts[2], &parts[3], &parts[4],
                    &parts[5]) != 6)
        return -1;
    return qlksandbox::ParseTime(text);
}

// A missing column reads as empty text, so callers can't tell it from a column that is present but
// blank.
std::string Field(const qlksandbox::Row& row, const char* column) {
    auto found = row.find(column);
    return found == row.end() ? std::string() : found->second;
}

// Whom an order goes to, as its platform knows the address behind the order: the orders of one
// buyer's address hold the same text.
std::string RecipientKey(const qlksandbox::Row& head) {
    // The tab after each column, blank ones included, keeps the borders apart: "ab" followed by ""
    // must not give the same key as "a" followed by "b".
    std::string key;
    for (const char* column : {"oaid", "name", "手机", "固话", "省", "城市", "区", "town", "详细地址"})
        key += Field(head, column) + "\t";
    return key;
}

// A text outside the table counts as waiting to be sent.
std::string StatusOf(const std::string& statu) {
    static const std::map<std::string, std::string> statuses = {{"等待发货", "WAIT_SELLER_SEND_GOODS"},
                                                                {"已发货", "WAIT_BUYER_CONFIRM_GOODS"},
                                                                {"已成功", "TRADE_FINISHED"},
                                                                {"待付款", "WAIT_BUYER_PAY"},
                                                                {"已关闭", "TRADE_CLOSED"}};
    auto found = statuses.find(statu);
    return found == statuses.end() ? "WAIT_SELLER_SEND_GOODS" : found->second;
}

// Blank or unknown refund texts become NO_REFUND, so a line without any refund needs no special
// case.
std::string RefundStatusOf(const std::string& refund) {
    static const std::map<std::string, std::string> states = {{"已申请", "WAIT_SELLER_AGREE"},
                                                              {"已同意", "WAIT_BUYER_RETURN_GOODS"},
                                                              {"已退货", "WAIT_SELLER_CONFIRM_GOODS"},
                                                              {"已拒绝", "SELLER_REFUSE_BUYER"},
                                                              {"已退款", "SUCCESS"}};
    auto found = states.find(refund);
    return found == states.end() ? "NO_REFUND" : found->second;
}

// Gives two decimals, so 12.5 becomes "12.50".
std::string Money(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Escapes the value but not the key, so keys must be plain names. The text is still UTF-8 here,
// where no byte of a multi-byte character can look like a quote or backslash. ShopReply converts
// the finished JSON afterwards, so a GBK second byte equal to "\" goes out without a backslash
// before it.
std::string Member(const std::string& key, const std::string& text) {
    return Quoted(key) + ":" + Quoted(JsonEscaped(text));
}

// One trade in the platform's own shape, from the lines of one order number.
Trade MakeTrade(const std::vector<const qlksandbox::Row*>& lines, std::time_t now, int index) {
    // Order-wide columns are read from the first line alone, so lines must not be empty and is
    // expected to repeat those columns on each row.
    const qlksandbox::Row& head = *lines.front();
    Trade trade;
    trade.tid = Field(head, "订单号");
    trade.status = StatusOf(Field(head, "statu"));
    trade.created = Field(head, "creatime");
    trade.paid = Field(head, "pay_time");
    trade.cod = Field(head, "type") == "cod";
    // Most trades last changed when they were paid; every seventh changed minutes ago.
    trade.modified =
        index % 7 == 3 ? FormatTime(now - 60 * (1 + index % 9)) : (trade.paid.empty() ? trade.created : trade.paid);
    trade.memo = Field(head, "卖家备注");
    trade.message = Field(head, "买家留言");

    double goods = 0;
    std::string orders;
    for (size_t i = 0; i < lines.size(); ++i) {
        const qlksandbox::Row& line = *lines[i];
        // std::stod and std::stoi throw on blank text, so each order line must hold a price and a
        // quantity. The freight further down may be blank and is replaced by "0" before it is
        // parsed.
        const double price = std::stod(Field(line, "单价"));
        const int quantity = std::stoi(Field(line, "数量"));
        goods += price * quantity;
        std::string order = "{" + Member("oid", Field(line, "oid")) + ",\"num\":" + std::to_string(quantity);
        // The id is written as a bare JSON number, so a blank one has to be left out altogether; a
        // key with nothing after the colon would break the whole document.
        if (const std::string id = Field(line, "num_iid"); !id.empty()) order += ",\"num_iid\":" + id;
        order += "," + Member("outer_iid", Field(line, "商家编码"));
        // Some lines carry the code of their SKU beside the item's.
        order += "," + Member("outer_sku_id", i % 2 == 1 ? Field(line, "商家编码") + "-S" : "");
        order += "," + Member("pic_path", Field(line, "pic")) + "," + Member("price", Field(line, "单价"));
        order += "," + Member("refund_status", RefundStatusOf(Field(line, "退款"))) + ",\"seller_type\":\"C\"";
        order += "," + Member("sku_properties_name", Field(line, "规格")) + "," + Member("title", Field(line, "品名"));
        order += "," + Member("total_fee", Money(price * quantity)) + "}";
        // The comma goes in front of each order but the first, so the list never ends with one.
        orders += (orders.empty() ? "" : ",") + order;
    }
    const double freight = std::stod(Field(head, "运费").empty() ? "0" : Field(head, "运费"));
    const std::string town = Field(head, "town");
    // The stored address is copied because only the JSON shows the lengthened form; RecipientKey
    // reads the untouched columns of the row.
    std::string address = Field(head, "详细地址");
    // The marketplace repeats the town and the whole region in front of some addresses.
    if (!town.empty() && index % 2 == 0)
        address = town + Field(head, "省") + Field(head, "城市") + Field(head, "区") + town + address;
    std::string json = "{" + Member("buyer_nick", Field(head, "buyer_nick")) + "," + Member("created", trade.created);
    json += ",\"has_buyer_message\":" + std::string(trade.message.empty() ? "false" : "true");
    json += "," + Member("modified", trade.modified) + "," + Member("oaid", Field(head, "oaid"));
    json += ",\"orders\":{\"order\":[" + orders + "]}";
    // An unpaid trade has no pay_time member at all, rather than an empty one.
    if (!trade.paid.empty()) json += "," + Member("pay_time", trade.paid);
    // The payment is the sum of price times quantity over the lines plus the freight: two pieces
    // at 10.00 with 5.00 freight give "25.00".
    json += "," + Member("payment", Money(goods + freight)) + "," + Member("post_fee", Money(freight));
    json += "," + Member("receiver_address", address) + "," + Member("receiver_city", Field(head, "城市"));
    json += "," + Member("receiver_district", Field(head, "区")) + "," + Member("receiver_mobile", Field(head, "手机"));
    json += "," + Member("receiver_name", Field(head, "name"));
    if (const std::string phone = Field(head, "固话"); !phone.empty()) json += "," + Member("receiver_phone", phone);
    json += "," + Member("receiver_state", Field(head, "省"));
    if (!town.empty()) json += "," + Member("receiver_town", town);
    // The flag is a bare number like num_iid, but here a blank becomes 0, so the member is present
    // in each trade.
    json += ",\"seller_flag\":" + (Field(head, "旗帜").empty() ? std::string("0") : Field(head, "旗帜"));
    json += "," + Member("status", trade.status) + "," + Member("tid", trade.tid);
    json += "," + Member("trade_from", Field(head, "trade_from")) + "," + Member("type", trade.cod ? "cod" : "fixed");
    if (trade.cod) json += ",\"cod_fee\":\"5.00\"";
    json += "," + Member("yfx_fee", Field(head, "运费险").empty() ? "0.00" : Field(head, "运费险")) + "}";
    trade.json = std::move(json);
    trade.recipient = RecipientKey(head);
    return trade;
}

// byTid maps an order number to its position in trades. Positions are used rather than pointers
// because the vector may move its elements while it grows.
struct ShopTrades {
    std::vector<Trade> trades;
    std::map<std::string, size_t> byTid;
};

// The trades of a shop, made on first use from the sandbox's order lines as of the server's start.
const ShopTrades& TradesOf(const Shop& shop, const Config& config) {
    // The lock is held while the trades are made, so two first requests can't build the same shop
    // twice. Once made, an entry is not changed again, and a std::map keeps its elements in place
    // when others are added, so the returned reference can be read after the lock is gone.
    static std::mutex mutex;
    static std::map<std::string, ShopTrades> made;
    // Eight hours are added so that the formatted text shows China time. The value is fixed at the
    // first call, and all shops share it.
    static const std::time_t start = std::time(nullptr) + 8 * 3600;
    std::lock_guard lock(mutex);
    if (auto found = made.find(shop.user); found != made.end()) return found->second;
    ShopTrades& trades = made[shop.user];
    // The picture addresses are built from the origin of the config passed in at this first call
    // and stay that way in the cached JSON.
    const std::vector<qlksandbox::Row> rows = qlksandbox::ShopOrderLines(shop.user, qlksandbox::ReadRegions(DataDir()),
                                                                         FormatTime(start), config.origin + "/pic/");
    // Holds pointers into rows, so both live just for this function; MakeTrade copies what it
    // keeps into strings.
    std::map<std::string, std::vector<const qlksandbox::Row*>> lines;
    // Remembers the order in which numbers first appear. The map alone would sort them, which
    // would change each trade's index and with it the variations MakeTrade derives from that
    // index.
    std::vector<std::string> order;
    for (const qlksandbox::Row& row : rows) {
        const std::string number = Field(row, "订单号");
        if (!lines.count(number)) order.push_back(number);
        lines[number].push_back(&row);
    }
    for (const std::string& number : order) {
        // The position has to be noted before the push: the first trade gets 0, matching its place
        // in the vector.
        trades.byTid[number] = trades.trades.size();
        trades.trades.push_back(MakeTrade(lines[number], start, static_cast<int>(trades.trades.size())));
    }
    return trades;
}

// Takes UTF-8 in both cases; the conversion to GBK is the last step, after all JSON has been put
// together.
Reply ShopReply(const Shop& shop, const std::string& utf8) { return shop.utf8 ? JsonReply(utf8) : GbkReply(utf8); }

// Without a shop the encoding can't be looked up, so an unknown session is answered in GBK.
Reply Refusal(const Shop* shop) {
    const std::string text =
        R"({"error_response":{"code":27,"msg":"Invalid session:Session not exist","sub_code":"invalid-sessionkey"}})";
    return shop ? ShopReply(*shop, text) : GbkReply(text);
}

// Stalls or drops as the control path asks.
Reply Delivered(Reply reply) {
    // Reads the fault once, so both tests below see the same value even when the control path
    // changes it during a stall. A stalled reply is still returned with its full body afterwards.
    const Fault now = CurrentFault();
    if (now == Fault::Stall) numbers::StallPastReadTimeout();
    if (now == Fault::Drop) reply.drop = true;
    return reply;
}

// Only the type "cod" narrows the result; other types let every trade through. The two ALL_ names
// are search words that no trade carries as its own status, so they are translated before the
// plain comparison.
bool StatusMatches(const Trade& trade, const std::string& status, const std::string& type) {
    if (type == "cod" && !trade.cod) return false;
    if (status.empty()) return true;
    if (status == "ALL_WAIT_PAY") return trade.status == "WAIT_BUYER_PAY";
    if (status == "ALL_CLOSED") return trade.status == "TRADE_CLOSED";
    return trade.status == status;
}

// With window set, trades are picked by the time they last changed, otherwise by the time they
// were created. The checks run in a fixed order: session, readable times, length of the window,
// and only then the search.
Reply OrderPage(const Config& config, const Request& request, bool window) {
    const Shop* shop = ShopOfSession(request.Field("sess"));
    if (!shop || CurrentFault() == Fault::Refuse) return Delivered(Refusal(shop));
    const std::time_t from = TimeOf(request.Field("start")), to = TimeOf(request.Field("end"));
    const std::string response = window ? "trades_sold_increment_get_response" : "trades_sold_get_response";
    if (from < 0 || to < 0)
        return Delivered(ShopReply(*shop, R"({"error_response":{"code":40,"msg":"Invalid arguments:start"}})"));
    // A span of exactly 86400 seconds is accepted; one second more is refused. The limit applies
    // to the window search alone.
    if (window && to - from > 24 * 3600)
        return Delivered(ShopReply(
            *shop, R"({"error_response":{"code":15,"msg":"Remote service error","sub_msg":"时间跨度不能超过一天"}})"));
    const std::string status = request.Field("status"), type = request.Field("type");
    std::vector<const Trade*> found;
    for (const Trade& trade : TradesOf(*shop, config).trades) {
        const std::string& time = window ? trade.modified : trade.created;
        const std::time_t at = TimeOf(time);
        // Both ends of the range count, so a trade exactly on the border of two adjoining ranges
        // turns up in both.
        if (at >= from && at <= to && StatusMatches(trade, status, type)) found.push_back(&trade);
    }
    // A missing, unreadable, zero or negative page becomes page 1, which also keeps the unsigned
    // multiplication below from wrapping.
    const int page = std::max(1, std::atoi(request.Field("page").c_str()));
    const size_t first = static_cast<size_t>(page - 1) * kPageSize;
    // With 85 matches, page 2 covers positions 40 to 79 and 80 < 85 announces another page. Page 3
    // starts at 80, lists five trades and reports no more. A page past the end gives an empty
    // list.
    const bool more = first + kPageSize < found.size();
    std::string list;
    for (size_t i = first; i < found.size() && i < first + kPageSize; ++i)
        list += (list.empty() ? "" : ",") + found[i]->json;
    return Delivered(ShopReply(*shop, "{\"" + response + "\":{\"has_next\":" + (more ? "true" : "false") +
                                          ",\"total_results\":" + std::to_string(found.size()) +
                                          ",\"trades\":{\"trade\":[" + list + "]}}}"));
}

// With message set it answers with the buyer's message, otherwise with the seller's memo, each
// under its own key. Refuse has no effect here, so details can still be read while the order pages
// are refused.
Reply TradeDetail(const Config& config, const Request& request, bool message) {
    const Shop* shop = ShopOfSession(request.Field("sess"));
    if (!shop) return Refusal(shop);
    // Drops the connection for details alone, so the order pages keep working and a client meets a
    // trade whose memo can't be fetched.
    if (CurrentFault() == Fault::Detail) return Reply{.body = "", .drop = true};
    const ShopTrades& trades = TradesOf(*shop, config);
    auto found = trades.byTid.find(request.Field("tid"));
    if (found == trades.byTid.end())
        return ShopReply(*shop, R"({"error_response":{"code":40,"msg":"trade not exist"}})");
    const Trade& trade = trades.trades[found->second];
    const std::string key = message ? "buyer_message" : "seller_memo";
    return Delivered(ShopReply(*shop, "{\"trade_fullinfo_get_response\":{\"trade\":{" +
                                          Member(key, message ? trade.message : trade.memo) + "," +
                                          Member("tid", trade.tid) + "}}}"));
}

// The shop is found by its refresh token, since the session may be what has run out. An unknown
// token and the Expire fault give the same answer, so a client can't tell them apart.
Reply TokenRenewal(const Request& request) {
    const std::string refresh = request.Field("resess");
    const Shop* owner = nullptr;
    for (const Shop& shop : Shops())
        if (shop.refresh == refresh) owner = &shop;
    if (!owner || CurrentFault() == Fault::Expire)
        return GbkReply(R"({"error":"invalid_grant","error_description":"refresh token expired"})");
    // The stand-in hands out the same tokens again, so the other services go on knowing them.
    return Delivered(JsonReply("{\"w1_expires_in\":86400,\"refresh_token_valid_time\":2592000000," +
                               Member("access_token", owner->session) + ",\"r2_expires_in\":259200," +
                               Member("refresh_token", owner->refresh) + ",\"token_type\":\"Bearer\"}"));
}

// ---- the Pinduoduo router's order lists and receiver decryption

std::string Cipher(const std::string& plain) { return "~" + Base64Encode(plain) + "~"; }

// Like Trade, it keeps the finished JSON beside the few fields the search needs. Here statu stays
// in the sandbox's own wording, and PddOrderList translates the requested code instead.
struct PddOrder {
    std::string sn, confirm, changed, statu, recipient;
    std::string json;
};

// After-sales and refund states of a refund text of the sandbox.
std::pair<int, int> RefundStatesOf(const std::string& refund) {
    if (refund == "已申请") return {3, 3};
    if (refund == "已同意") return {4, 3};
    if (refund == "已退货") return {5, 3};
    if (refund == "已拒绝") return {6, 1};
    if (refund == "已退款") return {10, 4};
    return {0, 1};
}

// Builds one order as MakeTrade does, from the lines of one order number, but encrypts the
// receiver's name, phone and address. The lines must not be empty.
PddOrder MakePddOrder(const std::vector<const qlksandbox::Row*>& lines, std::time_t now, int index) {
    const qlksandbox::Row& head = *lines.front();
    PddOrder order;
    order.sn = Field(head, "订单号");
    order.confirm = Field(head, "pay_time");
    order.statu = Field(head, "statu");
    order.changed = index % 7 == 3 ? FormatTime(now - 60 * (1 + index % 9)) : order.confirm;
    std::string items;
    double goods = 0;
    // Ends up as the index of the last line with a refund text, or stays -1 when there is none.
    // That line alone decides the states of the whole order.
    int refunded = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const qlksandbox::Row& line = *lines[i];
        const double price = std::stod(Field(line, "单价"));
        const int count = std::stoi(Field(line, "数量"));
        goods += price * count;
        if (!Field(line, "退款").empty()) refunded = static_cast<int>(i);
        // goods_id and goods_price go in as bare numbers straight from the row, so both columns
        // must be filled.
        std::string item = "{\"goods_count\":" + std::to_string(count) + ",\"goods_id\":" + Field(line, "num_iid") +
                           "," + Member("goods_img", Field(line, "pic")) + "," +
                           Member("goods_name", Field(line, "品名")) + ",\"goods_price\":" + Field(line, "单价") + "," +
                           Member("goods_spec", Field(line, "规格")) + "," +
                           Member("outer_goods_id", Field(line, "商家编码")) + "," +
                           Member("outer_id", i % 2 == 1 ? Field(line, "商家编码") + "-S" : "");
        // Items carry a refund state of their own only when there are several; for a single item
        // the order's state says it all.
        if (lines.size() > 1)
            item += ",\"refund_status\":" + std::to_string(RefundStatesOf(Field(line, "退款")).second);
        // Order index 4, second line gives 880000 + 40 + 1 = 880041. The ids stay distinct as long
        // as no order has more than ten lines.
        item += ",\"sku_id\":" + std::to_string(880000 + index * 10 + static_cast<int>(i)) + "}";
        items += (items.empty() ? "" : ",") + item;
    }
    const auto [afterSales, refundStatus] =
        RefundStatesOf(refunded >= 0 ? Field(*lines[static_cast<size_t>(refunded)], "退款") : "");
    const double postage = std::stod(Field(head, "运费").empty() ? "0" : Field(head, "运费"));
    std::string detail = Field(head, "详细地址");
    // Some addresses long enough for their ciphertexts to pass 255 characters.
    if (index % 10 == 5)
        detail +=
            "（快递请放小区东门快递柜，如柜满请放门卫室，周末也可送货，送货前请先电话联系，谢谢配合；"
            "如电话未接通请发短信告知，取件码请一并发送，另请勿放在物业前台）";
    // Orders 4, 14, 24 and so on give the landline number, provided they have one; the others give
    // the mobile number.
    const std::string phone =
        index % 10 == 4 && !Field(head, "固话").empty() ? Field(head, "固话") : Field(head, "手机");
    std::string json = "{\"after_sales_status\":" + std::to_string(afterSales) + "," +
                       Member("buyer_memo", Field(head, "买家留言")) + "," + Member("city", Field(head, "城市"));
    if (!order.confirm.empty()) json += "," + Member("confirm_time", order.confirm);
    json += "," + Member("created_time", Field(head, "creatime")) + ",\"item_list\":[" + items + "]," +
            Member("order_sn", order.sn) + ",\"pay_amount\":" + Money(goods + postage) +
            ",\"postage\":" + Money(postage) + "," + Member("province", Field(head, "省")) + "," +
            Member("receiver_address", Cipher(detail)) + "," + Member("receiver_name", Cipher(Field(head, "name"))) +
            "," + Member("receiver_phone", Cipher(phone)) + ",\"refund_status\":" + std::to_string(refundStatus) + "," +
            Member("town", Field(head, "区")) + "," + Member("tracking_number", Field(head, "快递单号")) + "}";
    order.json = std::move(json);
    order.recipient = RecipientKey(head);
    return order;
}

// Works like TradesOf for the single Pinduoduo shop, with an empty vector standing for "not made
// yet". Orders aren't altered after they are built, so the reference can be read without the lock.
const std::vector<PddOrder>& PddOrders(const Config& config) {
    static std::mutex mutex;
    static std::vector<PddOrder> orders;
    static const std::time_t start = std::time(nullptr) + 8 * 3600;
    std::lock_guard lock(mutex);
    if (!orders.empty()) return orders;
    const std::vector<qlksandbox::Row> rows = qlksandbox::ShopOrderLines(
        qlksandbox::Shops()[1].user, qlksandbox::ReadRegions(DataDir()), FormatTime(start), config.origin + "/pic/");
    std::map<std::string, std::vector<const qlksandbox::Row*>> lines;
    std::vector<std::string> numbers;
    for (const qlksandbox::Row& row : rows) {
        const std::string number = Field(row, "订单号");
        if (!lines.count(number)) numbers.push_back(number);
        lines[number].push_back(&row);
    }
    for (const std::string& number : numbers)
        orders.push_back(MakePddOrder(lines[number], start, static_cast<int>(orders.size())));
    return orders;
}

// Router errors have their own shape, with error_code and error_msg, unlike the Taobao error
// replies above.
Reply RouterFailure(int code, const std::string& message) {
    return JsonReply("{\"error_response\":{\"error_code\":" + std::to_string(code) + "," +
                     Member("error_msg", message) + ",\"request_id\":\"sandbox\"}}");
}

// More than this many list requests within a second is a burst the router refuses.
bool Burst() {
    // A sliding window: times older than a second are removed, then the present call is added, so
    // the 21st call within a second is the first to be refused. Refused calls count too, so a
    // client that keeps retrying at that rate stays refused.
    static std::mutex mutex;
    static std::vector<std::chrono::steady_clock::time_point> recent;
    std::lock_guard lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(recent, [&](auto at) { return now - at > std::chrono::seconds(1); });
    recent.push_back(now);
    return recent.size() > 20;
}

Reply PddOrderList(const Config& config, const std::string& method,
                   const std::vector<std::pair<std::string, std::string>>& pairs) {
    // The increment method searches by last change and allows 30 minutes; the plain list searches
    // by confirmation time and allows 24 hours. Both read the range from the same two parameters.
    const bool increment = method == "pdd.order.number.list.increment.get";
    if (Burst()) return RouterFailure(70031, "调用过于频繁，请调整调用频率");
    const long long from = std::atoll(PairValue(pairs, "start_confirm_at").c_str());
    const long long to = std::atoll(PairValue(pairs, "end_confirm_at").c_str());
    if (to - from > (increment ? 1800 : 86400))
        return RouterFailure(10001, increment ? "时间间隔不能超过30分钟" : "时间间隔不能超过24小时");
    const std::string status = PairValue(pairs, "order_status");
    static const std::map<std::string, std::string> statuses = {{"1", "等待发货"}, {"2", "已发货"}, {"3", "已成功"}};
    std::vector<const PddOrder*> found;
    for (const PddOrder& order : PddOrders(config)) {
        // The request gives Unix seconds while the order holds China time as text, so eight hours
        // are taken off before comparing.
        const std::time_t at = TimeOf(increment ? order.changed : order.confirm) - 8 * 3600;
        // Orders without a confirmation time are left out in both searches, even when their last
        // change lies inside the range.
        if (order.confirm.empty() || at < from || at > to) continue;
        // No status means all orders; a code outside the table matches none.
        if (!status.empty() && (!statuses.count(status) || statuses.at(status) != order.statu)) continue;
        found.push_back(&order);
    }
    const int page = std::max(1, std::atoi(PairValue(pairs, "page").c_str()));
    // A missing page_size becomes 1, so such a request gets one order per page. Page 2 with a size
    // of 50 covers positions 50 to 99, while total_count still reports all matches.
    const int size = std::max(1, std::atoi(PairValue(pairs, "page_size").c_str()));
    std::string list;
    for (size_t i = static_cast<size_t>(page - 1) * size; i < found.size() && i < static_cast<size_t>(page) * size; ++i)
        list += (list.empty() ? "" : ",") + found[i]->json;
    const std::string head = increment ? "order_sn_increment_get_response" : "order_list_get_response";
    const std::string key = increment ? "order_sn_list" : "order_list";
    return Delivered(JsonReply("{\"" + head + "\":{\"total_count\":" + std::to_string(found.size()) + ",\"" + key +
                               "\":[" + list + "],\"request_id\":\"sandbox\"}}"));
}

// Searches the raw text instead of parsing JSON, so keys, colon and quotes must stand together
// without spaces. One malformed cipher fails the whole batch.
Reply PddDecrypt(const std::vector<std::pair<std::string, std::string>>& pairs) {
    const std::string list = PairValue(pairs, "data_list");
    std::string answers;
    for (size_t at = 0; (at = list.find("\"encrypted_data\":\"", at)) != std::string::npos;) {
        // 18 is the length of the marker just found, so at now points to the first character of
        // the cipher; the 12 further down does the same for data_tag.
        at += 18;
        const std::string cipher = list.substr(at, list.find('"', at) - at);
        // Searches backwards for the nearest tag, so a tag must stand before its cipher within the
        // same entry.
        const size_t tagAt = list.rfind("\"data_tag\":\"", at);
        const std::string tag = tagAt == std::string::npos
                                    ? std::string()
                                    : list.substr(tagAt + 12, list.find('"', tagAt + 12) - tagAt - 12);
        std::string plain;
        if (cipher.size() < 3 || cipher.front() != '~' || cipher.back() != '~' ||
            (plain = Base64Decode(cipher.substr(1, cipher.size() - 2))).empty())
            return RouterFailure(10001, "密文格式错误");
        answers += (answers.empty() ? "" : ",") + std::string("{") + Member("data_tag", tag) + ",\"data_type\":1," +
                   Member("decrypted_data", plain) + "," + Member("encrypted_data", cipher) + "}";
    }
    return Delivered(JsonReply("{\"open_decrypt_mask_batch_response\":{\"data_decrypt_list\":[" + answers + "]}}"));
}

}  // namespace

// Returns order number to recipient key for one shop. No value means the session is unknown,
// whereas an empty map means a known shop without orders.
std::optional<std::map<std::string, std::string>> TaobaoShopOrders(const Config& config, const std::string& session) {
    const Shop* shop = ShopOfSession(session);
    if (!shop) return std::nullopt;
    std::map<std::string, std::string> recipients;
    const ShopTrades& trades = TradesOf(*shop, config);
    for (const auto& [tid, index] : trades.byTid) recipients[tid] = trades.trades[index].recipient;
    return recipients;
}

// Gives the same kind of key as TaobaoShopOrders, so orders to one address can be recognised by
// comparing the texts.
std::optional<std::string> PddOrderRecipient(const Config& config, const std::string& orderSn) {
    for (const PddOrder& order : PddOrders(config))
        if (order.sn == orderSn) return order.recipient;
    return std::nullopt;
}

// No value tells the caller that the method isn't one of the three handled here, so it can try
// elsewhere. The method is checked before the fault, so Expire doesn't touch other router methods.
std::optional<Reply> PddOrderMethod(const Config& config, const std::string& method,
                                    const std::vector<std::pair<std::string, std::string>>& pairs) {
    if (method != "pdd.order.list.get" && method != "pdd.order.number.list.increment.get" &&
        method != "pdd.open.decrypt.mask.batch")
        return std::nullopt;
    if (CurrentFault() == Fault::Expire) return RouterFailure(10019, "access_token已过期");
    if (method == "pdd.open.decrypt.mask.batch") return PddDecrypt(pairs);
    return PddOrderList(config, method, pairs);
}

// The handlers capture config by value, so they don't depend on the caller's object after this
// returns. The two order paths share OrderPage and the two detail paths share TradeDetail, told
// apart by the last argument.
void AddDownloadEndpoints(EndpointTable& table, const Config& config) {
    table.Add("POST", "/qlkdata/qk/orderth.jsp", [config](const Request& r) { return OrderPage(config, r, false); });
    table.Add("POST", "/qlkdata/qk/orderih.jsp", [config](const Request& r) { return OrderPage(config, r, true); });
    table.Add("POST", "/qlkdata/qk/orderfu.jsp", [config](const Request& r) { return TradeDetail(config, r, false); });
    table.Add("POST", "/qlkdata/qk/orderfull.jsp", [config](const Request& r) { return TradeDetail(config, r, true); });
    table.Add("POST", "/qlkdata/qk/token.jsp", TokenRenewal);
    // The empty method lets any HTTP method set the fault. It stays in force until another is
    // named, and "none" ends it; an unknown name gets status 400 and leaves the present fault
    // alone.
    table.Add("", "/devserver/download", [](const Request& request) {
        static const std::map<std::string, Fault> names = {{"none", Fault::None},     {"refuse", Fault::Refuse},
                                                           {"drop", Fault::Drop},     {"stall", Fault::Stall},
                                                           {"detail", Fault::Detail}, {"expire", Fault::Expire}};
        auto found = names.find(request.Field("fault"));
        if (found == names.end()) return Reply{.status = 400, .body = "unknown fault", .contentType = "text/plain"};
        std::lock_guard lock(faultMutex);
        fault = found->second;
        return Reply{.body = "ok", .contentType = "text/plain"};
    });
}

}  // namespace devserver
