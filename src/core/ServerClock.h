#pragma once
// The server clock: the server's time (UTC+8) taken once at start-up and carried forward by the
// 64-bit tick count. The machine's own clock is never set.
#include <cstdint>
#include <functional>
#include <optional>

class TForm1;

namespace qlk::core {

// Seconds the server's zone runs ahead of UTC.
inline constexpr std::int64_t kServerZoneSeconds = 28800;

// The machine's clock in Unix seconds; replaceable for tests (an empty function restores it).
using UnixClock = std::function<std::int64_t()>;
UnixClock SetSystemUnixClock(UnixClock clock);
std::int64_t SystemUnixSeconds();

// Starts the clock at the server's Unix seconds, or at the machine's clock when the server sent
// no time (ServerClockTick then stays 0: no synchronisation).
void StartServerClock(TForm1& form, std::optional<std::int64_t> serverUnixSeconds);

}  // namespace qlk::core
