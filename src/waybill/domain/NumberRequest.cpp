/*
 * Turns one order row into the request text a provider takes, and sends it. ReadOrderRow reads the
 * row into a WaybillOrder and its goods; PrepareRequest then checks the values, fills in what the
 * provider needs from `recent` or the region table, and builds the text. A refusal ends the
 * preparation with an empty text, so a caller must look at it before sending. SendSafely repeats
 * an exchange only under the conditions its provider allows.
 */
#include "waybill/domain/NumberRequest.h"

#include <algorithm>
#include <cstring>

#include "contents/domain/MergedOrder.h"
#include "platform/data/ADO.h"
#include "platform/data/QuoteName.h"
#include "platform/data/SqliteStatement.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"

namespace qlk::waybill {

namespace {

// "select <columns> <rest>".
std::string SelectText(const std::vector<const char*>& columns, const std::string& rest) {
    std::string sql = "select ";
    for (std::size_t c = 0; c < columns.size(); ++c) sql += (c ? "," : "") + qlk::data::QuoteName(columns[c]);
    return sql + " " + rest;
}

// The values of the first row of `sql`, one per column it selects; nothing without a row.
std::optional<std::vector<Variant>> FirstRow(TADOConnection& db, const std::string& sql,
                                             const std::vector<Variant>& params) {
    qlk::data::CachedStatement statement = db.Prepared(sql);
    // SQLite counts parameters from 1, the vector from 0.
    for (std::size_t i = 0; i < params.size(); ++i) statement->Bind(static_cast<int>(i) + 1, params[i]);
    if (!statement->Step()) return std::nullopt;
    std::vector<Variant> row;
    row.reserve(statement->ColumnCount());
    for (int c = 0; c < statement->ColumnCount(); ++c) row.push_back(statement->Column(c));
    return row;
}

// The columns of an order row a request reads.
const std::vector<const char*> kOrderColumns = {
    "id",   "sendname", "sendphone", "cod",  "代收金额", "channel",  "订单号", "付款方式", "总数量",   "内件信息",
    "oaid", "姓名",     "手机",      "固话", "电话",     "国家",     "省",     "城市",     "区",       "详细地址",
    "地址", "邮编",     "type",      "品名", "规格",     "商家编码", "数量",   "退款",     "快递单号", "收件人已改"};

// Reads `row`, whose values stand in the order of `columns`, by column name.
ColumnReader ReaderOf(const std::vector<const char*>& columns, const std::vector<Variant>& row) {
    // The reader refers to both vectors and must not outlive them; ReadOrderRow keeps its row in a
    // local for that reason.
    return [&columns, &row](const char* column) {
        for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c)
            if (std::strcmp(columns[c], column) == 0) return row[c];
        // A column that was not selected reads as an empty Variant instead of failing, so a name
        // newly used in OrderFrom or GoodsFrom must be added to kOrderColumns too.
        return Variant();
    };
}

// The characters of `text` one by one.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (std::size_t i = 0; i < text.size();) {
        // UTF-8 continuation bytes have the form 10xxxxxx. For "é", the bytes C3 A9, A9 & C0 is
        // 80, so both bytes go into one piece.
        std::size_t next = i + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        characters.push_back(text.substr(i, next - i));
        i = next;
    }
    return characters;
}

// The first character GBK cannot hold; empty when there is none.
std::string FirstUncarriable(const std::string& text) {
    const std::string gbk = gbk::FromUtf8(text);
    // A character GBK lacks turns into "?", so a higher count of "?" after the conversion shows a
    // loss: "a?😀" has one before and two after. Counting bytes is enough, since the second byte of
    // a GBK character starts at 0x40, above "?".
    const auto marks = [](const std::string& t) { return std::count(t.begin(), t.end(), '?'); };
    if (marks(gbk) == marks(text)) return {};
    // Only a text with a loss is converted character by character. A "?" the user typed is passed
    // over.
    for (const std::string& c : Characters(text))
        if (c != "?" && gbk::FromUtf8(c) == "?") return c;
    return {};
}

}  // namespace

// ---- the order's values

WaybillOrder OrderFrom(const ColumnReader& column) {
    auto text = [&](const char* name) { return column(name).ToString(); };
    WaybillOrder o;
    o.rowId = column("id").IsNull() ? 0 : column("id").ToInt64();
    o.sendname = text("sendname");
    o.sendphone = text("sendphone");
    const Variant cod = column("cod");
    // The column may hold a number or a text: any number but 0 counts as yes, and so do the texts
    // "1" and "true" in any case.
    o.cod = cod.IsNumber() ? cod.ToInt64() != 0 : (text("cod") == "1" || LowerCase(text("cod")) == "true");
    o.codAmount = text("代收金额");
    o.channel = text("channel");
    o.tradeNo = text("订单号");
    o.packageId = text("付款方式");
    o.totalCount = text("总数量");
    o.contents = text("内件信息");
    o.oaid = text("oaid");
    o.name = text("姓名");
    o.mobile = text("手机");
    o.phone = text("固话");
    o.tel = text("电话");
    o.country = text("国家");
    o.province = text("省");
    o.city = text("城市");
    o.district = text("区");
    o.detail = text("详细地址");
    o.address = text("地址");
    o.postcode = text("邮编");
    o.type = text("type");
    const Variant edited = column("收件人已改");
    // Unlike cod, a text counts here only when it is "1".
    o.ownRecipient = edited.IsNumber() ? edited.ToInt64() != 0 : text("收件人已改") == "1";
    // The platform's receiver id stands for the receiver the platform keeps, not the seller's.
    if (o.ownRecipient) o.oaid.clear();
    return o;
}

std::optional<OrderRow> ReadOrderRow(TADOConnection& db, long long orderId) {
    static const std::string select = SelectText(kOrderColumns, "from shou where id=?");
    const auto row = FirstRow(db, select, {Variant(orderId)});
    if (!row) return std::nullopt;
    const ColumnReader column = ReaderOf(kOrderColumns, *row);
    return OrderRow{OrderFrom(column), GoodsFrom(column), column("快递单号").ToString()};
}

OrderGoods GoodsFrom(const ColumnReader& column) {
    auto text = [&](const char* name) { return column(name).ToString(); };
    return {text("品名"), text("规格"), text("商家编码"), text("数量"), text("退款")};
}

PddRecipient ReadPddRecipient(TADOConnection& db, const std::string& tradeNo) {
    PddRecipient r;
    // The order of the columns here is the order of the indexes read below.
    static const std::string select = SelectText({"tname", "phon", "addr", "addrs"}, "from recent where tid=?");
    const auto row = FirstRow(db, select, {Variant(tradeNo)});
    if (!row) return r;
    r.name = (*row)[0].ToString();
    r.phone = (*row)[1].ToString();
    r.address = (*row)[2].ToString();
    // `addrs` serves only where `addr` is empty.
    if (r.address.empty()) r.address = (*row)[3].ToString();
    return r;
}

PostcodeLookup LookUpPostcode(TADOConnection& db, const WaybillOrder& order) {
    // Ordering by rowid keeps the choice of the first row, and the index counted below, the same
    // from call to call.
    const SqlFragment sql = SqlFragment("select 邮编,地区 from code where 省份=? and ", {Variant(order.province)}) +
                            SqlContains("城市", order.city) + " order by rowid";
    qlk::data::CachedStatement statement = db.Prepared(sql.Text());
    for (std::size_t i = 0; i < sql.Values().size(); ++i) statement->Bind(static_cast<int>(i) + 1, sql.Values()[i]);
    std::vector<std::pair<std::string, std::string>> rows;  // postcode, district
    while (statement->Step()) rows.emplace_back(statement->Column(0).ToString(), statement->Column(1).ToString());
    PostcodeLookup lookup;
    // A province and city the table does not know: the service still needs a postcode.
    if (rows.empty()) {
        // `found` stays false, which keeps this postcode out of the order.
        lookup.postcode = "100000";
        return lookup;
    }
    // Districts are compared by the start of their names only, so different endings do not matter.
    const std::string district = text::SubBytes(order.district, 1, 4);
    std::size_t at = 0;
    while (at < rows.size() && text::SubBytes(rows[at].second, 1, 4) != district) ++at;
    // Taken before the fallback below, which changes only the postcode. With three rows, a match
    // on the last gives 2, and no match gives 3 while the postcode comes from row 0. A matching
    // row without a postcode also keeps its index and borrows row 0's postcode.
    lookup.districtIndex = static_cast<int>(at);
    if (at == rows.size() || rows[at].first.empty()) at = 0;
    lookup.postcode = rows[at].first;
    lookup.found = !lookup.postcode.empty();
    // A region without a postcode keeps the order's own.
    if (!lookup.found) lookup.postcode = order.postcode;
    return lookup;
}

std::string AddressWithPostcode(const std::string& detail, const std::string& postcode) {
    // For 518000, an address containing "，518", "(518" or "518000" is taken to name the postcode
    // already, and the empty result tells the caller to leave it alone. An empty postcode gives
    // the empty text as well, because searching for nothing succeeds at 0.
    const std::string head = text::SubBytes(postcode, 1, 3);
    if (detail.find("，" + head) != std::string::npos || detail.find("(" + head) != std::string::npos ||
        detail.find(postcode) != std::string::npos)
        return {};
    return detail + " " + postcode;
}

std::string ComposeContents(const ContentsFormat& format, const OrderGoods& goods) {
    // With name, spec and count shown, 杯子, 红色 and 2 give "杯子 红色*2". The merchant code follows
    // without a separator.
    std::string text;
    if (format.name) text = goods.name;
    if (format.spec) text += " " + goods.spec;
    if (format.merchantCode) text += goods.merchantCode;
    if (format.count) text += "*" + goods.count;
    return text.empty() ? "001" : text;
}

// ---- the request

std::optional<UncarriableText> FindUncarriable(const ApplyInputs& in, int providerMode) {
    // The express-data service and the Pinduoduo router take UTF-8.
    if (providerMode != 1 && providerMode != 2) return std::nullopt;
    const WaybillOrder& o = in.order;
    const WaybillAccount& a = in.account;
    // The order of this list decides which field is reported when several have such characters,
    // since the loop stops at the first one.
    const std::pair<const char*, const std::string*> fields[] = {
        {"收件人姓名", &o.name},   {"收件人手机", &o.mobile}, {"收件人固话", &o.phone},     {"收件人电话", &o.tel},
        {"省份", &o.province},     {"城市", &o.city},         {"区县", &o.district},        {"详细地址", &o.detail},
        {"内件信息", &o.contents}, {"寄件人", &o.sendname},   {"寄件人电话", &o.sendphone}, {"发件人姓名", &a.name},
        {"发件地址", &a.detail},   {"发件街道", &a.town},
    };
    for (const auto& [field, value] : fields)
        if (std::string c = FirstUncarriable(*value); !c.empty()) return UncarriableText{field, c};
    return std::nullopt;
}

std::string UncarriableMessage(const UncarriableText& found) {
    return "订单的" + found.field + "含有快递公司系统无法识别的字符“" + found.character +
           "”，未获取单号。请修改订单，删除或替换该字符后再试！";
}

PreparedRequest PrepareRequest(TADOConnection& db, ApplyInputs in, int providerMode, const RequestForm& form,
                               const std::function<void(const ColumnValues&)>& writeOrder) {
    // No style means the express-data service, whose request is built after the `if (style)`
    // block.
    const std::optional<RequestStyle> style = StyleOf(providerMode);
    PreparedRequest prepared;
    // The first check that fails gives the refusal; the later ones are skipped, and nothing has
    // been read from `db` or written to the order by then.
    prepared.refusal = MissingRequestValue(in, !style);
    if (prepared.refusal.empty())
        if (auto found = FindUncarriable(in, providerMode)) prepared.refusal = UncarriableMessage(*found);
    // The platform prints a recipient it keeps itself; the order's own texts go as they stand.
    const bool ownTexts =
        !style ||
        (*style == RequestStyle::WpCode ? form.parcelForm || !UsesPlatformReceiver(in, *style) : in.order.oaid.empty());
    // This holds for the express-data service, for WpCode with a parcel form or without the
    // platform's receiver, and for the other styles when the order has no oaid. OrderFrom clears
    // the oaid of an edited recipient, so such an order is checked here too. A masked name or
    // number would be sent just as it stands.
    if (prepared.refusal.empty() && ownTexts) {
        const WaybillOrder& o = in.order;
        if (auto masked = qlk::contents::FirstMaskedField(
                {.name = o.name, .mobile = o.mobile, .landline = o.phone, .detail = o.detail}))
            prepared.refusal = qlk::contents::MaskedFieldRefusal(*masked, "在修改订单中", "获取单号");
    }
    if (!prepared.refusal.empty()) return prepared;
    if (style) {
        if (UsesPlatformReceiver(in, *style) && !form.parcelForm) {
            // `in` is this function's own copy, so the recipient filled in here and the flag set
            // below reach the request but not the caller's order.
            in.pddRecipient = ReadPddRecipient(db, in.order.tradeNo);
            // The service prints the recipient it is sent: a number for none is a blank label.
            const PddRecipient& r = in.pddRecipient;
            const std::string missing = MissingRecipientParts({r.name, r.phone, r.address});
            // Asked before the missing parts are judged: gaps in the platform's recipient refuse
            // the order only when its own recipient cannot stand in.
            if (OwnRecipientStandsIn(in.order, r)) {
                in.order.ownRecipient = true;
            } else if (!missing.empty()) {
                prepared.refusal = EmptyPlatformRecipientRefusal(missing);
                return prepared;
            }
        }
        std::string text = BuildApplyRequest(in, *style, form);
        // A parcel's request loses "+" where the peer would read it as a blank.
        if (form.parcelForm && *style == RequestStyle::CpCodeCamel) text = StringReplace(text, "+", "");
        prepared.text = FinalPass(text, *style == RequestStyle::CpCodeCamel);
        return prepared;
    }
    std::string postcode = in.order.postcode;
    // For other couriers the order's own postcode goes out unchanged and districtIndex stays 0.
    if (IsPostalCourier(in.account.courier)) {
        const PostcodeLookup lookup = LookUpPostcode(db, in.order);
        prepared.districtIndex = lookup.districtIndex;
        postcode = lookup.postcode;
        // Only a postcode the region table holds goes into the order; a guess stays in the request.
        if (lookup.found) {
            ColumnValues values{{"邮编", Variant(postcode)}};
            const std::string detail = AddressWithPostcode(in.order.detail, postcode);
            if (!detail.empty()) {
                // The request and the stored order get the same extended address. When the address
                // names the postcode already, only 邮编 is written.
                in.order.detail = detail;
                values.emplace_back("详细地址", Variant(detail));
                values.emplace_back("地址", Variant(in.order.address + " " + postcode));
            }
            // Runs before the request is built and sent, so the order keeps the postcode even if
            // no number comes of it.
            writeOrder(values);
        }
    }
    std::string text = BuildExpressDataRequest(in, postcode, form);
    if (form.parcelForm) text = StringReplace(text, "+", "");
    prepared.text = FinalPass(text, true);
    return prepared;
}

// ---- sending

Exchanged SendSafely(NumberSender& sender, int providerMode, const std::string& request, int attempts) {
    // With `attempts` at 0 nothing is sent and the default outcome, Failed, is returned.
    Exchanged exchanged;
    for (int i = 0; i < attempts; ++i) {
        exchanged = sender.Send(request);
        // With three attempts, NotReached followed by Failed ends after the second for provider
        // mode 1, but goes on to a third for mode 3. A reply or an HTTP refusal ends the loop for
        // any mode, and the last outcome is the one returned.
        const bool again = exchanged.kind == Exchanged::Kind::NotReached ||
                           (providerMode == 3 && exchanged.kind == Exchanged::Kind::Failed);
        if (!again) break;
    }
    return exchanged;
}

std::string HttpRefusalMessage(int status) {
    return "单号获取失败！快递公司的服务器拒绝了这个请求（HTTP " + std::to_string(status) +
           "），请检查订单内容后重试，详情已记入日志。";
}

}  // namespace qlk::waybill
