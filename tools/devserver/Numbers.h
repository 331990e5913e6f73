#pragma once
// Waybill numbers of the sandbox accounts: each request takes one from the quantity of the
// branch whose address the request's sender names. The subscription replies show what is left.
// A start option or the control path makes the services refuse, run out, stall or drop.
#include <string>
#include <utility>
#include <vector>

#include "Endpoints.h"
#include "Sandbox.h"

namespace devserver::numbers {

enum class Fault { None, Refuse, RunOut, Stall, Drop };
// "none", "refuse", "runout", "stall" or "drop"; false for any other text.
bool SetFault(const std::string& name);

// The sandbox subscriptions of `code` (all for "") with the quantities left.
std::vector<sandbox::Courier> Live(const std::string& code);
int ExpressAvailable();

// The number requests, after the service's own checks of the caller.
Reply ProxyNumber(const Request& request);
Reply LinkNumber(const std::string& message);
Reply ExpressNumber(const Config& config, const std::string& data);
Reply PddNumber(const std::string& param);

// /devserver/waybill?fault=...&quantity=N: the fault mode, and N numbers in every branch that
// holds any and in the express-data account.
void AddControlEndpoint(EndpointTable& table);

}  // namespace devserver::numbers
