#pragma once
// The couriers that reach an address (可达快递): which couriers the maker's server is asked about,
// and the reply read into the names the detail window lists.
#include <string>

class TADOConnection;

namespace qlk::contents {

// The courier codes the request names: the shown templates' couriers, "cid,1,;" for the common
// ones (a place in the template bar) and then "cid,0,;" for the others, each code once.
std::string CourierReachQuery(TADOConnection& orders);

// Names as the detail window's two boxes list them, each followed by a space.
struct CourierReach {
    std::string common;
    std::string others;
};

// The couriers the reply's records ("cid,flag,...;") name, by the template catalogue's names: flag
// 1 common, any other an other; a record without two commas or with an unknown code names nothing.
// Unless the address is a village's, the hidden templates' couriers follow: the common ones,
// then the others that neither the reply nor those common ones named.
CourierReach ReadCourierReach(TADOConnection& orders, std::string reply, bool village);

}  // namespace qlk::contents
