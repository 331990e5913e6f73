// A running program as its claims and records name it: machine, process id, boot and the
// process's start, so that neither a restart of the machine nor a later program given the same
// process id keeps an ended program's claims and records alive.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/os/System.h"
#include "waybill/domain/NumberStore.h"

// A named namespace: the test programs are built as one unit, and its names stay here.
namespace stationtest {

using qlk::waybill::Station;

TEST(Station, EndsWithItsProcessItsBootOrItsProcessStart) {
    const pid_t running = ::fork();
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string host = qlk::os::HostName();
    const std::string boot = qlk::os::BootId();
    const unsigned long long start = qlk::os::ProcessStartTime(running);
    ASSERT_FALSE(boot.empty());
    ASSERT_GT(start, 0u);
    auto id = [&](long pid, const std::string& bootAndStart) {
        return host + ":" + std::to_string(pid) + ":token" + bootAndStart;
    };
    const std::string itsStart = ":" + boot + ":" + std::to_string(start);
    const struct {
        const char* station;
        std::string id;
        bool ended;
    } cases[] = {
        {"this program", Station::ThisProcess().id, false},
        {"a running program", id(running, itsStart), false},
        {"an ended program", id(gone, itsStart), true},
        {"a program of an earlier boot, its id held by another now", id(running, ":an-earlier-boot:1"), true},
        {"a program whose id went to a later program", id(running, ":" + boot + ":" + std::to_string(start - 1)), true},
        {"an earlier start of this very process", id(::getpid(), ":" + boot + ":1"), true},
        {"another machine's", "another-" + id(gone, itsStart), false},
        // Recorded before stations named their boot and start: judged by the process id alone.
        {"a running program, older form", id(running, ""), false},
        {"an ended program, older form", id(gone, ""), true},
    };
    for (const auto& c : cases) EXPECT_EQ(Station::Ended(c.id), c.ended) << c.station << ": " << c.id;
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
}

}  // namespace stationtest
