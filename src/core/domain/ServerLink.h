#pragma once
// What the program holds of its link to the servers: the Pinduoduo application the router calls
// go out with and the server clock.
#include <cstdint>
#include <string>
#include <utility>

#include "core/domain/PddRouter.h"
#include "platform/os/System.h"
#include "platform/text/SysUtils.h"

namespace qlk::core {

struct ServerLink {
    // The router and the application pair in use, with the router token of the shop switch.
    std::string PddGatewayUrl;
    std::string PddClientId;
    std::string PddClientSecret;
    std::string PddAccessToken;

    // The server's time (UTC+8) in seconds at tick 0, and the tick it was taken at (0 when the
    // server sent no time and the machine's clock stands in).
    std::int64_t ServerClockBase = 0;
    std::uint64_t ServerClockTick = 0;

    // The application in use, acting for the shop switch's token or for the shop whose router
    // token is `accessToken`.
    PddApplication Pdd() const { return Pdd(PddAccessToken); }
    PddApplication Pdd(std::string accessToken) const {
        return {PddGatewayUrl, PddClientId, PddClientSecret, std::move(accessToken)};
    }

    // Server time in seconds since 1970 in the server's zone (UTC+8).
    std::int64_t ServerSeconds() const { return static_cast<std::int64_t>(GetTickCount64() / 1000) + ServerClockBase; }
    TDateTime ServerNow() const { return UnixToDateTime(ServerSeconds()); }
};

}  // namespace qlk::core
