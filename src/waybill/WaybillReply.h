#pragma once
// Reading the providers' replies to a waybill-number request. Replies are read by position, as
// the providers write them: a key is searched in the raw text and its value taken from a fixed
// offset behind it up to the next delimiter; a value without its delimiter counts as absent.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "waybill/WaybillRequest.h"

namespace qlk::waybill {

// The waybill number of a reply of provider style `style`; nothing when the reply carries none.
std::optional<std::string> ReplyWaybillNumber(std::string_view reply, RequestStyle style);

// The reply carries encrypted print data ("encryptedData" directly after a double quote).
bool HasPrintData(std::string_view reply);
// The print data members of a reply, from the quote before "encryptedData" up to the first "}"
// after it, without backslashes; empty when no "}" follows or there is none.
std::string WaybillPrintData(std::string_view reply);

// Routing columns of an order; a column left empty here keeps the order's value.
struct Routing {
    std::optional<std::string> consolidationCode;  // 集包地编码
    std::optional<std::string> consolidation;      // 集包地
    std::optional<std::string> destination;        // 目的地
    std::optional<std::string> destinationCode;    // 目的地编码
};

// The routing of plain print data, which the reply carries as an escaped JSON string.
Routing PlainRouting(std::string_view reply);

// Why a reply without a number was refused, in the order the causes are tested.
enum class RefusalCause {
    ProvinceMissing,
    AddressMissing,
    NumbersUsedUp,
    SenderAddressChanged,
    InvalidSession,
    AuthorisationFailed,
    Other,
};
RefusalCause ClassifyRefusal(std::string_view reply, const std::string& province, const std::string& detail);
// The numbers of the chosen branch ran out.
bool NumbersUsedUp(std::string_view reply);

// ---- express-data replies

// The reply without blanks and backslashes, as it is read and shown.
std::string CleanExpressReply(std::string_view reply);
// The e-order's number; nothing when the reply names none, or an empty one.
std::optional<std::string> ExpressNumber(std::string_view cleanReply);

// The order's recipient region as the postal routing reads it.
struct RecipientRegion {
    std::string province, city, district;  // 省, 城市, 区
};
Routing ExpressRouting(std::string_view cleanReply, const std::string& courier, const RecipientRegion& region,
                       int districtIndex);
// A destination text split into the destination and its code: "北京-A01" gives 北京 and A01.
std::pair<std::string, std::string> SplitDestination(const std::string& destination);

}  // namespace qlk::waybill
