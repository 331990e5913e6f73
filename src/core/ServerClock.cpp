#include "core/ServerClock.h"

#include <ctime>
#include <mutex>

#include "core/Unit1.h"
#include "platform/os/System.h"

namespace qlk::core {

namespace {

std::mutex clockMutex;
UnixClock& InstalledClock() {
    static UnixClock clock;
    return clock;
}

}  // namespace

UnixClock SetSystemUnixClock(UnixClock clock) {
    std::lock_guard lock(clockMutex);
    std::swap(InstalledClock(), clock);
    return clock;
}

std::int64_t SystemUnixSeconds() {
    UnixClock clock;
    {
        std::lock_guard lock(clockMutex);
        clock = InstalledClock();
    }
    return clock ? clock() : static_cast<std::int64_t>(std::time(nullptr));
}

std::int64_t LocalZoneSeconds(std::int64_t unixSeconds) {
    const std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!localtime_r(&time, &local)) return 0;
    return local.tm_gmtoff;
}

std::int64_t ServerAheadOfUnixSeconds(const ServerLink& link) { return link.ServerSeconds() - SystemUnixSeconds(); }

void StartServerClock(ServerLink& link, std::optional<std::int64_t> serverUnixSeconds) {
    const std::uint64_t tick = GetTickCount64();
    std::int64_t wallSeconds = 0;
    if (serverUnixSeconds) {
        wallSeconds = *serverUnixSeconds + kServerZoneSeconds;
    } else {
        // Without the server's time the machine's own date and time serve.
        const std::int64_t machine = SystemUnixSeconds();
        wallSeconds = machine + LocalZoneSeconds(machine);
    }
    link.ServerClockTick = serverUnixSeconds ? tick : 0;
    link.ServerClockBase = wallSeconds - static_cast<std::int64_t>(tick / 1000);
}

}  // namespace qlk::core

TDateTime TForm1::ServerNow() const { return Link.ServerNow(); }

std::int64_t TForm1::ServerSeconds() const { return Link.ServerSeconds(); }
