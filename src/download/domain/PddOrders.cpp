/*
 * Turns one Pinduoduo order from JSON into rows for the order file, and builds and reads the
 * router texts around it. OrderMapping goes through the order's members first, writing the head
 * row and holding the values that the goods rows repeat. Only then does it go through the goods
 * list, whose first line shares the head row while each later line gets its own. Receiver columns
 * take the decrypted texts, and the ciphertexts go into the table recent. An order that cannot be
 * read raises EUnreadableTrade.
 */
#include "download/domain/PddOrders.h"

#include "download/domain/JsonText.h"

namespace qlk::download {

namespace {

using json::Integer;
using json::Number;
using json::Text;

// A sku as the line's id: text or a number; a value of another kind names no line.
std::string SkuText(const Json::Value& value) {
    return value.isString() || value.isNumeric() ? json::GoodsId(value, "sku_id") : std::string();
}

// A missing key or a value that is no string gives an empty text, which the download takes as
// nothing to decrypt.
std::string CipherOf(const Json::Value& order, const char* key) {
    const Json::Value* value = FindKey(order, key);
    return value && value->isString() ? value->asString() : std::string();
}

// The order's values that later columns and the line rows repeat; a receiver text that could not
// be decrypted stays unknown and is written nowhere.
struct OrderHeld {
    std::string city, province, district, confirm, created, refundState;
    // mobile and fixed are filled together with phone, so a test of phone is enough before reading
    // them.
    std::optional<std::string> detail, name, mobile, fixed, phone;
    // The joined address, put together when the member town is read. The goods rows write it
    // whenever detail is known.
    std::string full;
};

// Serves one order only: Map moves the stored rows and the result out. The receiver and the
// settings are held by reference and must outlive it.
class OrderMapping {
public:
    OrderMapping(std::vector<OrderRow> stored, const Receiver& receiver, const MappingSettings& settings)
        : stored_(std::move(stored)), receiver_(receiver), settings_(settings) {}

    MappedOrder Map(const Json::Value& order) {
        if (!order.isObject()) throw EUnreadableTrade("an order is no object");
        const std::optional<std::string> number = OrderNumber(order);
        if (!number || number->empty()) throw EUnreadableTrade("an order has no order_sn");
        out_.orderNo = *number;
        // Counts the head row; each further goods line adds one, so an order of three lines counts
        // 3.
        out_.counted = 1;
        // Read before the members, because RecentRow needs the ciphertexts as soon as town comes.
        ciphers_ = OrderCiphertexts(order);
        // An order of several lines is written as one merged order.
        rows_.emplace(std::move(stored_), LineIdentities(order), qlk::contents::LineForm::OneOrder,
                      settings_.orderContents, settings_.rowsOfOrder);
        ForEachMember(order, [this](const std::string& name, const Json::Value& value) { OrderKey(name, value); });
        // The goods wait until all members are read, since their rows repeat the province, city,
        // district and receiver whatever the place of item_list in the order.
        if (goods_) Lines(*goods_);
        out_.rows = rows_->Take(out_.orderNo);
        return std::move(out_);
    }

private:
    OrderRow& Head() { return rows_->Head(); }

    // A goods line is known by its sku.
    static std::vector<LineIdentity> LineIdentities(const Json::Value& order) {
        std::vector<LineIdentity> lines;
        const Json::Value* list = FindKey(order, "item_list");
        if (!list || !list->isArray()) return lines;
        for (const Json::Value& line : *list) {
            LineIdentity identity;
            if (!line.isObject()) throw EUnreadableTrade("a goods line is no object");
            if (const Json::Value* sku = FindKey(line, "sku_id")) identity.id = SkuText(*sku);
            if (const Json::Value* goods = FindKey(line, "goods_id"); goods && !goods->isNull())
                identity.goodsId = json::GoodsId(*goods, "goods_id");
            if (const Json::Value* spec = FindKey(line, "goods_spec"); spec && !spec->isNull())
                identity.spec = Text(*spec, "goods_spec");
            lines.push_back(std::move(identity));
        }
        return lines;
    }

    // Writes 退款 for the head row. The held states "1" and "CLOSED" are those RefundSum passes over
    // as not refunded; the other cases leave the held state as it is, and an unlisted number
    // changes nothing.
    void AfterSales(std::int64_t state) {
        OrderRow& head = Head();
        switch (state) {
        case 0:
            head.Set("退款", "");
            held_.refundState = "1";
            break;
        case 2:
        case 3: head.Set("退款", "已申请"); break;
        case 4:
        case 5:
        case 7:
        case 8: head.Set("退款", "已同意"); break;
        case 6: head.Set("退款", "已拒绝"); break;
        case 9:
        case 11:
        case 12:
        case 13:
            head.Set("退款", "");
            held_.refundState = "CLOSED";
            break;
        case 10: head.Set("退款", "已成功"); break;
        default: break;
        }
    }

    // Handles one member of the order. Some branches build on earlier ones: town needs the
    // province, the city and the receiver's address to have been read before it.
    void OrderKey(const std::string& name, const Json::Value& value) {
        OrderRow& head = Head();
        if (name == "after_sales_status") {
            AfterSales(Integer(value, name));
        } else if (name == "buyer_memo") {
            head.Set("买家留言", Text(value, name));
        } else if (name == "city") {
            held_.city = Text(value, name);
            head.Set("城市", held_.city);
        } else if (name == "confirm_time") {
            held_.confirm = Text(value, name);
            head.Set("pay_time", held_.confirm);
            head.Set("paytime", held_.confirm);
        } else if (name == "created_time") {
            held_.created = Text(value, name);
            head.Set("creatime", held_.created);
            MarkDoneOutsideWaitingList(head, held_.created, settings_.status);
        } else if (name == "item_list") {
            if (!value.isArray()) throw EUnreadableTrade("the order's goods are no list");
            // Only noted here; Map goes through the list after the last member. The pointer leads
            // into the order, which outlives the mapping.
            goods_ = &value;
        } else if (name == "order_sn") {
            head.Set("tid", out_.orderNo);
            head.Set("订单号", out_.orderNo);
            head.Set("店铺", settings_.selector);
        } else if (name == "pay_amount") {
            head.Set("付款总额", Number(value, name));
        } else if (name == "postage") {
            head.Set("运费", Number(value, name));
        } else if (name == "province") {
            held_.province = Text(value, name);
            head.Set("省", held_.province);
        } else if (name == "receiver_address") {
            Text(value, name);
            // The member itself holds the ciphertext. The column gets the decrypted text, and when
            // that is unknown the stored value stays.
            held_.detail = receiver_.address;
            if (held_.detail) head.Set("详细地址", *held_.detail);
        } else if (name == "receiver_name") {
            Text(value, name);
            held_.name = receiver_.name;
            if (held_.name) {
                head.Set("姓名", *held_.name);
                head.Set("name", *held_.name);
            }
        } else if (name == "receiver_phone") {
            Text(value, name);
            if (const std::optional<std::string>& phone = receiver_.phone) {
                // A number that begins with 1 is a mobile number: 138... goes to 手机 and 021... to
                // 固话. The other column is written empty, so no number from an earlier download
                // stays there, while 电话 takes either kind.
                const bool mobile = phone->rfind('1', 0) == 0;
                held_.mobile = mobile ? *phone : std::string();
                held_.fixed = mobile ? std::string() : *phone;
                held_.phone = phone;
                head.Set("手机", *held_.mobile);
                head.Set("固话", *held_.fixed);
                head.Set("电话", *phone);
            }
        } else if (name == "refund_status") {
            const std::int64_t state = Integer(value, name);
            // Every state is held for RefundSum, but only 1, 3 and 4 touch the column: a state of
            // 2 is held as "2" and leaves 退款 alone.
            held_.refundState = std::to_string(state);
            if (state == 1) head.Set("退款", "");
            if (state == 3) head.Set("退款", "已申请");
            if (state == 4) head.Set("退款", "已退款");
        } else if (name == "town") {
            held_.district = Text(value, name);
            head.Set("区", held_.district);
            // Built even when the address was not decrypted, as it stores only ciphertexts. An
            // order without town gets no such row.
            out_.recent = RecentRow();
            if (held_.detail) {
                // Province, city, district and detail are joined without separators.
                held_.full = held_.province + held_.city + held_.district + *held_.detail;
                head.Set("地址", held_.full);
                // The platform's address has no town of its own: one an earlier version of the
                // order kept would come back into the address at its next edit.
                head.Set("town", "");
            }
        } else if (name == "tracking_number") {
            // A tracking number already in the row is kept; an empty text or "0" counts as none.
            const std::string stored = Trim(head.Text("快递单号"));
            if (stored.empty() || stored == "0") head.Set("快递单号", Text(value, name));
        }
    }

    // One row per order: a second download of the order updates it, and only the address column
    // the ciphertext's length chooses.
    SqlFragment RecentRow() const {
        // The size is in bytes: a ciphertext of 255 goes into addr, one of 256 into addrs. The
        // name is one of two literals, so it can be joined into the statement, while the values
        // are bound.
        const char* column = ciphers_.address.size() > 255 ? "addrs" : "addr";
        return SqlFragment("insert into recent (tid,tname,phon," + std::string(column) +
                               ") values (?,?,?,?) on conflict(tid) do update set tname=excluded.tname,"
                               "phon=excluded.phon," +
                               column + "=excluded." + column,
                           {out_.orderNo, ciphers_.name, ciphers_.phone, ciphers_.address});
    }

    // Depends on the refunded sum, so it may be asked only after RefundSum has run.
    int Split() const { return LineSplit(refunds_, settings_.autoMerge); }

    // The refunded goods lines' amounts (price times count); a line without its own refund status
    // is judged by the order's, and an order without any is not refunded.
    void RefundSum(const Json::Value& list) {
        std::string state = held_.refundState;
        for (const Json::Value& line : list) {
            if (const Json::Value* status = FindKey(line, "refund_status"); status && !status->isNull())
                state = std::to_string(Integer(*status, "refund_status"));
            // These states count as not refunded; a line in any other state adds its amount.
            if (state.empty() || state == "1" || state == "CLOSED") continue;
            // A price or count that is missing or null stays 0, so the line adds nothing. A price
            // of 12.5 and a count of 2 add 25.
            double price = 0, count = 0;
            if (const Json::Value* v = FindKey(line, "goods_price"); v && !v->isNull())
                price = Number(*v, "goods_price");
            if (const Json::Value* v = FindKey(line, "goods_count"); v && !v->isNull())
                count = Number(*v, "goods_count");
            refunds_ += price * count;
        }
    }

    void Lines(const Json::Value& list) {
        const int count = static_cast<int>(list.size());
        for (const Json::Value& line : list)
            if (!line.isObject()) throw EUnreadableTrade("a goods line is no object");
        // Must come before the loop, where the first line takes the sum off and Split reads it. An
        // order of one line skips it and keeps its full 付款总额.
        if (count >= 2) RefundSum(list);
        for (int k = 0; k < count; ++k) {
            if (k == 0) {
                OrderRow& head = Head();
                head.Set("gid", 0);
                head.Set("orderno", 1);
                head.Set("ordercount", 1);
                // With 100 paid and 25 refunded, the head row keeps 75.
                if (refunds_ > 0) head.Set("付款总额", head.Number("付款总额") - refunds_);
            } else {
                // A second line makes this an order of several rows, so the head gets the same
                // odlb as the line rows. An order of one line leaves that column alone.
                if (k == 1) {
                    Head().Set("订单号", out_.orderNo);
                    Head().Set("店铺", settings_.selector);
                    Head().Set("odlb", Split());
                }
                ++out_.counted;
                // NextLine comes before the members are read, because GoodsKey writes to the
                // current row.
                LineRow(rows_->NextLine(), k);
            }
            ForEachMember(list[k], [this, k](const std::string& name, const Json::Value& value) {
                GoodsKey(rows_->Current(), k, name, value);
            });
        }
    }

    // Fills a later goods line's row with the order's values, which OrderKey wrote only to the
    // head. The index starts at 0, so the second line, k = 1, gets orderno 2.
    void LineRow(OrderRow& row, int k) {
        row.Set("orderno", k + 1);
        row.Set("ordercount", 1);
        row.Set("tid", out_.orderNo);
        row.Set("订单号", out_.orderNo);
        row.Set("店铺", settings_.selector);
        row.Set("省", held_.province);
        row.Set("城市", held_.city);
        row.Set("区", held_.district);
        // Unknown receiver texts are left out, so a row that is already stored keeps what it has.
        if (held_.phone) {
            row.Set("手机", *held_.mobile);
            row.Set("固话", *held_.fixed);
            row.Set("电话", *held_.phone);
        }
        if (held_.name) {
            row.Set("姓名", *held_.name);
            row.Set("name", *held_.name);
        }
        if (held_.detail) {
            row.Set("详细地址", *held_.detail);
            row.Set("地址", held_.full);
            row.Set("town", "");
        }
        row.Set("paytime", held_.confirm);
        row.Set("gid", 0);
        row.Set("odlb", Split());
    }

    // Writes one member of a goods line into its row. Members it does not know add no column of
    // their own.
    void GoodsKey(OrderRow& row, int k, const std::string& name, const Json::Value& value) {
        if (name != "goods_name") row.Set("channel", "PIN_DUO_DUO");
        if (name == "goods_count") {
            const std::int64_t count = Integer(value, name);
            row.Set("数量", static_cast<long long>(count));
            row.Set("总数量", static_cast<long long>(count));
        } else if (name == "goods_id") {
            // A string is taken as it is and a whole number through Text. Whole means the value
            // and not its type, so 12.0 counts too; only a fraction goes through FloatToStr.
            row.Set("num_iid", value.isString()     ? value.asString()
                               : value.isIntegral() ? Text(value, name)
                                                    : FloatToStr(Number(value, name)));
        } else if (name == "goods_img") {
            row.Set("pic", Text(value, name));
        } else if (name == "goods_name") {
            row.Set("品名", Text(value, name));
            row.Set("statu", LineStatus(settings_.status));
        } else if (name == "goods_price") {
            row.Set("单价", Number(value, name));
            // The head got both times from OrderKey. LineRow sets only paytime, so later rows
            // receive pay_time and creatime here.
            if (k >= 1) {
                row.Set("pay_time", held_.confirm);
                row.Set("creatime", held_.created);
            }
        } else if (name == "goods_spec") {
            const std::string spec = Text(value, name);
            row.Set("规格", spec);
            row.Set("properties", spec);
        } else if (name == "outer_goods_id") {
            row.Set("商家编码", Text(value, name));
        } else if (name == "outer_id") {
            const std::string code = Text(value, name);
            // An empty outer_id must not wipe the code that outer_goods_id may have written before
            // it.
            if (!code.empty()) row.Set("商家编码", code);
        } else if (name == "sku_id") {
            // The sku is the line's own id: a later download finds the line's row by it.
            if (const std::string sku = SkuText(value); !sku.empty()) row.Set("oid", sku);
            // The builder gets the row as filled so far, the oid included; members read after
            // sku_id are not in it yet.
            if (settings_.lineContents) row.Set("内件信息", settings_.lineContents(row));
        }
    }

    std::vector<OrderRow> stored_;
    std::optional<MappedRows> rows_;
    const Receiver& receiver_;
    const MappingSettings& settings_;
    MappedOrder out_;
    Ciphertexts ciphers_;
    OrderHeld held_;
    // Stays 0 for an order of one line, as RefundSum is not run for it.
    double refunds_ = 0;
    // Stays null when the order has no item_list, and Map then writes the head row alone.
    const Json::Value* goods_ = nullptr;
};

// Puts a backslash before quotes and backslashes, so a"b becomes "a\"b". Going byte by byte is
// sound for UTF-8, as no byte of a longer character equals either sign.
std::string JsonQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

Ciphertexts OrderCiphertexts(const Json::Value& order) {
    if (!order.isObject()) return {};
    // The order of the values must match the fields of Ciphertexts: address, name, phone.
    return {CipherOf(order, "receiver_address"), CipherOf(order, "receiver_name"), CipherOf(order, "receiver_phone")};
}

// Gives nothing for a value that is no object or has a missing or null order_sn. An empty number
// is returned as empty, so callers test for both.
std::optional<std::string> OrderNumber(const Json::Value& order) {
    if (!order.isObject()) return std::nullopt;
    const Json::Value* number = FindKey(order, "order_sn");
    if (!number || number->isNull()) return std::nullopt;
    return Text(*number, "order_sn");
}

MappedOrder MapPddOrder(const Json::Value& order, std::vector<OrderRow> stored, const Receiver& receiver,
                        const MappingSettings& settings) {
    return OrderMapping(std::move(stored), receiver, settings).Map(order);
}

// Reads the total from the raw text; keyAt must point at the key's opening quote. In
// "total_count":120,"x" the value starts 14 characters on, and the text up to the comma gives 120.
// Without a comma in the 100 characters taken, or with a text that is no number, the result is
// nothing and Slice asks again.
std::optional<std::int64_t> OrderListTotal(const std::string& reply, std::size_t keyAt) {
    // The key, its closing quote and the colon.
    constexpr std::size_t kValueOffset = 14;
    // substr throws when its start lies beyond the end, so a reply cut off right after the key is
    // caught here.
    if (keyAt + kValueOffset > reply.size()) return std::nullopt;
    const std::string field = reply.substr(keyAt + kValueOffset, 100);
    const std::size_t comma = field.find(',');
    std::int64_t total = 0;
    if (comma == std::string::npos || !TryStrToInt64(Trim(field.substr(0, comma)), total)) return std::nullopt;
    return total;
}

// Builds a list of a single entry: order A1 with the ciphertext xyz gives
// [{"data_tag":"A1","encrypted_data":"xyz"}].
std::string DecryptDataList(const std::string& orderNo, const std::string& cipher) {
    return "[{\"data_tag\":" + JsonQuoted(orderNo) + ",\"encrypted_data\":" + JsonQuoted(cipher) + "}]";
}

// A reply that is no JSON, lacks the member or holds something other than a string gives nothing.
// Decrypt then logs the reply, and the column stays unwritten. An empty string counts as a
// decrypted text.
std::optional<std::string> ReadDecrypted(const std::string& reply) {
    const std::optional<Json::Value> root = ParseJson(reply);
    if (!root) return std::nullopt;
    const Json::Value* found = FindMember(*root, "decrypted_data");
    if (!found || !found->isString()) return std::nullopt;
    return found->asString();
}

}  // namespace qlk::download
