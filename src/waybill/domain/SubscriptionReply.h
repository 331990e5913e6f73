#pragma once
// Reading a waybill subscription reply. Replies are searched as text, as the providers lay them
// out: each branch lists its code, then its name, then its quantity and address. The query,
// the waybill dialog's branch choice and the multi-parcel window's branch choice all read
// branches through these functions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlk::waybill {

// The key names of one provider's replies.
struct SubscriptionKeys {
    const char* branchCode;
    const char* brandCode;
    const char* branchName;
    const char* courierCode;
    // The link gateway writes the quantity as quoted text, the others as a bare number.
    bool quotedQuantity;
};

// Snake-case keys for providers 1 and 4 (courier key cp_code or wp_code), camelCase for 2 and 3.
SubscriptionKeys KeysFor(int providerMode);

// The value of the first `key`: from three characters behind it (its closing quote, the colon
// and the opening quote) up to the next quote.
std::optional<std::string> TextValue(std::string_view text, std::string_view key);
// Where that value begins, or npos.
size_t TextValueStart(std::string_view text, std::string_view key);
// The first quantity: a bare number up to the next comma, or quoted text up to the next quote.
std::optional<std::string> QuantityValue(std::string_view text, bool quoted);

// The values of the branch whose record the text starts in (the first of each key up to where
// the next branch begins).
struct BranchValues {
    std::optional<std::string> quantity, brand, courier, detail, district, city, town, province;
};
BranchValues ReadBranchValues(std::string_view text, const SubscriptionKeys& keys);

// The branch at `index` (0-based) of a reply: its code is the value of its own quoted code key,
// the other values follow it. Nothing when the reply has fewer branches.
struct ChosenBranch {
    std::string code;
    BranchValues values;
};
std::optional<ChosenBranch> ReadChosenBranch(std::string_view reply, int index, const SubscriptionKeys& keys);

// The branches after the first, in the reply's order: each one's name and, when its code stands
// before its name, that code; its values are read from there on (from its name on without one) up
// to where the branch after it names itself.
struct ListedBranch {
    std::string name;
    std::optional<std::string> code;
    BranchValues values;
};
std::vector<ListedBranch> FurtherBranches(std::string_view reply, const SubscriptionKeys& keys);

// The numbers an express-data balance reply gives: two characters behind "AvailableNum" up to the
// next comma; empty without the key.
std::string AvailableQuantity(std::string_view reply);

// Couriers without a quota: the dialogs show "无限制" for them unless the brand code keeps it.
bool IsUnlimitedCourier(std::string_view courierName);
// "FW" and "FOP" (freight brands of SF) keep the quantity shown.
bool KeepsQuantity(std::string_view brandCode);
inline constexpr const char* kUnlimited = "无限制";

// The brand code as the requests need it: SF's freight templates and courier names decide.
std::string AdjustedBrandCode(std::string brandCode, std::string_view templateId, std::string_view courierName);

}  // namespace qlk::waybill
