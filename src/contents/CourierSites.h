#pragma once
// Where the courier companies' branch-query pages and the web search live (deploy.ini's
// [couriers]), and how their addresses carry text.
#include <string>

namespace qlk::contents {

// The site of courier `key` (zto, sto, best, yto, yunda, tiantian, sf, zjs, uc, fast, deppon) or
// of the web search (search), ending in "/".
std::string CourierSite(const std::string& key);
// The host whose pictures mark the 申通 site's branch page.
std::string ShentongImageHost();
// A text inside a courier address: UTF-8 bytes, with every byte from 0x80 and each of
// " *#%<>&=+?/" written as "%XX".
std::string CourierQueryEncoded(const std::string& text);

}  // namespace qlk::contents
