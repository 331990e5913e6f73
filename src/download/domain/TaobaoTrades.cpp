#include "download/domain/TaobaoTrades.h"

#include <map>

#include "platform/text/Gbk.h"

namespace qlk::download {

namespace {

using json::Boolean;
using json::Integer;
using json::Number;
using json::Text;

// The trade's values that later columns and the line rows repeat.
struct Held {
    std::string nick, name, province, city, district, town, detail, full, mobile, phone, phoneText, oaid;
    std::string created, payTime, kind, status;
};

// A status in the table with an empty text clears the column, so CLOSED wipes an earlier 已申请. A
// status not in the table keeps the text the row already has.
std::string RefundText(const std::string& refundStatus, const std::string& current) {
    static const std::map<std::string, std::string> texts = {
        {"NO_REFUND", ""},
        {"WAIT_SELLER_AGREE", "已申请"},
        {"WAIT_BUYER_RETURN_GOODS", "已同意"},
        {"WAIT_SELLER_CONFIRM_GOODS", "已退货"},
        {"SELLER_REFUSE_BUYER", "已拒绝"},
        {"CLOSED", ""},
        {"SUCCESS", "已退款"},
    };
    auto found = texts.find(refundStatus);
    return found == texts.end() ? current : found->second;
}

// The platform's address repeats the town in front of the whole address: the repetition goes.
// Compared on GBK bytes, as the marketplace lays the address out.
void ApplyTownRule(Held& held) {
    const std::size_t townBytes = qlk::text::ByteLength(held.town);
    const std::string detail = gbk::FromUtf8(held.detail);
    const std::string province = gbk::FromUtf8(held.province);
    // Six GBK bytes are three Chinese characters. With town 城关镇 (6 bytes) and detail
    // 城关镇浙江省杭州市西湖区城关镇文三路1号, the bytes from the 7th on are 浙江省, which matches the province, so
    // 浙江省杭州市西湖区城关镇 is cut below and 城关镇文三路1号 remains. Any other start leaves the address as it is.
    if (gbk::Sub(detail, static_cast<int>(townBytes) + 1, 6) != gbk::Sub(province, 1, 6)) return;
    const std::string repeated = held.province + held.city + held.district + held.town;
    if (const std::size_t at = held.detail.find(repeated); at != std::string::npos && !repeated.empty())
        held.detail.erase(at, repeated.size());
}

// The pointer leads into the object itself and holds only as long as the trade does. An empty
// object gives null, which later reads as a trade without lines.
const Json::Value* FirstMember(const Json::Value& object) {
    const std::vector<std::string> names = object.getMemberNames();
    return names.empty() ? nullptr : &object[names.front()];
}

// Serves a single trade: Map moves the stored rows and the result out of the object, so a second
// call would start from emptied members.
class TradeMapping {
public:
    TradeMapping(std::vector<OrderRow> stored, const TradeDetails& details, const MappingSettings& settings,
                 std::function<std::vector<OrderRow>()> joinedRows)
        : stored_(std::move(stored)), details_(details), settings_(settings), joinedRows_(std::move(joinedRows)) {}

    MappedTrade Map(const Json::Value& trade) {
        if (!trade.isObject()) throw EUnreadableTrade("a trade is no object");
        const std::optional<std::string> number = TradeNumber(trade);
        if (!number || number->empty()) throw EUnreadableTrade("a trade has no tid");
        out_.orderNo = *number;
        // The trade and its first line count as one, and Lines adds one for each further line: a
        // trade of three lines counts 3.
        out_.counted = 1;
        // The trade's line list is the first member of its last object member.
        ForEachMember(trade, [this](const std::string&, const Json::Value& value) {
            if (value.isObject()) lines_ = FirstMember(value);
        });
        // Each line of a trade is an order row of its own; the merge joins them when the seller has it on.
        rows_.emplace(std::move(stored_), LineIdentities(), qlk::contents::LineForm::PerLine, settings_.orderContents,
                      settings_.rowsOfOrder);
        ForEachMember(trade, [this](const std::string& name, const Json::Value& value) { TradeKey(name, value); });
        if (lines_) Lines(*lines_);
        out_.rows = rows_->Take(out_.orderNo, qlk::contents::Road::Download, !out_.released.empty());
        return std::move(out_);
    }

private:
    // Usable only once Map has filled rows_, which in turn needs the line list found first.
    OrderRow& Head() { return rows_->Head(); }

    // A line is known by its oid; its goods and specification as the line keys write them.
    std::vector<LineIdentity> LineIdentities() const {
        std::vector<LineIdentity> lines;
        // A missing list gives no identities and the trade is mapped as a head row alone. A list
        // of the wrong type passes here too, but Lines then refuses it.
        if (!lines_ || !lines_->isArray()) return lines;
        auto text = [](const Json::Value& line, const char* key) {
            const Json::Value* value = FindKey(line, key);
            return value && !value->isNull() ? Text(*value, key) : std::string();
        };
        for (const Json::Value& line : *lines_) {
            if (!line.isObject()) throw EUnreadableTrade("a trade line is no object");
            LineIdentity identity{text(line, "oid"), {}, {}};
            if (const Json::Value* goods = FindKey(line, "num_iid"); goods && !goods->isNull())
                identity.goodsId = json::GoodsId(*goods, "num_iid");
            const std::string meal = text(line, "item_meal_name"), sku = text(line, "sku_properties_name");
            // One blank joins the two parts only when both are there: 套餐A and 红色 give 套餐A 红色, and
            // 红色 alone stays 红色. This has to stay in step with what LineKey writes to 规格, or
            // stored rows would be compared with a differently written specification.
            identity.spec = meal.empty() || sku.empty() ? meal + sku : meal + " " + sku;
            lines.push_back(std::move(identity));
        }
        return lines;
    }

    // Called after the mobile and again after the fixed phone, reading both from the row, so the
    // later call has the final pair. Trim drops the joining blank when one of them is empty.
    void PhoneRule() {
        OrderRow& head = Head();
        held_.phoneText = Trim(head.Text("固话") + " " + head.Text("手机"));
        head.Set("电话", held_.phoneText);
    }

    // The town is not part of the sum. The parts must be held already, which is why this runs at
    // receiver_state, the last of them in name order.
    void FullAddress() {
        held_.full = held_.province + held_.city + held_.district + held_.detail;
        Head().Set("地址", held_.full);
    }

    void TradeKey(const std::string& name, const Json::Value& value) {
        OrderRow& head = Head();
        if (name == "buyer_nick") {
            held_.nick = Text(value, name);
            head.Set("昵称", held_.nick);
            head.Set("buyer_nick", held_.nick);
        } else if (name == "cod_fee" || name == "order_tax_fee") {
            // Both fees go to one column, so they are summed across calls: a cod_fee of 5 and an
            // order_tax_fee of 3 leave 8, where a plain write would keep only the 3.
            fees_ += Number(value, name);
            head.Set("其它", fees_);
        } else if (name == "created") {
            held_.created = Text(value, name);
            head.Set("creatime", held_.created);
            MarkDoneOutsideWaitingList(head, held_.created, settings_.status);
        } else if (name == "has_buyer_message") {
            const bool message = Boolean(value, name);
            head.Set("message", message);
            // When the message was not fetched, the column keeps what the stored row had.
            if (message && details_.buyerMessage) head.Set("买家留言", *details_.buyerMessage);
        } else if (name == "oaid") {
            held_.oaid = Text(value, name);
            head.Set("oaid", held_.oaid);
        } else if (name == "pay_time") {
            held_.payTime = Text(value, name);
            head.Set("pay_time", held_.payTime);
            head.Set("paytime", held_.payTime);
        } else if (name == "payment") {
            head.Set("付款总额", Number(value, name));
        } else if (name == "post_fee") {
            head.Set("运费", Number(value, name));
        } else if (name == "receiver_address") {
            held_.detail = Text(value, name);
            head.Set("详细地址", held_.detail);
        } else if (name == "receiver_city") {
            held_.city = Text(value, name);
            head.Set("城市", held_.city);
        } else if (name == "receiver_district") {
            held_.district = Text(value, name);
            head.Set("区", held_.district);
        } else if (name == "receiver_mobile") {
            held_.mobile = Text(value, name);
            head.Set("手机", held_.mobile);
            PhoneRule();
        } else if (name == "receiver_name") {
            held_.name = Text(value, name);
            head.Set("姓名", held_.name);
            head.Set("name", held_.name);
        } else if (name == "receiver_phone") {
            held_.phone = Text(value, name);
            head.Set("固话", held_.phone);
            PhoneRule();
        } else if (name == "receiver_state") {
            held_.province = Text(value, name);
            head.Set("省", held_.province);
            FullAddress();
        } else if (name == "receiver_town") {
            held_.town = Text(value, name);
            head.Set("town", held_.town);
            const std::string before = held_.detail;
            // The address was already composed at receiver_state with the uncut detail, so a cut
            // here means writing both address columns again.
            ApplyTownRule(held_);
            if (held_.detail != before) {
                head.Set("详细地址", held_.detail);
                FullAddress();
            }
        } else if (name == "seller_flag") {
            const std::int64_t flag = Integer(value, name);
            head.Set("旗帜", static_cast<long long>(flag));
            // A flag of 0 or a memo that was not fetched leaves the stored memo in place.
            if (flag > 0 && details_.sellerMemo) head.Set("卖家备注", *details_.sellerMemo);
        } else if (name == "status") {
            held_.status = Text(value, name);
            // The status is held for every closed trade, as the lines read it later; merged orders
            // are released only under status index 0.
            if (held_.status == "TRADE_CLOSED" && settings_.status.index == 0) Release();
        } else if (name == "tid") {
            head.Set("tid", out_.orderNo);
            head.Set("订单号", out_.orderNo);
            head.Set("店铺", settings_.selector);
        } else if (name == "trade_from") {
            head.Set("trade_from", Text(value, name));
        } else if (name == "type") {
            held_.kind = Text(value, name);
            head.Set("type", held_.kind);
            // Cash on delivery has the buyer's payment collected by the carrier, so the amount to
            // collect starts as the full payment and the creation time replaces any payment time.
            // Both are read back from the row, where payment and created have been written by now,
            // since type sorts after them.
            if (held_.kind == "cod") {
                head.Set("cod", true);
                head.Set("代收金额", head.Number("付款总额"));
                head.Set("pay_time", head.Value("creatime"));
                held_.payTime = head.Text("creatime");
                head.Set("paytime", held_.payTime);
            }
        } else if (name == "yfx_fee") {
            head.Set("运费险", Number(value, name));
        }
    }

    // Orders merged into this closed trade become orders of their own again, each addressed as its
    // own recipient columns say (as the seller changed them, when changed), with its goods.
    void Release() {
        // Without a reader for the joined rows nothing is released, and Map then passes false for
        // the release flag to Take.
        if (!joinedRows_) return;
        for (OrderRow& row : joinedRows_()) {
            qlk::contents::ReleaseFromMergedOrder(row);
            // The contents text is built again after the row has left the merged order, so that it
            // describes the row as it now stands.
            if (settings_.lineContents) row.Set("内件信息", settings_.lineContents(row));
            out_.released.push_back(std::move(row));
        }
    }

    // Depends on the refund sum, so it may be asked only after RefundSum has run.
    int Split() const { return LineSplit(refunds_, settings_.autoMerge); }

    void Lines(const Json::Value& list) {
        if (!list.isArray()) throw EUnreadableTrade("the trade's lines are no list");
        const int count = static_cast<int>(list.size());
        for (const Json::Value& line : list)
            if (!line.isObject()) throw EUnreadableTrade("a trade line is no object");
        if (count >= 2) RefundSum(list);
        for (int k = 1; k <= count; ++k) {
            if (k == 1) {
                OrderRow& head = Head();
                head.Set("gid", 0);
                head.Set("orderno", 1);
                head.Set("ordercount", 1);
                if (refunds_ > 0) {
                    // With a payment of 100 and refunded lines of 30, the head row gets 70, and a
                    // cash on delivery order also collects 70 instead of the 100 set at type.
                    const double paid = head.Number("付款总额") - refunds_;
                    head.Set("付款总额", paid);
                    if (head.Text("type") == "cod") {
                        head.Set("cod", true);
                        head.Set("代收金额", paid);
                    }
                }
            } else {
                // The head row gets its split value only here, once a second line shows that the
                // order has several.
                if (k == 2) {
                    Head().Set("订单号", out_.orderNo);
                    Head().Set("店铺", settings_.selector);
                    Head().Set("odlb", Split());
                }
                ++out_.counted;
                // The trade's values go in first; the line's own members are then written over the
                // same row.
                LineRow(rows_->NextLine(), k);
            }
            // Without this a line lacking one of the two parts would take over the previous line's
            // specification.
            meal_.clear();
            sku_.clear();
            ForEachMember(list[k - 1], [this, k](const std::string& name, const Json::Value& value) {
                LineKey(rows_->Current(), k, name, value);
            });
        }
    }

    // The refunded lines' amounts; a line without its own refund status is judged by the one
    // before it, and a first line without one is not refunded.
    void RefundSum(const Json::Value& list) {
        std::string state;
        for (const Json::Value& line : list) {
            if (const Json::Value* status = FindKey(line, "refund_status"); status && !status->isNull())
                state = Text(*status, "refund_status");
            double amount = 0;
            if (const Json::Value* fee = FindKey(line, "total_fee"); fee && !fee->isNull())
                amount = Number(*fee, "total_fee");
            // Refunds still being applied for count as well as finished ones. Lines of 30 with
            // SUCCESS, 20 without a status and 50 with NO_REFUND give 50: the second inherits
            // SUCCESS, the third resets the state.
            if (!state.empty() && state != "NO_REFUND" && state != "CLOSED") refunds_ += amount;
        }
    }

    // Repeats the recipient and order values on a further line. The payment total and postage are
    // not among them, so the mapping writes those to the head row alone. A value the trade did not
    // send is written as empty text.
    void LineRow(OrderRow& row, int k) {
        row.Set("orderno", k);
        row.Set("ordercount", 1);
        row.Set("tid", out_.orderNo);
        row.Set("手机", held_.mobile);
        row.Set("详细地址", held_.detail);
        row.Set("省", held_.province);
        row.Set("buyer_nick", held_.nick);
        row.Set("paytime", held_.payTime);
        row.Set("姓名", held_.name);
        row.Set("name", held_.name);
        row.Set("oaid", held_.oaid);
        row.Set("固话", held_.phone);
        row.Set("电话", held_.phoneText);
        row.Set("昵称", held_.nick);
        row.Set("地址", held_.full);
        row.Set("订单号", out_.orderNo);
        row.Set("店铺", settings_.selector);
        row.Set("城市", held_.city);
        row.Set("区", held_.district);
        row.Set("town", held_.town);
        row.Set("gid", 0);
        row.Set("odlb", Split());
    }

    void LineKey(OrderRow& row, int k, const std::string& name, const Json::Value& value) {
        if (name == "item_meal_name") {
            meal_ = Text(value, name);
            // The blank belongs to whichever part comes second, so the two parts join the same way
            // here and at sku_properties_name.
            if (!sku_.empty()) sku_ = " " + sku_;
            row.Set("规格", meal_ + sku_);
            row.Set("properties", meal_ + sku_);
        } else if (name == "num") {
            const std::int64_t quantity = Integer(value, name);
            row.Set("数量", static_cast<long long>(quantity));
            row.Set("总数量", static_cast<long long>(quantity));
        } else if (name == "num_iid") {
            row.Set("num_iid", value.isString()     ? value.asString()
                               : value.isIntegral() ? Text(value, name)
                                                    : FloatToStr(Number(value, name)));
        } else if (name == "oid") {
            row.Set("oid", Text(value, name));
        } else if (name == "outer_iid") {
            row.Set("商家编码", Text(value, name));
        } else if (name == "outer_sku_id") {
            const std::string code = Text(value, name);
            // outer_sku_id comes after outer_iid in name order, so a code for the exact variant
            // replaces the one for the goods, and an empty one leaves it standing.
            if (!code.empty()) row.Set("商家编码", code);
        } else if (name == "pic_path") {
            row.Set("pic", Text(value, name));
        } else if (name == "price") {
            row.Set("单价", Number(value, name));
            // The head row got these three from the trade's own members; a further line gets them
            // here, and so only when it has a price.
            if (k >= 2) {
                row.Set("pay_time", held_.payTime);
                row.Set("creatime", held_.created);
                row.Set("type", held_.kind);
            }
        } else if (name == "refund_status") {
            const std::string state = Text(value, name);
            row.Set("退款", RefundText(state, row.Text("退款")));
        } else if (name == "seller_type") {
            // Every seller type other than C is marked TM.
            row.Set("channel", Text(value, name) == "C" ? "TB" : "TM");
        } else if (name == "sku_properties_name") {
            sku_ = Text(value, name);
            if (!meal_.empty()) meal_ += " ";
            row.Set("规格", meal_ + sku_);
            row.Set("properties", row.Text("规格"));
        } else if (name == "title") {
            row.Set("品名", Text(value, name));
            // title sorts after the other members handled here, so the contents text is built from
            // a row that already has its quantity, code and specification.
            if (settings_.lineContents) row.Set("内件信息", settings_.lineContents(row));
            row.Set("statu", held_.status == "TRADE_CLOSED" ? "已关闭" : LineStatus(settings_.status));
        }
    }

    std::vector<OrderRow> stored_;
    // Empty until the line identities are known, as the rows are matched to lines on construction.
    std::optional<MappedRows> rows_;
    const TradeDetails& details_;
    const MappingSettings& settings_;
    std::function<std::vector<OrderRow>()> joinedRows_;
    MappedTrade out_;
    Held held_;
    double fees_ = 0, refunds_ = 0;
    // Points into the trade passed to Map and is not owned.
    const Json::Value* lines_ = nullptr;
    std::string meal_, sku_;
};

}  // namespace

std::optional<std::string> TradeNumber(const Json::Value& trade) {
    if (!trade.isObject()) return std::nullopt;
    // Missing and null give nothing, but an empty tid comes back as empty text; Map refuses both.
    const Json::Value* tid = FindKey(trade, "tid");
    if (!tid || tid->isNull()) return std::nullopt;
    return Text(*tid, "tid");
}

DetailsWanted WantedDetails(const Json::Value& trade) {
    DetailsWanted wanted;
    if (!trade.isObject()) return wanted;
    // A member of another type is passed over without an error and its detail is not wanted: a
    // flag of 2 asks for the memo, while 0 or a flag sent as text does not.
    if (const Json::Value* flag = FindKey(trade, "seller_flag"); flag && flag->isIntegral())
        wanted.memo = flag->asInt64() > 0;
    if (const Json::Value* message = FindKey(trade, "has_buyer_message"); message && message->isBool())
        wanted.message = message->asBool();
    return wanted;
}

MappedTrade MapTaobaoTrade(const Json::Value& trade, std::vector<OrderRow> stored, const TradeDetails& details,
                           const MappingSettings& settings, std::function<std::vector<OrderRow>()> joinedRows) {
    // The mapping keeps references to details and settings, which is sound because it lives only
    // for this call.
    return TradeMapping(std::move(stored), details, settings, std::move(joinedRows)).Map(trade);
}

}  // namespace qlk::download
