#pragma once
// A branch picked by the user in the waybill dialog or the multi-parcel window becomes the
// current account's branch, with its code and shipping address.
#include <optional>
#include <string>

#include "waybill/domain/SubscriptionReply.h"

class TForm1;

namespace qlk::waybill {

// The branch at `index` of the last subscription reply, read with the current provider's keys.
// An express-data account (provider 3) has no reply: its lists hold the template's branch alone
// and a choice there reads and writes nothing.
std::optional<ChosenBranch> ReadChosenBranch(const TForm1& main, const std::string& subscription, int index);

// Writes the branch into the current account row (the name as the list shows it; a value the
// branch lacks stays as it was, except the town, which it clears) and reopens the shop list.
void WriteChosenBranch(TForm1& main, const std::optional<ChosenBranch>& branch, const std::string& name);

}  // namespace qlk::waybill
