#pragma once
// The update message of an issued electronic waybill: the order's current recipient, goods and
// cash on delivery for its existing number, in a provider's key style.
#include <string>

#include "waybill/WaybillRequest.h"

namespace qlk::waybill {

// The message for `number`, with the final replacements of its style done. The Pinduoduo style
// reads the recipient of a Pinduoduo shop from `in.pddRecipient`.
std::string BuildUpdateRequest(const ApplyInputs& in, const std::string& number, RequestStyle style);

// The provider accepted the update: the reply names the number and carries no error.
bool UpdateAccepted(const std::string& reply, RequestStyle style);

}  // namespace qlk::waybill
