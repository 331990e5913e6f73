/*
 * Translates the search choices of the order page into the SQL of its list. CriterionFor picks a
 * condition and a form: Lines goes through the sub-query head, Matching through the plain one, and
 * Masked has no condition but names a key for a lookup on the server. For that lookup
 * MaskedLookupArgument writes the request, MaskedLookupIds reads the reply and MaskedList selects
 * the ids. The parts of the statement are kept in OrderListStatement, so ComposeList can put them
 * together again after one has changed.
 */
#include "orders/domain/OrderCriteria.h"

#include <json/json.h>

#include "core/domain/JsonParse.h"
#include "core/domain/MakerServer.h"
#include "orders/domain/SearchConditions.h"
#include "platform/text/SysUtils.h"

namespace qlk::orders {

namespace {

SqlFragment Like(const char* column, const std::string& text) { return SqlContains(SqlFragment(column), text); }

}  // namespace

// Positions 1 to 5 are the flag values themselves, so 3 gives 旗帜=3. Anything else, such as -1 for
// a typed value, compares with -1.
SqlFragment FlagCondition(int valuePosition) {
    return "旗帜=" + SqlFragment::Value(valuePosition >= 1 && valuePosition <= 5 ? valuePosition : -1);
}

const char* NumberColumn(const std::string& field) {
    if (field == "商品总数") return "总数量";
    // The goods' share of the payment. ifnull is needed because one null would make the whole
    // result null: 100 paid, 10 for shipping and a null 其它 give 90.
    if (field == "商品总额") return "(ifnull(付款总额,0)-ifnull(运费,0)-ifnull(其它,0))";
    if (field == "运费险") return "运费险";
    if (field == "总重") return "总重";
    return nullptr;
}

SqlFragment BuyerMessageCondition(const std::string& value) {
    // Leaves out blank messages and null ones, since a comparison with null is not true.
    if (value == "非空") return "trim(买家留言)<>''";
    // Any text containing EMS searches for its usual spellings and drops the rest of the text. It
    // is tested before 邮政, so "邮政EMS" counts as EMS.
    if (value.find("EMS") != std::string::npos)
        return "(买家留言 like '%EMS%' or 买家留言 like '%ems%' or 买家留言 like '%特快专递%')";
    if (value.find("邮政") != std::string::npos) return "(买家留言 like '%邮政%' or 买家留言 like '%邮局%')";
    return Like("买家留言", value);
}

bool IsNumberField(const std::string& field) { return NumberColumn(field) != nullptr; }

SqlFragment QuickSearchCondition(const std::string& text) {
    return "(" + Like("昵称", text) + " or " + Like("电话", text) + " or " + Like("姓名", text) + " or " +
           Like("内件信息", text) + " or " + Like("快递单号", text) + ")";
}

// Gives none for an unknown field and for a number field whose value NumberCondition does not
// accept.
std::optional<Criterion> CriterionFor(const std::string& field, const std::string& value, bool taobaoShop,
                                      int valuePosition) {
    using F = Criterion::Form;
    if (field == "买家ID") return Criterion{F::Lines, Like("昵称", value)};
    if (field == "收件人")
        return taobaoShop ? Criterion{F::Masked, {}, "receiver_name"} : Criterion{F::Matching, Like("name", value)};
    if (field == "手机号")
        return taobaoShop ? Criterion{F::Masked, {}, "receiver_mobile"} : Criterion{F::Matching, Like("手机", value)};
    // Without ifnull an order lacking one of the two numbers would join to null and never be found
    // by the other.
    if (field == "电话")
        return taobaoShop ? Criterion{F::Masked, {}, "receiver_phone"}
                          : Criterion{F::Matching, SqlContains("(ifnull(手机,'')||ifnull(固话,''))", value)};
    if (field == "订单号") return Criterion{F::Lines, Like("订单号", value)};
    if (field == "快递单号") {
        if (value == "空") return Criterion{F::Lines, "gid<2 and (快递单号='' or 快递单号 is null)"};
        if (value == "非空") return Criterion{F::Lines, "gid<2 and 快递单号<>''"};
        return Criterion{F::Lines, "gid<2 and " + Like("快递单号", value)};
    }
    if (field == "到达省份") return Criterion{F::Matching, ProvinceCondition(value)};
    if (field == "抵达区域") return Criterion{F::Matching, AreaCondition(value)};
    if (field == "快递类别") return Criterion{F::Lines, Like("快递", value)};
    if (field == "买家留言") return Criterion{F::Lines, BuyerMessageCondition(value)};
    if (field == "卖家备注") return Criterion{F::Lines, Like("卖家备注", value)};
    if (field == "商品信息") return Criterion{F::Lines, "gid<2 and " + Like("内件信息", value)};
    if (field == "商家编码") return Criterion{F::Lines, Like("商家编码", value)};
    // Stands before the number fields, which would compare with 0 alone and miss the null weights.
    if (field == "总重" && value == "0") return Criterion{F::Lines, "gid<2 and (总重=0 or 总重 is null)"};
    if (const char* column = NumberColumn(field)) {
        std::optional<SqlFragment> condition = NumberCondition(column, value);
        if (!condition) return std::nullopt;
        return Criterion{F::Lines, "gid<2 and " + *condition};
    }
    if (field == "旗帜") return Criterion{F::Lines, FlagCondition(valuePosition)};
    if (field == "店铺") return Criterion{F::Matching, Like("店铺", value)};
    if (field == "综合查询") return Criterion{F::Lines, QuickSearchCondition(value)};
    return std::nullopt;
}

// TimeFilter follows the head directly, while SearchFilter brings its own leading " and ". The
// sub-query head leaves a bracket open; it is closed after the last filter, so all filters work
// inside it, and BaseSql is stored without the closing one.
SqlFragment ComposeList(qlk::core::OrderListStatement& list, bool subQuery) {
    list.BaseSql = (subQuery ? kSubQueryHead : kPlainHead) + list.TimeFilter + list.StatusFilter;
    list.OrderSql = list.BaseSql + list.SearchFilter + list.TabFilter + (subQuery ? ")" : "");
    return list.OrderSql + list.OrderBy;
}

bool IsSubQueryForm(const SqlFragment& baseSql) {
    // The sub-query head is the only one whose lower-case "where" stands this far in.
    const size_t where = baseSql.Text().find("where");
    // True from offset 54 on, as 54 + 1 + 6 = 61. The search is case-sensitive, so the capital
    // WHERE of MaskedList is passed over.
    return where != std::string::npos && where + 1 + 6 > 60;
}

SqlFragment RecomposeList(qlk::core::OrderListStatement& list) {
    return ComposeList(list, IsSubQueryForm(list.BaseSql));
}

// Not for a Masked criterion: its empty condition would leave a bare " and " in the statement.
SqlFragment SearchList(qlk::core::OrderListStatement& list, const Criterion& chosen) {
    list.SearchFilter = " and " + chosen.condition;
    return ComposeList(list, chosen.form == Criterion::Form::Lines);
}

// The ids replace the time range and any earlier search; status and tab filters still apply. With
// no ids the array is "[]" and the list comes out empty.
SqlFragment MaskedList(qlk::core::OrderListStatement& list, const std::vector<std::string>& ids) {
    // One bound list, however many ids the server found: a statement binds only so many values.
    Json::Value array(Json::arrayValue);
    for (const std::string& id : ids) array.append(id);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    list.BaseSql = "select * from shou WHERE tid in (select value from json_each(" +
                   SqlFragment::Value(Json::writeString(writer, array)) + "))" + list.StatusFilter;
    list.SearchFilter = {};
    list.OrderSql = list.BaseSql + list.TabFilter;
    return list.OrderSql + list.OrderBy;
}

SqlFragment QuickSearchMarksCleared(const qlk::core::OrderListStatement& list) {
    // Only ticked rows change: every row of the range written again at 0 would cost seconds at a
    // few hundred thousand orders.
    return "update shou set gid=0 where gid=1 and " + list.TimeFilter + list.StatusFilter;
}

// Leaves `list` unchanged, so the stored search and tab filters play no part here and are still
// there for the next ComposeList.
SqlFragment QuickSearchList(const qlk::core::OrderListStatement& list, const std::string& text) {
    return kSubQueryHead + list.TimeFilter + list.StatusFilter + " and " + QuickSearchCondition(text) + ")" +
           list.OrderBy;
}

// The values are written as JSON strings, but `key` goes in as it stands and must be a plain name
// such as receiver_mobile.
std::string MaskedLookupArgument(const std::string& from, const std::string& to, const std::string& key,
                                 const std::string& value) {
    return qlk::core::ArgumentValue("[{\"start_created\":" + qlk::core::JsonString(from) +
                                    ",\"end_created\":" + qlk::core::JsonString(to) + ",\"" + key +
                                    "\":" + qlk::core::JsonString(value) + "}]");
}

// Cuts the array after "string" out of the reply: from {"string":["11","22"]} it parses
// ["11","22"]. A reply without that array, or with one that does not parse, gives an empty list,
// just as no match does.
std::vector<std::string> MaskedLookupIds(const std::string& reply) {
    const std::string text = Trim(reply);
    const size_t key = text.find("\"string\"");
    if (key == std::string::npos) return {};
    const size_t open = text.find('[', key);
    const size_t close = text.find("]}", key);
    if (open == std::string::npos || close == std::string::npos || open > close) return {};
    const std::optional<Json::Value> ids = qlk::core::ParseJson(std::string_view(text).substr(open, close + 1 - open));
    if (!ids || !ids->isArray()) return {};
    std::vector<std::string> found;
    for (const Json::Value& id : *ids)
        if (id.isString() || id.isNumeric()) found.push_back(id.asString());
    return found;
}

}  // namespace qlk::orders
