#pragma once
// The sandbox's encrypted print data: the text the stand-in waybill services issue with a number
// and the stand-in print components draw from. It carries the waybill's number, recipient, sender
// and routing, so a component that receives only the print data can draw the whole waybill.
#include <optional>
#include <string>

namespace printstub {

struct Party {
    std::string name, mobile, phone;
    std::string province, city, district, town, detail;
};

struct Routing {
    std::string consolidationName, consolidationCode;  // 集包地
    std::string sortation;                             // 目的地
    std::string routeCode;                             // 目的地编码
};

struct WaybillData {
    std::string number;
    Party recipient;
    Party sender;
    Routing routing;
};

// "QLK1." followed by the base64 of the fields as JSON text.
std::string EncodePrintData(const WaybillData& waybill);
// Nothing when the text is not print data of this encoding.
std::optional<WaybillData> DecodePrintData(const std::string& encryptedData);

}  // namespace printstub
