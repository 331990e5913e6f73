#include "contents/domain/MergedOrder.h"

#include <algorithm>
#include <map>

#include "platform/data/ADO.h"
#include "platform/data/QuoteName.h"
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

// The rows as one merged order under `tid`, head first: its sums on the head, the merge's form
// on the others.
void ShapeAsOneOrder(const std::vector<OrderRow*>& order, const std::string& tid, const Settling& settling) {
    const long long count = static_cast<long long>(order.size());
    long long quantity = 0;
    bool refunded = false;
    for (const OrderRow* row : order) {
        if (qlk::core::RefundHoldsLine(row->Text("退款")))
            refunded = true;
        else
            quantity += static_cast<long long>(row->Number("数量"));
    }
    const int refound = !refunded ? 0 : quantity == 0 ? 2 : 1;
    for (std::size_t k = 0; k < order.size(); ++k) {
        OrderRow& row = *order[k];
        row.Set("tid", tid);
        row.Set("orderno", static_cast<long long>(k) + 1);
        row.Set("ordercount", count);
        row.Set("refound", refound);
        if (k == 0) {
            row.Set("gid", 0);
            row.Set("总数量", quantity);
            continue;
        }
        row.Set("gid", 3);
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
        ComposeContents(part, settling);
    }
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
}

// The recipient texts a head row shows (姓名, 电话, 地址), made of the row's recipient columns.
std::vector<std::pair<std::string, Variant>> HeadRecipientOf(const OrderRow& row) {
    const std::string city = row.Text("城市");
    // A row without the merge's key name shows the name it holds, unless that is a placeholder.
    const std::string shown = row.Text("姓名");
    const std::string name = !row.Text("name").empty() ? row.Text("name") : shown == "已合并" ? std::string() : shown;
    return {{"姓名", name},
            {"电话", Trim(row.Text("固话") + " " + row.Text("手机"))},
            {"地址", StringReplace(row.Text("省"), city, "", ReplaceFlags::First) + city + row.Text("区") +
                         row.Text("详细地址")}};
}

}  // namespace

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
    "tid",  "订单号", "orderno", "ordercount", "gid",      "收件人已改", "快单打印",   "快递单号",
    "退款", "数量",   "姓名",    "name",       "手机",     "固话",       "电话",       "省",
    "城市", "区",     "town",    "地址",       "详细地址", "oaid",       "buyer_nick", "内件信息"};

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
    const bool merged = AnyStored(rows, [](const OrderRow& row) { return row.Stored("ordercount").ToInt64() >= 2; });
    if (AnyStored(rows, [](const OrderRow& row) { return Flag(row, "split_off"); })) {
        KeepSplitParts(rows, settling);
    } else if ((!settling.othersReleased && AnyStored(rows, [](const OrderRow& row) { return Flag(row, "joined"); })) ||
               (merged && settling.road == Road::Import)) {
        KeepJoinedMerge(rows);
    } else if (merged) {
        KeepOwnMerge(rows, settling);
    } else if (settling.form == LineForm::OneOrder && rows.size() >= 2 &&
               !AnyStored(rows, [](const OrderRow& row) { return Flag(row, "order_printed"); })) {
        std::vector<OrderRow*> order;
        for (OrderRow& row : rows) order.push_back(&row);
        ShapeAsOneOrder(order, settling.orderNo, settling);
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
    return rows;
}

void SettleEdit(std::vector<OrderRow>& rows, bool recipientChanged) {
    const OrderRow* stored = StoredHeadOf(rows);
    if (!stored) return;
    const OrderRow head = *stored;
    for (OrderRow& row : rows) {
        const bool headNow = row.Number("gid") < 2;
        if (row.IsNew()) {
            if (!recipientChanged) TakeOrdersRecipient(row, head);
        } else if (!headNow && !StoredHead(row)) {
            // A row that stays under its head keeps the merge's placeholder for the name.
            row.Unset("姓名");
        } else if (headNow && !StoredHead(row) && !recipientChanged) {
            // A row that comes to head a part shows its own recipient, where the form wrote none.
            for (auto& [column, value] : HeadRecipientOf(row))
                if (!row.Writes(column)) row.Set(column, value);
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

bool MaskedText(const std::string& text) {
    return text.find("**") != std::string::npos || (!text.empty() && text.back() == '*');
}

std::optional<MaskedField> FirstMaskedField(const RecipientFields& r) {
    const std::pair<const char*, const std::string*> fields[] = {{"收件人", &r.name},
                                                                 {"手机", &r.mobile},
                                                                 {"固话", &r.landline},
                                                                 {"街道乡镇", &r.street},
                                                                 {"具体地址", &r.detail}};
    for (const auto& [caption, text] : fields)
        if (MaskedText(*text)) return MaskedField{caption, *text};
    return std::nullopt;
}

std::string MaskedFieldRefusal(const MaskedField& field, const std::string& where, const std::string& then) {
    return field.caption + "“" + field.text + "”是平台隐藏的内容，快递单上会照样印出星号，请" + where + "填写完整的" +
           field.caption + "后再" + then + "！";
}

}  // namespace qlk::contents
