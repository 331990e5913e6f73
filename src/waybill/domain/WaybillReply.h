#pragma once
// Reading the providers' replies to a waybill-number request. A reply is read as JSON at the
// members the providers write; a number counts only when it is a text of a courier's number
// characters, and a reply that is no JSON object carries nothing.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "waybill/domain/WaybillRequest.h"

namespace qlk::waybill {

// Routing columns of an order; a column left empty here keeps the order's value.
struct Routing {
    std::optional<std::string> consolidationCode;  // 集包地编码
    std::optional<std::string> consolidation;      // 集包地
    std::optional<std::string> destination;        // 目的地
    std::optional<std::string> destinationCode;    // 目的地编码
};

// The text is a JSON object.
bool IsJsonObject(std::string_view text);

// The longest waybill number a reply may give.
inline constexpr std::size_t kLongestWaybillNumber = 40;
// A text a courier could print as a waybill number: letters and digits (a dash inside), at
// most kLongestWaybillNumber of them.
bool IsWaybillNumber(std::string_view text);

// A reply of the maker's proxy, the link gateway or the Pinduoduo router to a number request.
struct NumberReply {
    bool readable = false;              // a JSON object
    std::optional<std::string> number;  // only from a reply that is no failure
    bool printData = false;             // its print data carries "encryptedData"
    std::string printDataText;          // the print data members (WaybillPrintData)
    Routing routing;                    // from plain print data
    std::string routingText;            // print data text whose routing is left unread
    std::string peerText;               // the provider's own error text, one short line
};
NumberReply ReadNumberReply(std::string_view reply, RequestStyle style);
// The same, except that plain print data given as a text, which costs a parse of its own, is left
// in `routingText` for RoutingOfPrintDataText.
NumberReply ReadNumberLeavingRouting(std::string_view reply, RequestStyle style);
Routing RoutingOfPrintDataText(std::string_view text);

// The waybill number of a reply of provider style `style`; nothing when it carries none.
std::optional<std::string> ReplyWaybillNumber(std::string_view reply, RequestStyle style);
// The reply carries encrypted print data ("encryptedData" directly after a double quote).
bool HasPrintData(std::string_view reply);
// The print data members of a reply: its print data from the quote before "encryptedData" up to
// the first "}" after it, without backslashes; empty when no "}" follows or there is none.
std::string WaybillPrintData(std::string_view reply);
// The routing of plain print data.
Routing PlainRouting(std::string_view reply);

// The provider's own words in a refusal (its error message member), as one line of at most
// `characters` characters; empty when the reply names none.
std::string PeerErrorText(std::string_view reply, std::size_t characters = 60);

// Why a reply without a number was refused, in the order the causes are tested. A reply that
// is no JSON object is unreadable whatever the order holds.
enum class RefusalCause {
    Unreadable,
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
// The provider refused the account's authorisation: nothing else will be numbered with it.
inline bool IsAuthorisationRefusal(RefusalCause cause) {
    return cause == RefusalCause::InvalidSession || cause == RefusalCause::AuthorisationFailed;
}

// ---- express-data replies

struct ExpressReply {
    bool readable = false;
    std::optional<std::string> number;  // LogisticCode; an empty one is none
    std::string shown;                  // the reply without blanks and backslashes, as a refusal shows it
    std::string peerText;               // Reason, one short line
    // The routing texts, each without blanks and backslashes; nothing for an absent member.
    std::optional<std::string> markDestination, destinationName, destinationCode, packageCode, packageName;
};
ExpressReply ReadExpressReply(std::string_view reply);
// What the user reads when the express-data service gave no number: its own words, or the reply
// itself when it names none, cut short.
std::string ExpressRefusalText(const ExpressReply& reply);
// The message of a reply that could not be read.
inline constexpr const char* kUnreadableReply = "单号获取失败！快递公司的回复无法识别，详情已记入日志，请稍后重试。";

// The order's recipient region as the postal routing reads it.
struct RecipientRegion {
    std::string province, city, district;  // 省, 城市, 区
};
Routing ExpressRouting(const ExpressReply& reply, const std::string& courier, const RecipientRegion& region,
                       int districtIndex);
// A destination text split into the destination and its code: "北京-A01" gives 北京 and A01.
std::pair<std::string, std::string> SplitDestination(const std::string& destination);
// The routing an express-data reply gives one parcel of several: the destination joined from its
// mark, name and code (a "UC" account's name goes to the consolidation point instead), the code
// cut from it, and the consolidation point's code and name.
Routing ParcelExpressRouting(const ExpressReply& reply, const std::string& courier);

}  // namespace qlk::waybill
