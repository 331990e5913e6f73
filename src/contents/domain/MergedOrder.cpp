#include "contents/domain/MergedOrder.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/data/ADO.h"
#include "platform/data/QuoteName.h"
#include "platform/data/SqliteStatement.h"
#include "platform/text/SysUtils.h"
#include "core/domain/Refund.h"

namespace qlk::contents {

namespace {

// Where a row stands in its order: the columns that make it one.
constexpr const char* kShapeColumns[] = {"tid", "gid", "orderno", "ordercount", "refound"};
// The recipient: the merge's keys and what the head row shows of them, and the platform's id of it.
constexpr const char* kRecipientColumns[] = {"姓名", "name", "手机", "固话", "电话",     "省",
                                             "城市", "区",   "town", "地址", "详细地址", "oaid"};
// The merged order's own values on its head: its buyers, texts, sums, the time its lines are
// listed under and its contents, all made by the merge over every line.
constexpr const char* kOrderColumns[] = {"昵称",   "买家留言", "卖家备注", "付款总额", "总数量",  "运费",
                                         "运费险", "其它",     "代收金额", "pay_time", "内件信息"};
// What a download writes for the whole order on the row of its first line: a head row that is
// not that line's takes it over.
constexpr const char* kHeadOnlyColumns[] = {"付款总额",   "运费",     "运费险",   "其它", "代收金额",
                                            "cod",        "买家留言", "卖家备注", "旗帜", "message",
                                            "trade_from", "outb",     "printime"};

// What the seller's goods edit owns of a line: the line's goods and what is made of them. The
// platform keeps the rest, its refund first.
constexpr const char* kSellersGoodsColumns[] = {"品名", "规格", "properties", "商家编码",
                                                "数量", "单价", "总数量",     "内件信息"};

bool Flag(const OrderRow& row, const char* column) { return row.Stored(column).ToInt64() != 0; }
bool StoredHead(const OrderRow& row) { return row.Stored("gid").ToInt64() < 2; }

template <std::size_t N>
void UnsetAll(OrderRow& row, const char* const (&columns)[N]) {
    for (const char* column : columns) row.Unset(column);
}

// Whether a stored row of the order passes `test`.
bool AnyStored(const std::vector<OrderRow>& rows, const std::function<bool(const OrderRow&)>& test) {
    return std::any_of(rows.begin(), rows.end(), [&](const OrderRow& row) { return !row.IsNew() && test(row); });
}

// The head's text of the order's rows (head first), the others none; "-" on each for the
// merge's contents pass when no composer is given.
void ComposeContents(const std::vector<OrderRow*>& order, const Settling& settling) {
    if (order.size() < 2) return;
    if (!settling.orderContents) {
        for (OrderRow* row : order) row->Set("内件信息", "-");
        return;
    }
    std::vector<OrderRow> rows;
    for (const OrderRow* row : order) rows.push_back(*row);
    const std::string text = settling.orderContents(rows);
    for (OrderRow* row : order) row->Set("内件信息", row == order.front() ? text : std::string());
}

// The refund mark of an order's lines (0 none, 1 some, 2 every one) and the quantity that ships.
struct RefundCount {
    int refound = 0;
    long long quantity = 0;
};
RefundCount CountRefunds(const std::vector<OrderRow*>& order) {
    RefundCount count;
    bool refunded = false;
    for (const OrderRow* row : order) {
        if (qlk::core::RefundHoldsLine(row->Text("退款")))
            refunded = true;
        else
            count.quantity += static_cast<long long>(row->Number("数量"));
    }
    count.refound = !refunded ? 0 : count.quantity == 0 ? 2 : 1;
    return count;
}

// The rows as one merged order under `tid`, head first: its sums on the head, the merge's form
// on the others.
void ShapeAsOneOrder(const std::vector<OrderRow*>& order, const std::string& tid, const Settling& settling) {
    const RefundCount refunds = CountRefunds(order);
    for (std::size_t k = 0; k < order.size(); ++k) {
        OrderRow& row = *order[k];
        for (auto& [column, value] : PlaceInOrder(tid, k, order.size())) row.Set(column, std::move(value));
        row.Set("refound", refunds.refound);
        if (k == 0) {
            row.Set("总数量", refunds.quantity);
            continue;
        }
        for (const auto& [column, value] : SubRowForm()) row.Set(column, value);
        UnsetAll(row, kLabelWaybillColumns);
    }
    ComposeContents(order, settling);
}

// An order the merge made of this order's lines alone stays as it stands: its head stays the head
// and its lines keep their places; a line it did not hold yet joins it last.
void KeepOwnMerge(std::vector<OrderRow>& rows, const Settling& settling) {
    std::vector<OrderRow*> order;
    for (OrderRow& row : rows)
        if (!row.IsNew()) order.push_back(&row);
    std::stable_sort(order.begin(), order.end(), [](const OrderRow* a, const OrderRow* b) {
        const bool headA = StoredHead(*a), headB = StoredHead(*b);
        if (headA != headB) return headA;
        return a->Stored("orderno").ToInt64() < b->Stored("orderno").ToInt64();
    });
    for (OrderRow& row : rows)
        if (row.IsNew()) order.push_back(&row);
    OrderRow& head = *order.front();
    OrderRow& firstLine = rows.front();
    if (&head != &firstLine) {
        for (const char* column : kHeadOnlyColumns) {
            if (!firstLine.Writes(column)) continue;
            head.Set(column, firstLine.Value(column));
            firstLine.Unset(column);
        }
        // A number the platform names goes to the head only where it holds none.
        const std::string held = Trim(head.Stored("快递单号").ToString());
        if (firstLine.Writes("快递单号") && (held.empty() || held == "0"))
            head.Set("快递单号", firstLine.Value("快递单号"));
    }
    ShapeAsOneOrder(order, head.Stored("tid").ToString(), settling);
}

// Lines of an order the seller merged with other orders: each line's own values are updated, the
// merged order's are left as the merge made them.
void KeepJoinedMerge(std::vector<OrderRow>& rows) {
    for (OrderRow& row : rows) {
        if (row.IsNew()) continue;
        UnsetAll(row, kShapeColumns);
        UnsetAll(row, kRecipientColumns);
        UnsetAll(row, kOrderColumns);
        if (!StoredHead(row)) UnsetAll(row, kLabelWaybillColumns);
    }
}

void KeepSplitParts(std::vector<OrderRow>& rows, const Settling& settling) {
    // What the split gave each part stays: its order, its place in it, and the quantities and
    // amounts it shared out.
    static const char* const kShared[] = {"tid",  "orderno", "ordercount", "gid",      "odlb",
                                          "数量", "总数量",  "付款总额",   "代收金额", "运费"};
    std::map<std::string, std::vector<OrderRow*>> parts;
    for (OrderRow& row : rows) {
        if (row.IsNew()) continue;
        for (const char* column : kShared) row.Unset(column);
        if (!StoredHead(row)) UnsetAll(row, kLabelWaybillColumns);
        parts[row.Text("tid")].push_back(&row);
    }
    for (auto& [tid, part] : parts) {
        // A part of one line keeps the contents the split gave it, its quantity with them.
        if (part.size() == 1) {
            part.front()->Unset("内件信息");
            continue;
        }
        std::stable_sort(part.begin(), part.end(), [](const OrderRow* a, const OrderRow* b) {
            return a->Number("orderno") < b->Number("orderno");
        });
        // The part's other rows keep the merge's form under its head, the amounts the split gave.
        for (OrderRow* row : part)
            if (!StoredHead(*row))
                for (const auto& [column, value] : SubRowForm())
                    if (std::find(std::begin(kShared), std::end(kShared), std::string_view(column)) ==
                        std::end(kShared))
                        row->Set(column, value);
        ComposeContents(part, settling);
    }
}

// A line whose refund starts or ends (or that is refused) changes the order it is merged in:
// the refund mark of every line, the quantity that ships and the head's text, counted over every
// line of the order, whoever's they are. Rows of other orders that change are added to `rows`.
void RecountRefundedOrders(std::vector<OrderRow>& rows, const Settling& settling) {
    if (!settling.rowsOfOrder) return;
    std::set<std::string> orders;
    for (const OrderRow& row : rows)
        if (!row.IsNew() && row.Stored("ordercount").ToInt64() >= 2 &&
            qlk::core::RefundHoldsLine(row.Text("退款")) != qlk::core::RefundHoldsLine(row.Stored("退款").ToString()))
            orders.insert(row.Stored("tid").ToString());
    std::vector<OrderRow> others;
    for (const std::string& tid : orders) {
        std::vector<OrderRow> stored = settling.rowsOfOrder(tid);
        std::vector<OrderRow> own;  // of other orders
        own.reserve(stored.size());
        std::vector<OrderRow*> order;
        for (OrderRow& line : stored) {
            const auto written =
                std::find_if(rows.begin(), rows.end(), [&](const OrderRow& row) { return row.Id() == line.Id(); });
            if (written != rows.end()) {
                order.push_back(&*written);
            } else {
                own.push_back(std::move(line));
                order.push_back(&own.back());
            }
        }
        if (order.size() < 2) continue;
        std::stable_sort(order.begin(), order.end(), [](const OrderRow* a, const OrderRow* b) {
            const bool headA = StoredHead(*a), headB = StoredHead(*b);
            if (headA != headB) return headA;
            return a->Stored("orderno").ToInt64() < b->Stored("orderno").ToInt64();
        });
        const RefundCount refunds = CountRefunds(order);
        for (OrderRow* row : order)
            if (row->Value("refound").ToInt64() != refunds.refound || row->Value("refound").IsNull())
                row->Set("refound", refunds.refound);
        if (order.front()->Value("总数量").ToInt64() != refunds.quantity)
            order.front()->Set("总数量", refunds.quantity);
        ComposeContents(order, settling);
        for (OrderRow& row : own)
            if (!row.Written().empty()) others.push_back(std::move(row));
    }
    for (OrderRow& row : others) rows.push_back(std::move(row));
}

// The stored row that heads the order: the first stored head, else the first stored row.
const OrderRow* StoredHeadOf(const std::vector<OrderRow>& rows) {
    const OrderRow* first = nullptr;
    for (const OrderRow& row : rows) {
        if (row.IsNew()) continue;
        if (StoredHead(row)) return &row;
        if (!first) first = &row;
    }
    return first;
}

// The recipient's name a row holds: the merge's key name, else the one it shows unless that is the
// merge's placeholder.
std::string RecipientName(const OrderRow& row) {
    const std::string shown = row.Text("姓名");
    return !row.Text("name").empty() ? row.Text("name") : shown == "已合并" ? std::string() : shown;
}

// A line new to an order whose recipient stays as it is takes the order's recipient, so the merge
// finds it under the same keys; as a row of a merged order it keeps the merge's form.
void TakeOrdersRecipient(OrderRow& row, const OrderRow& head) {
    const bool subRow = row.Number("gid") >= 2;
    for (const char* column : kRecipientColumns) {
        const bool shownOnHead = std::string_view(column) == "姓名" || std::string_view(column) == "电话" ||
                                 std::string_view(column) == "地址";
        if (subRow && shownOnHead) continue;
        row.Set(column, head.Stored(column));
    }
    // A head an earlier version wrote holds the name it shows only.
    if (Trim(head.Stored("name").ToString()).empty()) row.Set("name", head.Stored("姓名"));
}

// The recipient texts a head row shows (姓名, 电话, 地址), made of the row's recipient columns.
std::vector<std::pair<std::string, Variant>> HeadRecipientOf(const OrderRow& row) {
    const std::string city = row.Text("城市");
    return {{"姓名", RecipientName(row)},
            {"电话", Trim(row.Text("固话") + " " + row.Text("手机"))},
            {"地址", StringReplace(row.Text("省"), city, "", ReplaceFlags::First) + city + row.Text("区") +
                         row.Text("详细地址")}};
}

// Whether a row's own recipient is the one its order shows: the same name, phones and detailed
// address (its own texts and the platform's id of them may still differ, as the orders a merge
// joined each hold theirs). A row that holds no name, or one the seller has since changed on the
// head, is not.
bool HoldsOrdersRecipient(const OrderRow& row, const OrderRow& head) {
    const std::string name = RecipientName(row);
    if (Trim(name).empty() || name != RecipientName(head)) return false;
    for (const char* column : {"手机", "固话", "详细地址"})
        if (Trim(row.Text(column)) != Trim(head.Stored(column).ToString())) return false;
    return true;
}

}  // namespace

std::vector<std::pair<const char*, Variant>> LinePlace(std::size_t index, std::size_t count) {
    return {{"ordercount", static_cast<long long>(count)}, {"orderno", static_cast<long long>(index) + 1}};
}

std::vector<std::pair<const char*, Variant>> PlaceInOrder(const std::string& tid, std::size_t index,
                                                          std::size_t count) {
    std::vector<std::pair<const char*, Variant>> place = {{"tid", tid}, {"gid", index == 0 ? 0 : 3}};
    for (auto& numbered : LinePlace(index, count)) place.push_back(std::move(numbered));
    return place;
}

const std::vector<std::pair<const char*, Variant>>& SubRowForm() {
    static const std::vector<std::pair<const char*, Variant>> form = {
        {"姓名", "已合并"}, {"昵称", ""},  {"地址", ""},  {"电话", ""},    {"买家留言", ""}, {"卖家备注", ""},
        {"付款总额", 0.0},  {"总数量", 0}, {"运费", 0.0}, {"运费险", 0.0}, {"其它", 0.0},    {"代收金额", 0.0}};
    return form;
}

const char* const kStandingColumns =
    "tid<>订单号 and not exists (select 1 from shou o where o.订单号=shou.tid) as split_off,"
    "exists (select 1 from shou g where g.tid=shou.tid and g.订单号<>shou.订单号) as joined,"
    "(收件人已改<>0 or (ordercount>=2 and exists (select 1 from shou g where g.tid=shou.tid and g.收件人已改<>0)))"
    " as order_edited,"
    "(快单打印<>0 or trim(coalesce(快递单号,'')) not in ('','0') or"
    " (ordercount>=2 and exists (select 1 from shou g where g.tid=shou.tid and g.快单打印<>0))) as order_printed";

const std::vector<const char*> kRuleColumns = {
    "tid",  "订单号", "orderno",  "ordercount", "gid",        "收件人已改", "快单打印", "快递单号", "退款",
    "数量", "姓名",   "name",     "手机",       "固话",       "电话",       "省",       "城市",     "区",
    "town", "地址",   "详细地址", "oaid",       "buyer_nick", "内件信息",   "店铺",     "商品已改"};

std::optional<OrderRow> ReadStoredRow(TADOConnection& orders, std::int64_t id) {
    std::string columns;
    for (const char* column : kRuleColumns) columns += "," + qlk::data::QuoteName(column);
    TADOQuery query(orders);
    query.SetSQL(SqlFragment("select id" + columns + "," + kStandingColumns + " from shou where id=?", {Variant(id)}));
    query.Open();
    if (query.IsEmpty()) return std::nullopt;
    std::map<std::string, Variant> stored;
    for (int i = 1; i < query.FieldCount(); ++i) {
        TField* field = query.Fields()->Fields(i);
        stored[field->FieldName()] = field->Value();
    }
    return OrderRow(id, std::move(stored));
}

const Variant& OrderRow::Value(const std::string& column) const {
    if (auto w = written_.find(column); w != written_.end()) return w->second;
    return Stored(column);
}

const Variant& OrderRow::Stored(const std::string& column) const {
    if (auto s = stored_.find(column); s != stored_.end()) return s->second;
    return Null;
}

double OrderRow::Number(const std::string& column) const {
    const Variant& value = Value(column);
    if (value.IsNumber()) return value.ToDouble();
    double number = 0;
    return TryStrToFloat(Trim(value.ToString()), number) ? number : 0;
}

std::vector<OrderRow> SettleOrder(std::vector<OrderRow> rows, const Settling& settling) {
    if (rows.empty()) return rows;
    // A line whose goods the seller changed keeps them, and the text made of them.
    for (OrderRow& row : rows)
        if (!row.IsNew() && Flag(row, "商品已改")) UnsetAll(row, kSellersGoodsColumns);
    const bool merged = AnyStored(rows, [](const OrderRow& row) { return row.Stored("ordercount").ToInt64() >= 2; });
    bool counted = false;  // the rule counted the whole order itself
    if (AnyStored(rows, [](const OrderRow& row) { return Flag(row, "split_off"); })) {
        KeepSplitParts(rows, settling);
    } else if ((!settling.othersReleased && AnyStored(rows, [](const OrderRow& row) { return Flag(row, "joined"); })) ||
               (merged && settling.road == Road::Import)) {
        KeepJoinedMerge(rows);
    } else if (merged) {
        KeepOwnMerge(rows, settling);
        counted = true;
    } else if (settling.form == LineForm::OneOrder && rows.size() >= 2 &&
               !AnyStored(rows, [](const OrderRow& row) { return Flag(row, "order_printed"); })) {
        std::vector<OrderRow*> order;
        for (OrderRow& row : rows) order.push_back(&row);
        ShapeAsOneOrder(order, settling.orderNo, settling);
        counted = true;
    }
    // A number a label went out with is not taken back by a road that names none.
    for (OrderRow& row : rows) {
        const std::string held = Trim(row.Stored("快递单号").ToString());
        const std::string written = Trim(row.Value("快递单号").ToString());
        if (!row.IsNew() && row.Writes("快递单号") && !held.empty() && held != "0" &&
            (written.empty() || written == "0"))
            UnsetAll(row, kLabelWaybillColumns);
    }
    // The seller's recipient stays where it was changed in the order form, and a line that joins
    // such an order takes it.
    const OrderRow* head = StoredHeadOf(rows);
    const bool headEdited = head && Flag(*head, "order_edited");
    const std::string headTid = head ? head->Text("tid") : std::string();
    for (OrderRow& row : rows) {
        if (!row.IsNew() && Flag(row, "order_edited"))
            UnsetAll(row, kRecipientColumns);
        else if (row.IsNew() && headEdited && row.Number("ordercount") >= 2 && row.Text("tid") == headTid)
            TakeOrdersRecipient(row, *head);
    }
    if (!counted) RecountRefundedOrders(rows, settling);
    return rows;
}

void SettleEdit(std::vector<OrderRow>& rows, bool recipientChanged, const OrderRow* orderHead) {
    const OrderRow* stored = orderHead ? orderHead : StoredHeadOf(rows);
    if (!stored) return;
    const OrderRow head = *stored;
    for (OrderRow& row : rows) {
        const bool headNow = row.Number("gid") < 2;
        if (row.IsNew()) {
            if (!recipientChanged) TakeOrdersRecipient(row, head);
            // A line added to a shop's order is the shop's.
            if (!Trim(head.Stored("店铺").ToString()).empty()) row.Set("店铺", head.Stored("店铺"));
        } else if (!headNow && !StoredHead(row)) {
            // A row that stays under its head keeps the merge's placeholder for the name.
            row.Unset("姓名");
        } else if (headNow && !StoredHead(row) && !recipientChanged) {
            // A row that comes to head a part keeps its own recipient where it is the order's (with
            // the platform's id of its own); otherwise it takes the order's, as the form showed it.
            if (HoldsOrdersRecipient(row, head)) {
                for (auto& [column, value] : HeadRecipientOf(row))
                    if (!row.Writes(column)) row.Set(column, value);
            } else {
                TakeOrdersRecipient(row, head);
                if (Flag(head, "order_edited")) row.Set("收件人已改", 1);
            }
        }
        if (recipientChanged) row.Set("收件人已改", 1);
    }
}

void ReleaseFromMergedOrder(OrderRow& row) {
    row.Set("tid", row.Text("订单号"));
    row.Set("gid", 0);
    row.Set("orderno", 1);
    row.Set("ordercount", 1);
    row.Set("昵称", row.Value("buyer_nick"));
    for (auto& [column, value] : HeadRecipientOf(row)) row.Set(column, value);
}

std::optional<std::int64_t> LabelRowOf(TADOConnection& orders, std::int64_t rowId) {
    qlk::data::CachedStatement label = orders.Prepared(
        "select coalesce((select h.id from shou h where r.gid>=2 and h.tid=r.tid and h.gid<2 order by h.orderno,h.id "
        "limit 1),r.id) from shou r where r.id=?");
    label->Bind(1, Variant(rowId));
    if (!label->Step()) return std::nullopt;
    return label->Column(0).ToInt64();
}

bool ToLabelRow(TADOConnection& orders, TDataSet& rows) {
    if (!rows.Active() || rows.IsEmpty()) return false;
    const std::int64_t current = rows.FieldByName("id")->AsLargeInt();
    const std::optional<std::int64_t> label = LabelRowOf(orders, current);
    if (!label) return false;
    return *label == current || rows.Locate("id", Variant(*label));
}

std::optional<OrderRow> ReadLabelRow(TADOConnection& orders, std::int64_t rowId,
                                     const std::vector<std::string>& columns) {
    const std::optional<std::int64_t> label = LabelRowOf(orders, rowId);
    if (!label) return std::nullopt;
    std::string sql = "select id";
    for (const std::string& column : columns) sql += "," + qlk::data::QuoteName(column);
    qlk::data::CachedStatement statement = orders.Prepared(sql + " from shou where id=?");
    statement->Bind(1, Variant(*label));
    std::vector<OrderRow> rows = StepOrderRows(*statement);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::vector<OrderRow> ReadOrderRows(TADOConnection& orders, const std::string& tid,
                                    const std::vector<std::string>& columns) {
    std::string sql = "select id";
    for (const std::string& column : columns) sql += "," + qlk::data::QuoteName(column);
    sql += " from shou where tid=? order by case when gid<2 then 0 else 1 end,orderno,id";
    qlk::data::CachedStatement cached = orders.Prepared(sql);
    qlk::data::Statement& statement = *cached;
    statement.Bind(1, Variant(tid));
    return StepOrderRows(statement);
}

std::vector<OrderRow> StepOrderRows(qlk::data::Statement& statement) {
    std::vector<std::string> names;
    for (int i = 1; i < statement.ColumnCount(); ++i) names.push_back(statement.ColumnName(i));
    std::vector<OrderRow> rows;
    while (statement.Step()) {
        std::map<std::string, Variant> values;
        for (std::size_t i = 0; i < names.size(); ++i) values[names[i]] = statement.Column(static_cast<int>(i) + 1);
        rows.emplace_back(statement.Column(0).ToInt64(), std::move(values));
    }
    return rows;
}

bool MaskedText(const std::string& text, RecipientPart part) {
    std::size_t run = 0, longest = 0, runs = 0, shown = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t width = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (c == '*') {
            if (run++ == 0) ++runs;
            longest = std::max(longest, run);
        } else {
            run = 0;
            if (c != ' ' && c != '\t') ++shown;
        }
        i += width;
    }
    if (longest >= 3) return true;
    // The platform shows a name's first one or two characters (or its last) and hides the rest.
    return part == RecipientPart::Name && runs == 1 && shown <= 2;
}

std::optional<MaskedField> FirstMaskedField(const RecipientFields& r) {
    const struct {
        const char* caption;
        const std::string* text;
        RecipientPart part;
    } fields[] = {{"收件人", &r.name, RecipientPart::Name},
                  {"手机", &r.mobile, RecipientPart::Phone},
                  {"固话", &r.landline, RecipientPart::Phone},
                  {"街道乡镇", &r.street, RecipientPart::Address},
                  {"具体地址", &r.detail, RecipientPart::Address}};
    for (const auto& field : fields)
        if (MaskedText(*field.text, field.part)) return MaskedField{field.caption, *field.text};
    return std::nullopt;
}

std::string MaskedFieldRefusal(const MaskedField& field, const std::string& where, const std::string& then) {
    return field.caption + "“" + field.text + "”是平台隐藏的内容，快递单上会照样印出星号，请" + where + "填写完整的" +
           field.caption + "后再" + then + "！";
}

// ---- platform orders and shipping

std::vector<PlatformOrder> PlatformOrdersOf(const std::vector<ShipLine>& rows) {
    std::vector<PlatformOrder> orders;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string number = Trim(rows[i].orderNo);
        const std::string& own = number.empty() && !orders.empty() ? orders.front().orderNo : number;
        auto found = std::find_if(orders.begin(), orders.end(),
                                  [&](const PlatformOrder& order) { return order.orderNo == own; });
        if (found == orders.end()) found = orders.insert(orders.end(), {own, {}});
        found->rows.push_back(i);
    }
    for (PlatformOrder& order : orders) {
        for (std::size_t row : order.rows) {
            if (rows[row].channel == "OTHERS") continue;  // the seller's own line: it follows its order
            (qlk::core::RefundHoldsLine(rows[row].refund) ? order.held : order.reported).push_back(row);
        }
        if (order.reported.empty()) {
            order.shipping = order.held.empty() ? OrderShipping::PassOver : OrderShipping::Withhold;
            order.held.clear();
        }
    }
    return orders;
}

}  // namespace qlk::contents
