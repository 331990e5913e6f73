#pragma once
// The statements the shop windows run on the shop table (tuser), the template table (report) and
// the region table (code) of the order file, each on a query of its own.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/SqlFragment.h"

class TADOConnection;

namespace qlk::shops {

// ---- shops (tuser)
// How many rows the shop table holds of `type` ("TB", "PIN_DUO_DUO", "OTHERS").
int ShopsOfType(TADOConnection& orders, const std::string& type);
// How many rows are named `name` (用户名).
int ShopsNamed(TADOConnection& orders, const std::string& name);
// A Taobao or Pinduoduo shop exists: the online interfaces are the only way then.
bool AnyOnlineShop(TADOConnection& orders);
// Rows that name no account are neither marked (cp) nor an account of their own (密码 '0').
void UnmarkRowsWithoutAccount(TADOConnection& orders);
// Rows without a position take position 0, ahead of every positioned row.
void PlaceUnsortedShopsFirst(TADOConnection& orders);

// ---- templates (report)
// The id of the default Pinduoduo template of the courier named `courier`; empty without one.
std::string DefaultPddTemplateId(TADOConnection& orders, const std::string& courier);
// The id of the default thermal template (Taobao or Cainiao interface) of courier `code`; empty
// without one.
std::string DefaultThermalTemplateId(TADOConnection& orders, const std::string& code);
// The courier code of the Taobao or Cainiao templates of the courier named `courier`; empty
// without one.
std::string TemplateCourierCode(TADOConnection& orders, const std::string& courier);
// The thermal templates of courier `code` take the interface marker `marker` ("" Taobao, "OT"
// Cainiao). The two post couriers share one code at some platforms: their templates are found by
// name and take the code too.
void MarkCourierTemplates(TADOConnection& orders, const std::string& code, const std::string& marker);

// The custom areas the maker's server keeps for the shop's templates, by template did: every
// template's cmid is replaced, in one transaction.
void StoreCustomAreas(TADOConnection& orders, const std::map<std::string, std::string>& cmidByDid);

// ---- regions (code)
// The non-empty first column of `select` on the region table, in its order.
std::vector<std::string> RegionNames(TADOConnection& orders, const SqlFragment& select);
// The postcode of the first region matching the province and the first two characters of the
// city (and of the district, when `district` is given); nothing when no region matches.
std::optional<std::string> RegionPostcode(TADOConnection& orders, const std::string& province, const std::string& city,
                                          const std::string* district);

}  // namespace qlk::shops
