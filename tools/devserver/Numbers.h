#pragma once
// Waybill numbers of the sandbox accounts: each request takes one from the quantity of the
// branch whose address the request's sender names. The subscription replies show what is left.
// As the real services do, asking again for an order's package gives the number it was given
// until that number is given back, and the express-data service gives an order code's number
// again. A request that counts its packages (freight templates) gets the order's parent number
// followed by the four-digit package id.
// A start option or the control path makes the services refuse, run out, stall or drop, or
// answer as a broken proxy might: the number as JSON null or as a JSON number, an HTML page, or a
// 5 MB number.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Endpoints.h"
#include "Sandbox.h"

namespace devserver::numbers {

enum class Fault { None, Refuse, RunOut, Stall, Drop, NullNumber, BareNumber, Html, Huge };
// "none", "refuse", "runout", "stall", "drop", "null", "number", "html" or "huge"; false for any
// other text.
bool SetFault(const std::string& name);

// The sandbox subscriptions of `code` (all for "") with the quantities left.
std::vector<sandbox::Courier> Live(const std::string& code);
int ExpressAvailable();

// Lets every stalled reply go and no later one stall: the server is stopping.
void EndStalls();
// Holds the caller until the program's read time-out has passed or the server stops.
void StallPastReadTimeout();

// The number requests, after the service's own checks of the caller (and for the express-data
// service, of the courier account).
Reply ProxyNumber(const Request& request);
Reply LinkNumber(const std::string& message);
Reply ExpressNumber(const Config& config, const std::string& data);
Reply PddNumber(const std::string& param);

// The encrypted print data `number` was issued with, the way the replies' strings hold it;
// nothing for a number never issued or given back.
std::optional<std::string> IssuedPrintData(const std::string& number);

// The print data of an issued number whose data an update `message` (a JSON text) changes, the
// way the replies' strings hold it.
std::string UpdatedPrintData(const std::string& number, const std::string& message);

// Why `number` cannot be given back, or nothing when it can (and now is): a number that begins
// with "LS" has been collected; a number given back once is refused the second time.
std::optional<std::string> GiveBack(const std::string& number);
bool WasGivenBack(const std::string& number);

// /devserver/waybill?fault=...&quantity=N&forget=1: the fault mode, N numbers in every branch that
// holds any and in the express-data account, and forgetting what was handed out;
// /devserver/waybill/issued lists every number handed out with its order.
void AddControlEndpoint(EndpointTable& table);

}  // namespace devserver::numbers
