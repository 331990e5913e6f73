#pragma once
// Rules the print commands share about templates and orders.
#include <string>

namespace qlk::printing {

// The current express template as printing reads it.
struct ExpressTemplate {
    std::string id, name, group, gname, code, numbo, cmid, did, wpid;
    int zjid = 0;
};

// What an order holds of its waybill.
struct OrderWaybill {
    std::string number;           // 快递单号
    std::string courier;          // 快递
    std::string destination;      // 目的地
    std::string destinationCode;  // 目的地编码
};

// A thermal template needs the order's waybill number first when the order has no routing or no
// number, and with `compareCourier` also when its number is of another courier's template.
bool NeedsWaybillNumber(const ExpressTemplate& t, const OrderWaybill& order, bool compareCourier);

// Whether a print goes to a local print component rather than the own print engine: a template
// file of a component ("cn"), a Pinduoduo thermal template, or a thermal template a component
// renders (zjid) when a waybill is printed (print kind 0).
bool IsComponentTemplate(const std::string& templateFile, int providerMode, const ExpressTemplate& t,
                         int printKind = 0);

// The freight couriers whose direct accounts serve templates of any courier code.
bool IsFreightCourier(const std::string& courierCode);

// Whether the shop's subscription must be checked against the template's courier: not for a
// direct-courier template ("KT") when the shop's courier is a freight courier.
bool SubscriptionCheckApplies(const ExpressTemplate& t, const std::string& shopCourier);

}  // namespace qlk::printing
