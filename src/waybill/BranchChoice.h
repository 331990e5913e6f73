#pragma once
// A branch picked by the user in the waybill dialog or the multi-parcel window becomes the
// current account's branch, with its code and shipping address.
#include <optional>
#include <string>

#include "waybill/domain/SubscriptionReply.h"

class TDataSet;

namespace qlk::waybill {

// Writes a branch of the last subscription reply into the account row (the name as the list shows
// it; a value the branch lacks stays as it was, except the town, which it clears).
void WriteChosenBranch(TDataSet& account, const std::optional<ChosenBranch>& branch, const std::string& name);

}  // namespace qlk::waybill
