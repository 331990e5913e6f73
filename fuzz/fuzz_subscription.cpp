// A waybill subscription reply as the query and the branch choices read it, with each provider's
// keys: the first branch, the quantity, every further branch, a chosen branch by its place and
// the brand code it gives; and an express-data balance reply.
#include "fuzz/FuzzInput.h"
#include "waybill/domain/SubscriptionReply.h"

using namespace qlk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply = fuzz::Bytes(data, size);
    for (int providerMode = 1; providerMode <= 4; ++providerMode) {
        const waybill::SubscriptionKeys keys = waybill::KeysFor(providerMode);
        const waybill::BranchValues first = waybill::ReadBranchValues(reply, keys);
        (void)waybill::QuantityValue(reply, keys.quotedQuantity);
        (void)waybill::TextValue(reply, keys.branchCode);
        (void)waybill::TextValue(reply, keys.branchName);
        for (const char* templateId : {"ydcn-1", "sffw-1"})
            (void)waybill::AdjustedBrandCode(first.brand.value_or("default"), templateId, "顺丰");
        const std::size_t branches = waybill::FurtherBranches(reply, keys).size();
        for (const int index : {-1, 0, 1, static_cast<int>(branches), static_cast<int>(branches) + 1})
            (void)waybill::ReadChosenBranch(reply, index, keys);
    }
    (void)waybill::AvailableQuantity(reply);
    return 0;
}
