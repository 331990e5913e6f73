#pragma once
// The server clock: the server's time (UTC+8) taken once at start-up and carried forward by the
// 64-bit tick count. The machine's own clock is never set.
#include <cstdint>
#include <functional>
#include <optional>

#include "core/domain/ServerLink.h"

namespace qlk::core {

// Seconds the server's zone runs ahead of UTC.
inline constexpr std::int64_t kServerZoneSeconds = 28800;

// The machine's clock in Unix seconds; replaceable for tests (an empty function restores it).
using UnixClock = std::function<std::int64_t()>;
UnixClock SetSystemUnixClock(UnixClock clock);
std::int64_t SystemUnixSeconds();

// Seconds the machine's local zone runs ahead of UTC at that moment.
std::int64_t LocalZoneSeconds(std::int64_t unixSeconds);

// How far the server's clock, in its zone, runs ahead of the machine's Unix seconds: what turns a
// file's time into the time the lists show.
std::int64_t ServerAheadOfUnixSeconds(const ServerLink& link);

// Starts the clock at the server's Unix seconds in the server's zone, or at the machine's own
// date and time when the server sent no time (ServerClockTick then stays 0: no synchronisation).
void StartServerClock(ServerLink& link, std::optional<std::int64_t> serverUnixSeconds);

}  // namespace qlk::core
