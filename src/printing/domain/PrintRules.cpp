#include "printing/domain/PrintRules.h"

#include "platform/text/SysUtils.h"

namespace qlk::printing {

bool NeedsWaybillNumber(const ExpressTemplate& t, const OrderWaybill& order, bool compareCourier) {
    if (t.group != "热敏") return false;
    return (order.destination.empty() && order.destinationCode.empty()) || order.number.empty() ||
           (compareCourier && t.name != order.courier);
}

bool IsComponentTemplate(const std::string& templateFile, int providerMode, const ExpressTemplate& t, int printKind) {
    return Contains(templateFile, "cn") || (providerMode == 4 && t.group == "热敏") ||
           (t.group == "热敏" && t.zjid > 0 && printKind == 0);
}

bool IsFreightCourier(const std::string& courierCode) {
    for (const char* code : {"HHTT", "DBL", "ANE", "YCWL", "YD", "KYSY"})
        if (courierCode == code) return true;
    return false;
}

bool SubscriptionCheckApplies(const ExpressTemplate& t, const std::string& shopCourier) {
    return !(t.numbo == "KT" && IsFreightCourier(shopCourier));
}

}  // namespace qlk::printing
