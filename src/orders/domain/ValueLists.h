#pragma once
// Value lists of the search bars of the order page and the history page: per field, and the
// shops, courier classes and couriers a buyer message may ask for that both offer.
#include <string>
#include <vector>

class TADOConnection;
class TDataSet;
class TStrings;

namespace qlk::orders {

// The first entry of every value list: the field sets no condition.
inline constexpr const char* kAllValues = "全部";

// "全部", then the account name of every row of the shop list `shops` in its order; its current
// row stays.
std::vector<std::string> ShopNames(TDataSet& shops);

// "全部", then one entry per express-template tab: the courier group of the tab's template in
// `catalogue`, or for freight and parcel services the tab's own name, with the same courier's
// earlier tabs then named in full. Only "全部" without an open catalogue; the catalogue's current
// template stays.
std::vector<std::string> CourierClasses(const TStrings& tabs, TDataSet* catalogue);

// What the value boxes' lists are made of: the shop list, the express-template tabs with the
// template catalogue (none while the template window is not made), the saved region lists.
struct ValueSources {
    TDataSet& shops;
    const TStrings& tabs;
    TDataSet* catalogue;
    const TStrings& provinceLists;
    const TStrings& areaLists;
};
// The value box's list of the order page's search field `field`; a saved region list is picked
// from it, "自定义" opens the panel that makes one.
std::vector<std::string> SearchValues(const std::string& field, const ValueSources& sources);
// "全部", the saved region lists, "自定义".
std::vector<std::string> RegionValues(const TStrings& saved);
// The value box's list of the history page's criterion `kind`, which offers the saved region
// lists without making new ones.
std::vector<std::string> HistoryValues(const std::string& kind, const ValueSources& sources);

// The couriers a buyer message may ask for, one per template with a tab: "含" + the courier
// group, EMS and the postal service with their usual other words.
std::vector<std::string> MessageCourierEntries(TADOConnection& orders);
// The value an entry of that list puts into the search: the entry without its "含".
std::string PickedCourier(const std::string& entry);

}  // namespace qlk::orders
