#pragma once
// The sandbox accounts devserver knows, one per waybill provider. `qlkup sandbox` writes the
// same tokens into a program folder's shop table, so a local run can query every provider.
#include <optional>
#include <string>
#include <vector>

#include "SandboxAccounts.h"
#include "SandboxOrders.h"

namespace devserver::sandbox {

using qlksandbox::kCainiaoProvider;
using qlksandbox::kExpressAvailable;
using qlksandbox::kExpressCourier;
using qlksandbox::kExpressCustomer;
using qlksandbox::kExpressPassword;
using qlksandbox::kPddToken;
using qlksandbox::kTaobaoSellerId;
using qlksandbox::kTaobaoSession;
using qlksandbox::kYtoBranchAvailable;
// A second Taobao session, of a Tmall shop whose sender the maker's server keeps; its code text
// is pasted by hand ("sandbox-tmall-session&..."), no grant page hands it out.
inline constexpr const char* kTmallSession = "sandbox-tmall-session";
// What the stand-in grant pages hand out besides the tokens above (Grant.cpp): the refresh
// tokens, the Pinduoduo owner, and a Cainiao access code as long as real ones are.
using qlksandbox::kTaobaoRefresh;
inline constexpr const char* kPddRefresh = "sandbox-pdd-refresh";
inline constexpr const char* kPddOwner = "sandbox-pdd-owner";
inline constexpr const char* kCainiaoAccessCode =
    "sandbox-cainiao-access-code-0123456789abcdef0123456789abcdef0123456789abcdef0123456789";

struct Branch {
    std::string code;
    std::string name;
    int quantity = 0;
    std::string province, city, district;
    std::optional<std::string> town;
    std::string detail;
};

struct Courier {
    std::string code;
    std::optional<std::string> brand;
    // A subscription without branches still carries its quantity and address.
    bool branched = true;
    std::vector<Branch> branches;
};

// The subscriptions of every sandbox account: YTO with four branches, the third alone holding
// numbers, SF with a brand code, EMS without branches. ZTO is not subscribed.
const std::vector<Courier>& Subscriptions();

// The couriers a query names: one by its code (none when it is not subscribed), or all when
// `code` is empty.
std::vector<Courier> Select(const std::string& code);

// The unmasked recipient of a sandbox Taobao order, by its number, as the platform holds it behind
// the order's oaid; none for any other number.
std::optional<qlksandbox::Recipient> HeldRecipient(const std::string& tid);

}  // namespace devserver::sandbox
