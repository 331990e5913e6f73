/*
 * Takes branch codes, quantities and addresses out of provider replies by text search instead of
 * parsing JSON. KeysFor supplies the key spelling; ReadChosenBranch and FurtherBranches then
 * narrow the reply to one branch, and ReadBranchValues takes the first hit of each key in it.
 * Values are found at fixed distances behind their keys, so the reading relies on replies without
 * spaces around the colons. The remaining functions settle which brand code and quota rule apply
 * to a courier.
 */
#include "waybill/domain/SubscriptionReply.h"

#include <algorithm>
#include <array>

namespace qlk::waybill {

namespace {

std::string UpTo(std::string_view text, size_t start, char end) {
    // A key at the very end of the text can put start past it, where substr would throw. Without
    // the end character the rest of the text is the value.
    if (start >= text.size()) return {};
    const size_t stop = text.find(end, start);
    return std::string(text.substr(start, stop == std::string_view::npos ? std::string_view::npos : stop - start));
}

// The record of the branch the text starts in: up to where the next branch begins (its quoted
// code or name key behind this branch's name), so a value the branch lacks, a town say, is not
// taken from the branch after it.
std::string_view OneBranch(std::string_view text, const SubscriptionKeys& keys) {
    const size_t own = text.find(keys.branchName);
    if (own == std::string_view::npos) return text;
    // The search goes on behind this branch's own name key, which would otherwise count as the
    // next branch.
    const size_t after = own + std::string_view(keys.branchName).size();
    const size_t nextCode = text.find("\"" + std::string(keys.branchCode) + "\"", after);
    const size_t nextName = text.find("\"" + std::string(keys.branchName) + "\"", after);
    // npos is the largest size_t, so min picks the nearer hit, and with no further branch the
    // whole text is kept.
    return text.substr(0, std::min(nextCode, nextName));
}

}  // namespace

SubscriptionKeys KeysFor(int providerMode) {
    if (providerMode == 2 || providerMode == 3) return {"branchCode", "brandCode", "branchName", "cpCode", true};
    // Any mode other than 2, 3 and 4 also lands here and gets cp_code.
    return {"branch_code", "brand_code", "branch_name", providerMode == 4 ? "wp_code" : "cp_code", false};
}

size_t TextValueStart(std::string_view text, std::string_view key) {
    const size_t at = text.find(key);
    // For "city":"X" the bare key is found at 1, and 1 + 4 + 3 = 8 is where X stands. The result
    // may lie past the text's end, so callers that cut there must check it.
    return at == std::string_view::npos ? at : at + key.size() + 3;
}

std::optional<std::string> TextValue(std::string_view text, std::string_view key) {
    const size_t start = TextValueStart(text, key);
    if (start == std::string_view::npos) return std::nullopt;
    return UpTo(text, start, '"');
}

std::optional<std::string> QuantityValue(std::string_view text, bool quoted) {
    constexpr std::string_view key = "\"quantity\"";
    const size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    // This key includes its quotes, so only the colon is left to skip, plus the opening quote for
    // quoted text: "quantity":50, is read from 11 on and gives 50.
    return quoted ? UpTo(text, at + key.size() + 2, '"') : UpTo(text, at + key.size() + 1, ',');
}

BranchValues ReadBranchValues(std::string_view reply, const SubscriptionKeys& keys) {
    const std::string_view text = OneBranch(reply, keys);
    // The values fill BranchValues by position, so their order must follow the order of its
    // fields.
    return {QuantityValue(text, keys.quotedQuantity),
            TextValue(text, keys.brandCode),
            TextValue(text, keys.courierCode),
            TextValue(text, "detail"),
            TextValue(text, "district"),
            TextValue(text, "city"),
            TextValue(text, "town"),
            TextValue(text, "province")};
}

std::optional<ChosenBranch> ReadChosenBranch(std::string_view reply, int index, const SubscriptionKeys& keys) {
    if (index < 0) return std::nullopt;
    const std::string quotedKey = "\"" + std::string(keys.branchCode) + "\"";
    std::string_view rest = reply;
    // Index 1 takes two rounds, each moving rest past one more quoted code key; running out of
    // keys means the reply has too few branches.
    for (int i = 0; i <= index; ++i) {
        const size_t at = rest.find(quotedKey);
        if (at == std::string_view::npos) return std::nullopt;
        // From the key's closing quote on.
        rest = rest.substr(at + quotedKey.size() - 1);
    }
    return ChosenBranch{UpTo(rest, 3, '"'), ReadBranchValues(rest, keys)};
}

std::vector<ListedBranch> FurtherBranches(std::string_view reply, const SubscriptionKeys& keys) {
    const std::string_view nameKey = keys.branchName;
    std::vector<ListedBranch> branches;
    // Each step starts at the value of the name before.
    std::string_view rest = reply;
    // The first name is only stepped over. With names A, B and C, the first round cuts to A's
    // value and reads B, the second cuts to B's value and reads C, and the third finds no further
    // name.
    for (size_t cursor = TextValueStart(rest, nameKey); cursor != std::string_view::npos && cursor <= rest.size();
         cursor = TextValueStart(rest, nameKey)) {
        rest = rest.substr(cursor);
        const size_t at = rest.find(nameKey);
        if (at == std::string_view::npos) break;
        // Nothing of a branch is read past where the branch after it names itself (its quoted key),
        // so a reply of many branches is read once, not once for each of them.
        size_t end = rest.find(nameKey, at + nameKey.size());
        if (end == std::string_view::npos)
            end = rest.size();
        else if (rest[end - 1] == '"')
            --end;
        const std::string_view record = rest.substr(0, end);
        // The dereference holds because the name key was found at `at` and the record ends behind
        // it.
        ListedBranch branch{*TextValue(record, nameKey), std::nullopt, {}};
        size_t from = at;
        // The text before `at` still holds the previous branch's quantity and address. Reading
        // therefore starts at this branch's code value, or at its name key when no code stands
        // before it.
        if (record.substr(0, at).find(keys.branchCode) != std::string_view::npos) {
            branch.code = TextValue(record, keys.branchCode);
            from = TextValueStart(record, keys.branchCode);
        }
        branch.values = ReadBranchValues(record.substr(std::min(from, record.size())), keys);
        branches.push_back(std::move(branch));
    }
    return branches;
}

std::string AvailableQuantity(std::string_view reply) {
    constexpr std::string_view key = "AvailableNum";
    const size_t at = reply.find(key);
    if (at == std::string_view::npos) return {};
    return UpTo(reply, at + key.size() + 2, ',');
}

bool IsUnlimitedCourier(std::string_view courierName) {
    static constexpr std::array<std::string_view, 12> kNames = {
        "顺丰", "快捷", "宅急送", "EMS", "邮政", "邮政包裹", "EMS包裹", "跨越", "远成", "九曳", "如风达", "壹米滴答"};
    // Whole names are compared, so 顺丰快运 is not covered by 顺丰.
    for (std::string_view name : kNames)
        if (name == courierName) return true;
    return false;
}

bool KeepsQuantity(std::string_view brandCode) { return brandCode == "FW" || brandCode == "FOP"; }

std::string AdjustedBrandCode(std::string brandCode, std::string_view templateId, std::string_view courierName) {
    if (brandCode == "default") return brandCode;
    if (templateId == "sffw-1" || templateId == "sffw-2") brandCode = "FW";
    if (courierName == "顺丰快运") brandCode = "FOP";
    // Runs last so that it respects the freight codes: 顺丰 with template sffw-1 stays FW, while
    // with another template and any brand but FW, FOP or default it becomes SF.
    if (courierName == "顺丰" && !KeepsQuantity(brandCode)) brandCode = "SF";
    return brandCode;
}

}  // namespace qlk::waybill
