/*
 * Assembles the text entries offered for picking a search value: fixed words, saved lists, and
 * names read from datasets. SearchValues and HistoryValues are parallel dispatchers that turn a
 * field's name into a list and share the same builders. The first compares the name exactly and
 * gives region fields a closing "自定义", while the second also accepts several names as part of a
 * longer one. Both fall back to "全部" alone for a name they do not know. MessageCourierEntries
 * stands apart: it queries the templates itself, and PickedCourier undoes the "含" it puts in
 * front.
 */
#include "orders/domain/ValueLists.h"

#include <algorithm>
#include <iterator>

#include "orders/domain/OrderCriteria.h"
#include "platform/data/ADO.h"
#include "platform/text/Classes.h"
#include "platform/text/Gbk.h"

namespace qlk::orders {

namespace {

const char* const kAll = kAllValues;
const char* const kCustom = "自定义";
const char* const kFlags[] = {"红旗", "黄旗", "绿旗", "蓝旗", "紫旗"};

std::vector<std::string> AllThen(const TStrings& saved) {
    std::vector<std::string> entries = {kAll};
    for (int i = 0; i < saved.Count(); ++i) entries.push_back(saved.Strings(i));
    return entries;
}

std::vector<std::string> Flags() {
    std::vector<std::string> entries = {kAll};
    entries.insert(entries.end(), std::begin(kFlags), std::end(kFlags));
    return entries;
}

// The first two Chinese characters of a template name, as the four GBK bytes they take.
std::string Lead(const std::string& name) { return qlk::gbk::FromUtf8(name).substr(0, 4); }

}  // namespace

std::vector<std::string> SearchValues(const std::string& field, const ValueSources& sources) {
    if (field == "快递单号") return {kAll, "空", "非空"};
    if (field == "店铺") return ShopNames(sources.shops);
    if (field == "快递类别") return CourierClasses(sources.tabs, sources.catalogue);
    if (field == "到达省份") return RegionValues(sources.provinceLists);
    if (field == "抵达区域") return RegionValues(sources.areaLists);
    if (field == "旗帜") return Flags();
    if (IsNumberField(field)) return {kAll, kCustom};
    if (field == "买家留言") return {kAll, "非空", "指定快递"};
    return {kAll};
}

std::vector<std::string> RegionValues(const TStrings& saved) {
    std::vector<std::string> entries = AllThen(saved);
    entries.push_back(kCustom);
    return entries;
}

// The first four tests look for the word anywhere in `kind`, so a longer criterion that contains
// "店铺" still gets the shops. The first match decides.
std::vector<std::string> HistoryValues(const std::string& kind, const ValueSources& sources) {
    if (kind.find("店铺") != std::string::npos) return ShopNames(sources.shops);
    if (kind.find("快递类别") != std::string::npos) return CourierClasses(sources.tabs, sources.catalogue);
    if (kind.find("到达省份") != std::string::npos) return AllThen(sources.provinceLists);
    if (kind.find("抵达区域") != std::string::npos) return AllThen(sources.areaLists);
    if (kind == "旗帜") return Flags();
    if (IsNumberField(kind)) return {kAll, kCustom};
    if (kind == "买家留言") return {kAll, "非空", "指定快递"};
    return {kAll};
}

std::vector<std::string> ShopNames(TDataSet& shops) {
    std::vector<std::string> entries = {kAll};
    if (!shops.Active()) return entries;
    // Rows are read by number instead of by moving the cursor, which is what keeps the shop list's
    // current row in place.
    for (int row = 0; row < shops.RecordCount(); ++row)
        entries.push_back(shops.RowValue(row, shops.FieldByName("用户名")->Index()).ToString());
    return entries;
}

std::vector<std::string> CourierClasses(const TStrings& tabs, TDataSet* catalogue) {
    std::vector<std::string> entries = {kAll};
    if (!catalogue || !catalogue->Active()) return entries;
    for (int i = 0; i < tabs.Count(); ++i) {
        const std::string tab = tabs.Strings(i);
        // Lookup fetches the group without making the found row current. A null result means that
        // no template has the tab's name.
        const Variant group = catalogue->Lookup("name", {tab}, "gname");
        if (group.IsNull()) continue;  // a tab whose template is gone
        if (tab.find("快运") == std::string::npos && tab.find("包裹") == std::string::npos) {
            if (std::find(entries.begin(), entries.end(), group.ToString()) == entries.end())
                entries.push_back(group.ToString());
            continue;
        }
        // With tabs "顺丰标准" (group "顺丰") and "顺丰快运", the list is first "全部", "顺丰", then gains
        // "顺丰快运". Both tabs have the lead "顺丰", and the entry "顺丰" is contained in "顺丰标准", so it
        // becomes "顺丰标准".
        entries.push_back(tab);
        for (int k = 0; k < i; ++k) {
            const std::string earlier = tabs.Strings(k);
            if (Lead(earlier) != Lead(tab)) continue;
            for (std::string& entry : entries)
                if (earlier.find(entry) != std::string::npos) entry = earlier;
        }
    }
    return entries;
}

std::vector<std::string> MessageCourierEntries(TADOConnection& orders) {
    std::vector<std::string> entries;
    for (const std::string& group :
         qlk::data::FirstColumnTexts(orders, "select gname from report where \"index\">-1")) {
        if (group == "EMS")
            entries.push_back("含EMS/ems/特快专递");
        else if (group == "邮政")
            entries.push_back("含邮政邮局");
        else
            entries.push_back("含" + group);
    }
    return entries;
}

// Testing position 0 leaves a "含" further inside the text alone. An entry without the prefix comes
// back unchanged, and "含EMS/ems/特快专递" gives "EMS/ems/特快专递" with its slashes.
std::string PickedCourier(const std::string& entry) {
    const std::string prefix = "含";
    return entry.rfind(prefix, 0) == 0 ? entry.substr(prefix.size()) : entry;
}

}  // namespace qlk::orders
