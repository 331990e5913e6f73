#pragma once
// The routing an express-data reply gives one parcel of several.
#include <string>
#include <string_view>

#include "waybill/WaybillReply.h"

namespace qlk::waybill {

// From a reply without blanks and backslashes: the destination joined from its mark, name and
// code (a "UC" account's name goes to the consolidation point instead), the destination code cut
// from it, and the consolidation point's code and name.
Routing ParcelExpressRouting(std::string_view cleanReply, const std::string& courier);

}  // namespace qlk::waybill
