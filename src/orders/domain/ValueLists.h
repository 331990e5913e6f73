#pragma once
// Value lists that the search bars of the order page and the history page share: shops, courier
// classes and the couriers a buyer message may ask for.
#include <string>
#include <vector>

class TADOConnection;
class TDataSet;
class TStrings;

namespace qlk::orders {

// "全部", then the account name of every row of the shop list `shops` in its order; its current
// row stays.
std::vector<std::string> ShopNames(TDataSet& shops);

// "全部", then one entry per express-template tab: the courier group of the tab's template in
// `catalogue`, or for freight and parcel services the tab's own name, with the same courier's
// earlier tabs then named in full. Only "全部" without an open catalogue; the catalogue's current
// template stays.
std::vector<std::string> CourierClasses(const TStrings& tabs, TDataSet* catalogue);

// The couriers a buyer message may ask for, one per template with a tab: "含" + the courier
// group, EMS and the postal service with their usual other words.
std::vector<std::string> MessageCourierEntries(TADOConnection& orders);
// The value an entry of that list puts into the search: the entry without its "含".
std::string PickedCourier(const std::string& entry);

}  // namespace qlk::orders
