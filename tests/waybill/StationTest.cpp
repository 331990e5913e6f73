// A running program as its claims and records name it. Its life lock beside the order file says
// whether it runs, wherever it runs; where there is none to tell, its machine, process id, boot
// and the process's start do, for a station of this very machine only, so that neither a restart
// of the machine nor a later program given the same process id keeps an ended program's claims
// and records alive.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/data/ADO.h"
#include "platform/os/LifeLock.h"
#include "platform/os/System.h"
#include "support/ProgramFolder.h"
#include "waybill/domain/NumberStore.h"

// A named namespace: the test programs are built as one unit, and its names stay here.
namespace stationtest {

using qlk::waybill::Station;

// A child that runs until it is killed, holding the life lock of `station` in `folder` when one is named.
pid_t Running(const std::string& station = {}, const std::filesystem::path& folder = {}) {
    int ready[2];
    if (::pipe(ready) != 0) return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        std::shared_ptr<const qlk::os::LifeLock> life;
        if (!station.empty()) life = Station::HoldLife(station, folder);
        (void)!::write(ready[1], "1", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    (void)!::read(ready[0], &done, 1);
    ::close(ready[0]);
    return child;
}

void End(pid_t child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(Station, EndsWithItsLifeLockOrWhereNoneTellsWithItsProcessOnThisMachine) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const pid_t running = Running();
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string host = qlk::os::HostName();
    const std::string boot = qlk::os::BootId();
    const std::string device = qlk::os::DeviceCode();
    const unsigned long long start = qlk::os::ProcessStartTime(running);
    ASSERT_FALSE(boot.empty());
    ASSERT_GT(start, 0u);
    auto id = [&](long pid, const std::string& bootAndStart) {
        return host + ":" + std::to_string(pid) + ":token" + bootAndStart;
    };
    const std::string itsStart = ":" + boot + ":" + std::to_string(start);

    // Stations whose programs run elsewhere, as a program in a process table of its own (a
    // sandbox, a container) or another computer with this one's name is: the ids they wrote name
    // a process id that is gone here, or is another process here.
    const std::string elsewhere = id(gone, itsStart + ":" + device);
    const std::string elsewhereReused = id(1, ":" + boot + ":1:" + device);
    const pid_t holder = Running(elsewhere, folder.Path());
    const pid_t reusedHolder = Running(elsewhereReused, folder.Path());
    // A station whose program was killed: its lock is left, free, though its process id now runs.
    const std::string killed = id(running, itsStart + ":" + device);
    End(Running(killed, folder.Path()));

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
        {"an ended program of this machine", host + ":" + std::to_string(gone) + ":its-own" + itsStart + ":" + device,
         true},
        {"a machine of this name but another identity", id(gone, itsStart + ":0123456789AB"), false},
        {"a program running elsewhere, its id gone here", elsewhere, false},
        {"a program running elsewhere, its id another process here", elsewhereReused, false},
        {"a killed program whose id runs again", killed, true},
        // Recorded before stations named their boot and start: judged by the process id alone.
        {"a running program, older form", id(running, ""), false},
        {"an ended program, older form", id(gone, ""), true},
    };
    for (const auto& c : cases) EXPECT_EQ(Station::Ended(c.id, folder.Path()), c.ended) << c.station << ": " << c.id;
    for (pid_t child : {running, holder, reusedHolder}) End(child);
    EXPECT_TRUE(Station::Ended(elsewhere, folder.Path())) << "its program ended";
}

// Two holders of one station in one program share its lock: it stays held until both let go.
TEST(Station, ALifeLockStaysWhileAnyOfItsHoldersLives) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // Its process id, gone here, would say it ended.
    const std::string station = qlk::os::HostName() + ":" + std::to_string(gone) + ":shared";
    auto first = Station::HoldLife(station, folder.Path());
    auto second = Station::HoldLife(station, folder.Path());
    ASSERT_TRUE(first->Held());
    first.reset();
    EXPECT_FALSE(Station::Ended(station, folder.Path()));
    second.reset();
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "the lock went with its last holder";
}

// The life locks programs cut off left behind go once no claim and no import record names their
// stations; those still named, and those held, stay.
TEST(Station, TheLifeLocksOfEndedProgramsGoOnceNoRecordNamesThem) {
    qlktest::ProgramFolder folder;
    const std::string host = qlk::os::HostName();
    const struct {
        std::string station;
        const char* record;  // that names it
        bool running, stays;
    } cases[] = {
        {host + ":1:forgotten", nullptr, false, false},
        {host + ":2:claiming", "insert into waybill_claim(order_id,station,time) values(1,?,'2023-12-11 10:00:00')",
         false, true},
        {host + ":3:importing", "insert into import_journal(station,file,first_id,last_id) values(?,'a.csv',1,1)",
         false, true},
        {host + ":4:running", nullptr, true, true},
    };
    TADOConnection orders;
    orders.SetConnectionString(folder.OrderDb().string());
    orders.Open();
    std::vector<pid_t> running;
    for (const auto& c : cases) {
        const pid_t holder = Running(c.station, folder.Path());
        if (c.running)
            running.push_back(holder);
        else
            End(holder);
        if (c.record) orders.Execute(c.record, {Variant(c.station)});
    }
    qlk::waybill::RemoveEndedLives(orders);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        if (entry.path().extension() == ".lock") left.insert(entry.path().filename().string());
    std::set<std::string> staying;
    for (const auto& c : cases) {
        std::string name = "qlk-live-";
        for (char ch : c.station) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '-';
        if (c.stays) staying.insert(name + ".lock");
    }
    EXPECT_EQ(left, staying);
    for (pid_t holder : running) End(holder);
}

}  // namespace stationtest
