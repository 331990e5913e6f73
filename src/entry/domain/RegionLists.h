#pragma once
// The city and district lists of the manual order form's region pickers, from the region table.
#include <string>
#include <vector>

class TADOConnection;

namespace qlk::entry {

// The province's cities, each once, in region-code order.
std::vector<std::string> CitiesOf(TADOConnection& orders, const std::string& province);
// The city's districts in region-code order.
std::vector<std::string> DistrictsOf(TADOConnection& orders, const std::string& city);

}  // namespace qlk::entry
