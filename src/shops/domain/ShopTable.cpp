/*
 * Runs the shop, template and region statements of the shop windows over the connection the caller
 * passes in. Names and codes are bound as parameters, and the reads share the marker condition
 * below with the update that sets markers. Lookups report a missing row as an empty text or
 * nothing.
 */
#include "shops/domain/ShopTable.h"

#include "platform/data/ADO.h"
#include "platform/text/Gbk.h"

namespace qlk::shops {

using qlk::data::FirstColumnTexts;
using qlk::data::FirstText;

namespace {

int RowCount(TADOConnection& orders, const SqlFragment& select) {
    TADOQuery query(orders);
    query.SetSQL(select);
    query.Open();
    return query.RecordCount();
}

// The parentheses hold the alternatives together once other conditions are joined with "and";
// without them an empty marker alone would satisfy the whole condition. Null has its own test
// because "=" never matches it in SQL.
const char* const kReviewFreeMarkers = "(numbo is null or numbo='' or numbo='OT')";

}  // namespace

int ShopsOfType(TADOConnection& orders, const std::string& type) {
    return RowCount(orders, SqlFragment("select 用户名 from tuser where type=?", {type}));
}

int ShopsNamed(TADOConnection& orders, const std::string& name) {
    return RowCount(orders, SqlFragment("select 用户名 from tuser where 用户名=?", {name}));
}

bool AnyOnlineShop(TADOConnection& orders) {
    return RowCount(orders, "select shopid from tuser where type='TB' or type='PIN_DUO_DUO'") > 0;
}

void UnmarkRowsWithoutAccount(TADOConnection& orders) {
    // Only a null shopid counts; a row whose shopid is an empty text keeps its cp and 密码.
    orders.Execute("update tuser set cp=0,密码='0' where shopid is null");
}

void PlaceUnsortedShopsFirst(TADOConnection& orders) { orders.Execute("update tuser set sort=0 where sort is null"); }

std::string DefaultPddTemplateId(TADOConnection& orders, const std::string& courier) {
    return FirstText(
        orders, SqlFragment("select id from report where gname=? and substr(id,-1)='0' and numbo='PD'", {courier}));
}

std::string DefaultThermalTemplateId(TADOConnection& orders, const std::string& code) {
    // Several templates of a courier can qualify, and the lowest sort then decides. Ids qualify by
    // their last character, which has to be 0.
    return FirstText(orders, SqlFragment(std::string("select id from report where code=? and substr(id,-1)='0' and ") +
                                             kReviewFreeMarkers + " and (\"group\"='热敏') order by sort",
                                         {code}));
}

std::string TemplateCourierCode(TADOConnection& orders, const std::string& courier) {
    return FirstText(
        orders, SqlFragment(std::string("select code from report where gname=? and ") + kReviewFreeMarkers, {courier}));
}

void MarkCourierTemplates(TADOConnection& orders, const std::string& code, const std::string& marker) {
    // Rows that already bear another marker, such as PD or KT, fall outside this condition and
    // keep it.
    const std::string where = std::string(" where ") + kReviewFreeMarkers + " and (\"group\"='热敏') and ";
    // These two codes cannot find their rows by code, since the rows may still hold another one.
    // The name finds them and the code is written along with the marker; the values are bound in
    // the order code, marker, name.
    if (code == "5000000007756" || code == "POSTB")
        orders.Execute(SqlFragment("update report set code=?,numbo=?" + where + "gname=?",
                                   {code, marker, code == "POSTB" ? "邮政包裹" : "邮政"}));
    else
        orders.Execute(SqlFragment("update report set numbo=?" + where + "code=?", {marker, code}));
}

void StoreCustomAreas(TADOConnection& orders, const std::map<std::string, std::string>& cmidByDid) {
    TADOTransaction transaction(&orders);
    // Clearing comes first so that a template whose did is not in the map ends with an empty cmid;
    // an empty map clears them all. Without the shared transaction, a failure midway could leave
    // areas blanked and not refilled.
    orders.Execute("update report set cmid=''");
    for (const auto& [did, cmid] : cmidByDid)
        orders.Execute("update report set cmid=? where did=?", {Variant(cmid), Variant(did)});
    transaction.Commit();
}

std::vector<std::string> RegionNames(TADOConnection& orders, const SqlFragment& select) {
    std::vector<std::string> names;
    for (std::string& name : FirstColumnTexts(orders, select))
        if (!name.empty()) names.push_back(std::move(name));
    return names;
}

std::optional<std::string> RegionPostcode(TADOConnection& orders, const std::string& province, const std::string& city,
                                          const std::string* district) {
    // Four bytes are two Chinese characters, so 杭州市 is searched as 杭州 and finds rows spelled with
    // or without the suffix. The province has to match in full.
    SqlFragment select = SqlFragment("select 邮编 from code where 省份=? and ", {province}) +
                         SqlStartsWith("城市", qlk::text::CutToBytes(city, 4));
    if (district) select += " and " + SqlStartsWith("地区", qlk::text::CutToBytes(*district, 4));
    const std::vector<std::string> postcodes = FirstColumnTexts(orders, select);
    // No row gives nothing, which differs from a row whose postcode is empty; SenderPostcode
    // relies on this to widen its search.
    if (postcodes.empty()) return std::nullopt;
    return postcodes.front();
}

}  // namespace qlk::shops
