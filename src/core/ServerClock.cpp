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

void StartServerClock(TForm1& form, std::optional<std::int64_t> serverUnixSeconds) {
    const std::uint64_t tick = GetTickCount64();
    const std::int64_t unixSeconds = serverUnixSeconds.value_or(SystemUnixSeconds());
    form.ServerClockTick = serverUnixSeconds ? tick : 0;
    form.ServerClockBase = unixSeconds + kServerZoneSeconds - static_cast<std::int64_t>(tick / 1000);
}

}  // namespace qlk::core

TDateTime TForm1::ServerNow() const { return UnixToDateTime(ServerSeconds()); }

std::int64_t TForm1::ServerSeconds() const {
    return static_cast<std::int64_t>(GetTickCount64() / 1000) + ServerClockBase;
}
