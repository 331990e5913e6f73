#pragma once
// The update message of an issued electronic waybill: the order's current recipient, goods and
// cash on delivery for its existing number, in a provider's key style; and reading the reply.
#include <string>

#include "waybill/domain/WaybillRequest.h"

namespace qlk::waybill {

// The message for `number`, with the final replacements of its style done. The Pinduoduo style
// reads the recipient of a Pinduoduo shop from `in.pddRecipient`.
std::string BuildUpdateRequest(const ApplyInputs& in, const std::string& number, RequestStyle style);

// The provider took the update: its reply is a JSON object whose first ten characters say no
// "error" (nor anywhere "false", at the link gateway). A reply need not name the number again.
bool UpdateAccepted(const std::string& reply, RequestStyle style);

}  // namespace qlk::waybill
