/*
 * Turns the manual order form into rows of shou, one for each goods line, and also splits a row by
 * quantity and finds free order numbers. WriteOrder is the centre: inside one transaction it reads
 * each line's stored row, lets WritesOf work out what changed since the order was opened, and has
 * RowValues produce the columns to set. Those go onto the row, SettleEdit sees all rows of the
 * part together, and then each row is updated or inserted. Lines without a readable id, or whose
 * row is not found, become new rows.
 */
#include "entry/domain/ManualOrder.h"

#include <map>
#include <utility>

#include "contents/domain/MergedOrder.h"
#include "entry/domain/Senders.h"
#include "orders/domain/OrderStore.h"
#include "orders/domain/RecipientAddress.h"
#include "platform/data/ADO.h"
#include "platform/data/QuoteName.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"
#include "core/domain/Refund.h"

namespace qlk::entry {

namespace {

// The decimal digits of `number` plus one.
std::string NextNumber(std::string number) {
    // Works from the last digit and carries over nines: 199 becomes 200. The text keeps its length
    // and leading zeros unless every digit is a 9, as when 99 becomes 100.
    for (auto digit = number.rbegin(); digit != number.rend(); ++digit) {
        if (*digit != '9') {
            ++*digit;
            return number;
        }
        *digit = '0';
    }
    return "1" + number;
}

// Numbers of one length compare as their text; a longer one is the larger.
bool NotAfter(const std::string& number, const std::string& other) {
    return number.size() != other.size() ? number.size() < other.size() : number <= other;
}

using ColumnValues = std::vector<std::pair<std::string, Variant>>;

double NumberOr(const std::string& text, double fallback) {
    double value = 0;
    return TryStrToFloat(Trim(text), value) ? value : fallback;
}

// A quantity that is empty or not an integer counts as 1, both in the row and in the part's total.
int QuantityOf(const std::string& text) {
    int quantity = 1;
    return TryStrToInt(Trim(text), quantity) ? quantity : 1;
}

std::string Without(std::string text, char gone) {
    std::erase(text, gone);
    return text;
}

// The first `bytes` bytes of the text as GBK counts them.
std::string GbkHead(const std::string& utf8, int bytes) { return qlk::text::SubBytes(utf8, 1, bytes); }

// What a stored row takes of the form: everything, or only what the seller changed since the
// order was opened, so a value nobody touched (a null one too) stays as it is.
struct RowWrites {
    // The defaults write everything, which is what a new row needs, and so does a save without an
    // opened order to compare with.
    bool everything = true;
    bool place = true;       // the row's order, its place in it, or whether it heads it
    bool buyer = true;       // 买家ID
    bool time = true;        // 创建时间
    bool insured = true;     // 保价
    bool memo = true;        // 备注
    bool sender = true;      // 发件人, 发件人电话
    bool total = true;       // 实收总额 (and what cash on delivery collects)
    bool freight = true;     // 运费
    bool collection = true;  // 代收货款, 到付
    // The line's goods, field by field: 品名, 规格, 编码, 单价, 数量.
    struct Goods {
        bool name = true, spec = true, code = true, price = true, quantity = true;
        bool Any() const { return name || spec || code || price || quantity; }
    } lineGoods;
    bool partGoods = true;  // any line of the row's order: its total quantity and contents
};

// Where a row stands and what it may take, as input for RowValues. It holds the part by reference,
// so it must not outlive it.
struct RowPlace {
    const OrderPart& part;
    std::size_t index;
    int totalQuantity;
    bool appended;
    std::string storedDetail;  // an existing row's, when the recipient was not edited
    RowWrites writes;
};

// Compares the texts as typed, so a price of 1 and one of 1.0 count as different. Shown names,
// contents and the refunded flag play no part.
bool SameGoods(const OrderLine& a, const OrderLine& b) {
    return a.name == b.name && a.spec == b.spec && a.code == b.code && a.price == b.price && a.quantity == b.quantity;
}

const OrderLine* OpenedLine(const OpenedOrder& opened, const std::string& id) {
    // Lines without a row all have empty ids, so an empty id must not match one of them.
    if (Trim(id).empty()) return nullptr;
    for (const OrderLine& line : opened.lines)
        if (line.id == id) return &line;
    return nullptr;
}

// Whether the part holds other lines than the opened order did, or any of them changed.
bool PartGoodsChanged(const OrderPart& part, const OpenedOrder& opened) {
    // A part under another tid counts as changed at once, as the cut-off part of a split does.
    // Otherwise lines are compared by position, so a new order of the same lines is a change too.
    if (part.tid != opened.tid || part.lines.size() != opened.lines.size()) return true;
    for (std::size_t i = 0; i < part.lines.size(); ++i)
        if (part.lines[i].id != opened.lines[i].id || !SameGoods(part.lines[i], opened.lines[i])) return true;
    return false;
}

// What the stored row `stored` of line `index` of `part` takes of the form.
RowWrites WritesOf(const ManualOrder& o, const RowRules& rules, const OrderPart& part, std::size_t index,
                   const qlk::contents::OrderRow& stored) {
    RowWrites w;
    if (!rules.opened || stored.IsNew()) return w;
    const OpenedOrder& opened = *rules.opened;
    const ManualOrder& was = opened.order;
    const bool head = index == 0;
    w.everything = false;
    // The row keeps its place only if all four stored values fit. Line index 1 of 3 has to hold
    // orderno 2, ordercount 3 and a gid of 2 or more; a gid below 2 marks a head.
    w.place = stored.Stored("tid").ToString() != part.tid ||
              stored.Stored("orderno").ToInt64() != static_cast<long long>(index) + 1 ||
              stored.Stored("ordercount").ToInt64() != static_cast<long long>(part.lines.size()) ||
              (stored.Stored("gid").ToInt64() < 2) != head;
    w.buyer = o.buyer != was.buyer;
    w.time = o.time != was.time;
    w.insured = o.insured != was.insured;
    w.memo = o.memo != was.memo;
    w.sender = o.senderName != was.senderName || o.senderPhone != was.senderPhone;
    w.total = o.total != was.total;
    w.freight = o.freight != was.freight;
    w.collection = o.cashOnDelivery != was.cashOnDelivery || o.freightCollect != was.freightCollect;
    const OrderLine* line = OpenedLine(opened, part.lines[index].id);
    // A line the opened order did not hold keeps the defaults, so all its goods fields are
    // written.
    if (line) {
        const OrderLine& now = part.lines[index];
        w.lineGoods = {line->name != now.name, line->spec != now.spec, line->code != now.code, line->price != now.price,
                       line->quantity != now.quantity};
    }
    w.partGoods = PartGoodsChanged(part, opened);
    return w;
}

// Builds the columns one row is to take. Values that belong to the whole order go to the head, and
// the other rows get empty texts or noughts in those columns, so that sums over rows count them
// once. A column left out of the result keeps its stored value.
ColumnValues RowValues(const ManualOrder& o, const RowRules& rules, const RowPlace& at) {
    const OrderLine& line = at.part.lines[at.index];
    const bool head = at.index == 0;
    // Amounts stay with the head of the part that keeps the order. The head of a cut-off part
    // carries none, so an order's total is not written twice.
    const bool amounts = head && !at.part.splitOff;
    const RowWrites& w = at.writes;
    // New rows always need a recipient; stored ones take it when the rules say it was edited.
    const bool recipient = at.appended || rules.recipientEdited;
    ColumnValues v;
    auto set = [&v](const char* column, Variant value) { v.emplace_back(column, std::move(value)); };
    // A stored row takes a value only when what makes it changed.
    auto setWhen = [&](bool changed, const char* column, Variant value) {
        if (at.appended || w.everything || changed) set(column, std::move(value));
    };
    if (at.appended) {
        set("订单号", o.orderNo);
        set("statu", "等待发货");
        set("channel", "OTHERS");
        set("outb", 0);
        set("refound", 0);
        set("旗帜", 0);
        if (at.part.shipsAlone) set("单独发货", 1);
    }
    for (auto& [column, value] : qlk::contents::PlaceInOrder(at.part.tid, at.index, at.part.lines.size()))
        setWhen(w.place, column, std::move(value));
    setWhen(w.buyer, "buyer_nick", o.buyer);
    setWhen(recipient, "省", o.province);
    setWhen(recipient, "城市", o.city);
    setWhen(recipient, "区", o.district);
    if (recipient) set("oaid", "");
    setWhen(recipient, "国家", rules.districtCheck);
    // The cut-off part's stored rows take no time from the form. Inserted rows always get all
    // three time columns.
    if (at.appended || (rules.times && !at.part.splitOff)) {
        if (at.appended || !rules.paymentTimeOnly) setWhen(w.time, "creatime", o.time);
        setWhen(w.time, "pay_time", o.time);
        if (at.appended || !rules.paymentTimeOnly) setWhen(w.time, "paytime", o.time);
    }
    // A change of place writes this even if the buyer is the same, because a former head has to
    // give the value up and a new head has to gain it.
    setWhen(w.place || (head && w.buyer), "昵称", head ? o.buyer : "");
    if (recipient) {
        // The merge gathers an order's rows by name: every row carries the recipient's.
        set("姓名", head ? o.recipient : "");
        set("name", o.recipient);
        set("电话", head ? Trim(Trim(o.landline) + " " + Trim(o.mobile)) : "");
    }
    setWhen(w.place || (head && w.insured), "保价金额", head ? o.insured : 0.0);
    setWhen(w.place || (head && w.memo), "卖家备注", head ? o.memo : "");
    if (recipient) {
        set("手机", Without(o.mobile, '\''));
        set("固话", Without(o.landline, '\''));
    }
    using qlk::orders::DetailWithTown;
    // The stored detail matters when a row is written in full without an edited recipient: the
    // address is then rebuilt around the detail the row already has.
    const std::string detail = !recipient              ? at.storedDetail
                               : rules.streetInAddress ? o.detail
                                                       : DetailWithTown(o.street, o.detail);
    // A city named like its province is written once: 北京市, 北京市 and 朝阳区 give 北京市朝阳区.
    const std::string place = o.province + (o.city == o.province ? "" : o.city) + o.district;
    // The street enters the address once. With streetInAddress it is added here and the detail
    // column stays without it; otherwise detail has already been joined with it above.
    setWhen(recipient, "地址", head ? place + (rules.streetInAddress ? DetailWithTown(o.street, detail) : detail) : "");
    setWhen(recipient, "town", o.street);
    if (recipient)
        set("详细地址",
            rules.apostrophesToQuotes ? StringReplace(detail, "'", "\"") : StringReplace(detail, "\"", "〞"));
    setWhen(w.lineGoods.name, "品名", line.shownName);
    setWhen(w.lineGoods.spec, "规格", line.shownSpec);
    setWhen(w.lineGoods.code, "商家编码", line.code);
    if (rules.sender) {
        setWhen(w.sender, "sendname", o.senderName);
        setWhen(w.sender, "sendphone", o.senderPhone);
    }
    setWhen(w.lineGoods.spec, "properties", line.spec);
    setWhen(w.lineGoods.quantity, "数量", QuantityOf(line.quantity));
    setWhen(w.partGoods || w.place, "总数量", head ? at.totalQuantity : 0);
    setWhen(w.partGoods || w.place, "内件信息", line.contents);
    // An empty price writes nothing: a stored row keeps its price, and an inserted one leaves the
    // column out.
    if (!Trim(line.price).empty()) setWhen(w.lineGoods.price, "单价", NumberOr(line.price, 0));
    // A row that carries no amounts holds noughts there from when it took its place.
    const bool totalChanged = w.place || (amounts && w.total);
    const bool collectionChanged = w.place || w.collection;
    double total = 0;
    const bool totalGiven = !Trim(o.total).empty() && TryStrToFloat(Trim(o.total), total);
    // An empty total leaves the column alone in every row. A total that is no number is skipped on
    // the row that carries amounts, while the others still take 0.
    if (!Trim(o.total).empty() && (!amounts || totalGiven)) setWhen(totalChanged, "付款总额", amounts ? total : 0.0);
    setWhen(w.place || (amounts && w.freight), "运费", amounts ? NumberOr(o.freight, 0) : 0.0);
    if (o.cashOnDelivery) {
        // Cash on delivery is collected through one row only, so rows without amounts are set to
        // collect nothing.
        if (!amounts) {
            setWhen(collectionChanged, "代收金额", 0.0);
            setWhen(collectionChanged, "type", "fixed");
            setWhen(collectionChanged, "cod", 0);
        } else if (totalGiven) {
            // The sum collected is the order's total, so a new total alone has to rewrite it as
            // well. If the total is no readable number, none of the three collection columns is
            // written on this row.
            setWhen(collectionChanged || totalChanged, "代收金额", total);
            setWhen(collectionChanged, "type", "cod");
            setWhen(collectionChanged, "cod", 1);
        }
    } else {
        // Freight collect is marked on the head alone, or on every line when the rules ask for it,
        // as SplitRules does.
        const bool collect = o.freightCollect && (head || rules.freightCollectEveryLine);
        setWhen(collectionChanged, "代收金额", 0.0);
        setWhen(collectionChanged, "type", collect ? "d2" : "fixed");
        setWhen(collectionChanged, "cod", 0);
    }
    if (head && at.part.splitOff) set("付款方式", at.part.tid);
    // The seller's goods: a download keeps them.
    if (!at.appended && !w.everything && w.lineGoods.Any()) set("商品已改", 1);
    return v;
}

// A part cut off a printed order holds no waybill number (the label stays with the order's head):
// its goods wait for a label of their own.
void UnprintPartWithoutNumber(std::vector<qlk::contents::OrderRow>& rows) {
    // All rows are searched before any is changed: one waybill number in the part, other than 0,
    // leaves the print marks of the whole part as they are.
    for (const qlk::contents::OrderRow& row : rows) {
        const std::string number = Trim(row.Value("快递单号").ToString());
        if (!number.empty() && number != "0") return;
    }
    for (qlk::contents::OrderRow& row : rows)
        if (!row.IsNew() && row.Stored("快单打印").ToInt64() != 0) {
            row.Set("快单打印", 0);
            row.Set("outb", 0);
        }
}

// Column names are quoted into the statement and values are bound. Returns the id of the new row.
std::int64_t Insert(TADOConnection& orders, const ColumnValues& values) {
    std::string names, marks;
    std::vector<Variant> params;
    for (const auto& [column, value] : values) {
        names += (names.empty() ? "" : ",") + qlk::data::QuoteName(column);
        marks += marks.empty() ? "?" : ",?";
        params.push_back(value);
    }
    orders.Execute("insert into shou (" + names + ") values (" + marks + ")", params);
    // SQLite keeps last_insert_rowid for each connection, so the query must use the connection of
    // the insert, with no other insert in between.
    TADOQuery last;
    last.SetConnection(&orders);
    last.SetSQL(SqlFragment("select last_insert_rowid()"));
    last.Open();
    return last.Fields()->Fields(0)->AsLargeInt();
}

void Update(TADOConnection& orders, std::int64_t id, const ColumnValues& values) {
    orders.Execute(qlk::orders::RowUpdate(Variant(id), values));
}

constexpr double kLargestAmount = 99999999.99;
constexpr int kLargestQuantity = 999999;

}  // namespace

// An empty field is acceptable, since the writers have a fallback for it. Both limits are
// included: a quantity of 0 or 999999 passes, 1000000 does not.
bool AcceptableNumber(const std::string& text, NumberKind kind) {
    const std::string typed = Trim(text);
    if (typed.empty()) return true;
    if (kind == NumberKind::Quantity) {
        int quantity = 0;
        return TryStrToInt(typed, quantity) && quantity >= 0 && quantity <= kLargestQuantity;
    }
    double amount = 0;
    return TryStrToFloat(typed, amount) && amount >= 0 && amount <= kLargestAmount;
}

std::string NumberRefusal(const std::string& caption, NumberKind kind, const std::string& ending) {
    // The amount limit is written out because std::to_string would show a double with six
    // decimals. It has to be changed together with kLargestAmount.
    return caption +
           (kind == NumberKind::Quantity ? "必须是0到" + std::to_string(kLargestQuantity) + "之间的整数，"
                                         : std::string("必须是0到99999999.99之间的数字，")) +
           ending;
}

std::string DistrictCheckValue(TADOConnection& orders, const std::string& city, const std::string& district) {
    // Four GBK bytes are two Chinese characters, enough to tell most cities apart. Names starting
    // with 张家 or 阿拉 need a third one, as in 张家口 and 张家界.
    const std::string head = GbkHead(city, 4);
    const std::string prefix = head == "张家" || head == "阿拉" ? GbkHead(city, 6) : head;
    TADOQuery query;
    query.SetConnection(&orders);
    query.SetSQL(SqlFragment("select 地区 from code where ") + SqlStartsWith("城市", prefix) + " order by rowid");
    query.Open();
    std::vector<std::string> districts;
    for (query.First(); !query.Eof(); query.Next()) districts.push_back(query.Fields()->Fields(0)->AsString());
    bool matched = false, exact = false;
    for (const std::string& known : districts) {
        const std::string knownHead = GbkHead(known, 4);
        // A known district matches when its first two characters occur in the typed one, so a
        // different ending still matches. An exact match is tracked separately, as it decides
        // which form is returned.
        matched = matched || (!knownHead.empty() && qlk::text::BytePos(district, knownHead) > 0);
        exact = exact || known == district;
    }
    // Without a match the result comes from the city's own list: the second district if there are
    // several, the only one if there is one, otherwise empty. Rowid order makes this choice
    // repeatable.
    if (!matched || district.empty())
        return districts.size() > 1 ? districts[1] : districts.empty() ? "" : districts[0];
    // A match that is not exact returns the first two characters: with 朝阳区 known, 朝阳县 gives 朝阳.
    return exact ? district : GbkHead(district, 4);
}

std::vector<std::vector<std::int64_t>> WriteOrder(TADOConnection& orders, const ManualOrder& order,
                                                  const std::vector<OrderPart>& parts, const RowRules& rules,
                                                  const std::optional<SenderWrite>& sender) {
    using qlk::contents::OrderRow;
    std::vector<std::vector<std::int64_t>> ids;
    // The sender and all parts share this transaction, and Commit is the last step. An exception
    // on the way leaves before it, so no half-written order is committed.
    TADOTransaction transaction(&orders);
    if (sender) SaveSender(orders, sender->name, sender->phone, sender->shopAccount);
    // The stored head of the order the form opened, whose recipient and shop its new rows take.
    std::optional<OrderRow> orderHead;
    // The first line of the first part stands for the head. That holds for a split too, because
    // SplitRefusalOf does not let the head line be cut off. New orders and copies have no ids, so
    // orderHead stays empty.
    if (std::int64_t id = 0;
        !parts.empty() && !parts.front().lines.empty() && TryStrToInt64(Trim(parts.front().lines.front().id), id))
        orderHead = qlk::contents::ReadStoredRow(orders, id);
    for (const OrderPart& part : parts) {
        // Each part has its own total: quantities 2 and empty add up to 3, as the empty one counts
        // as 1.
        int totalQuantity = 0;
        for (const OrderLine& line : part.lines) totalQuantity += QuantityOf(line.quantity);
        std::vector<OrderRow> rows;
        for (std::size_t i = 0; i < part.lines.size(); ++i) {
            std::int64_t id = 0;
            std::optional<OrderRow> stored;
            if (TryStrToInt64(Trim(part.lines[i].id), id)) stored = qlk::contents::ReadStoredRow(orders, id);
            OrderRow row = stored ? std::move(*stored) : OrderRow();
            // Taken before any value is set on the row, so that WritesOf compares the form with
            // what the database holds.
            const RowPlace at{part,
                              i,
                              totalQuantity,
                              row.IsNew(),
                              row.Stored("详细地址").ToString(),
                              WritesOf(order, rules, part, i, row)};
            for (auto& [column, value] : RowValues(order, rules, at)) row.Set(column, std::move(value));
            // A line the seller adds to a stored order is the seller's goods as well.
            if (row.IsNew() && rules.opened && orderHead) row.Set("商品已改", 1);
            rows.push_back(std::move(row));
        }
        // Needs all rows of the part with the form's values already on them, and runs before the
        // write loop so that whatever it sets is still saved.
        qlk::contents::SettleEdit(rows, rules.recipientEdited, orderHead ? &*orderHead : nullptr);
        if (part.splitOff) UnprintPartWithoutNumber(rows);
        ids.emplace_back();
        for (const OrderRow& row : rows) {
            const ColumnValues values(row.Written().begin(), row.Written().end());
            std::int64_t id = row.Id();
            if (!row.IsNew()) {
                // A stored row on which nothing was set is not updated, but its id is still
                // returned.
                if (!values.empty()) Update(orders, id, values);
                // A line cut off from an order pays at its own time again.
                if (part.splitOff) orders.Execute("update shou set pay_time=paytime where id=?", {Variant(id)});
            } else {
                id = Insert(orders, values);
            }
            // The ids mirror parts and their lines, so ids[p][i] belongs to line i of part p,
            // whether its row was updated or inserted.
            ids.back().push_back(id);
        }
    }
    transaction.Commit();
    return ids;
}

void MarkRefundedLines(TADOConnection& orders, std::vector<OrderPart>& parts) {
    for (OrderPart& part : parts)
        for (OrderLine& line : part.lines) {
            std::int64_t id = 0;
            // A line without a stored row keeps the flag it has. One whose row is gone counts as
            // not refunded.
            if (!TryStrToInt64(Trim(line.id), id)) continue;
            TADOQuery row(orders);
            row.SetSQL(SqlFragment("select 退款 from shou where id=?", {Variant(id)}));
            row.Open();
            line.refunded = !row.IsEmpty() && qlk::core::RefundHoldsLine(row.Fields()->Fields(0)->AsString());
        }
}

// The stored row becomes the first part with tid plus 0, and a copy with tid plus 1 takes the
// rest. Of 5 pieces at 3.0, a split of 2 leaves 2 for 6.0 and gives the copy 3 for 9.0. The
// quantity is expected to lie above 0 and below the stored one.
bool SplitByQuantity(TADOConnection& orders, std::int64_t rowId, int quantity) {
    TADOTransaction transaction(&orders);
    TADOQuery row;
    row.SetConnection(&orders);
    row.SetSQL(SqlFragment("select * from shou where id=?", {Variant(rowId)}));
    row.Open();
    // Leaves before anything has been written, so there is nothing to commit.
    if (row.IsEmpty()) return false;
    auto text = [&row](const char* column) { return row.FieldByName(column)->AsString(); };
    const int had = row.FieldByName("数量")->AsInteger(), rest = had - quantity;
    const double price = row.FieldByName("单价")->AsFloat();
    const std::string tid = text("tid"), contents = text("内件信息"), pays = text("付款方式");
    auto contentsFor = [&](int n) {
        // Replaces the count after the first asterisk that fits: with 5 pieces split at 2, *5
        // becomes *2 in one part and *3 in the other. Contents without such a count stay the same.
        return StringReplace(contents, "*" + std::to_string(had), "*" + std::to_string(n), ReplaceFlags::First);
    };
    orders.Execute(SqlFragment(
        "update shou set tid=?, 数量=?, 总数量=?, 付款总额=?, 代收金额=?, 付款方式=?, 内件信息=? where id=?",
        {Variant(tid + "0"), Variant(quantity), Variant(quantity), Variant(quantity * price), Variant(quantity * price),
         Variant(pays.empty() ? std::string("-1") : pays), Variant(contentsFor(quantity)), Variant(rowId)}));
    ColumnValues copy;
    // Columns not named here or below are left to the table's defaults. 快递单号 and 快单打印 are among
    // those, so the copy takes over neither the waybill number nor the print mark.
    for (const char* column :
         {"昵称", "订单号",     "buyer_nick", "paytime",  "pay_time", "creatime",   "退款",        "姓名", "电话",
          "固话", "手机",       "详细地址",   "省",       "城市",     "区",         "town",        "地址", "品名",
          "规格", "properties", "商家编码",   "num_iid",  "channel",  "ordercount", "orderno",     "gid",  "单价",
          "运费", "cod",        "type",       "买家留言", "statu",    "trade_from", "invoice_name"})
        copy.emplace_back(column, row.FieldByName(column)->Value());
    copy.emplace_back("tid", tid + "1");
    copy.emplace_back("name", row.FieldByName("姓名")->Value());
    copy.emplace_back("数量", rest);
    copy.emplace_back("总数量", rest);
    copy.emplace_back("内件信息", contentsFor(rest));
    copy.emplace_back("付款总额", rest * price);
    copy.emplace_back("代收金额", rest * price);
    copy.emplace_back("付款方式", "-2");
    Insert(orders, copy);
    transaction.Commit();
    return true;
}

std::string UnusedOrderNumber(std::string candidate, const std::string& lastIssued, TADOConnection& orders) {
    // lastIssued covers numbers handed out but not yet stored, which the probe cannot see. With
    // 1007 issued last, a candidate of 1005 moves to 1008.
    if (!lastIssued.empty() && NotAfter(candidate, lastIssued)) candidate = NextNumber(lastIssued);
    TADOQuery probe;
    probe.SetConnection(&orders);
    // Counts up until neither column holds the number: if 1008 is taken, 1009 is tried next. The
    // number is not reserved here; it counts as taken once a row with it is stored.
    for (;;) {
        probe.Close();
        probe.SetSQL(SqlFragment("select 1 from shou where tid=? or 订单号=? limit 1",
                                 {Variant(candidate), Variant(candidate)}));
        probe.Open();
        if (probe.IsEmpty()) return candidate;
        candidate = NextNumber(candidate);
    }
}

}  // namespace qlk::entry
