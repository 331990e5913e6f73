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
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/data/ADO.h"
#include "platform/os/LifeLock.h"
#include "platform/os/System.h"
#include "support/ChildTest.h"
#include "support/LifeHolder.h"
#include "support/LifeLocks.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "waybill/domain/NumberRecovery.h"
#include "waybill/domain/NumberStore.h"

// A named namespace: the test programs are built as one unit, and its names stay here.
namespace stationtest {

using qlk::waybill::Station;

using qlktest::End;
using qlktest::Running;

// A held life lock proves a station's program runs. Its end is proven by a free lock on the very
// file it locked, or, for a station of this machine (its identity and one of its boots, whatever
// its name was), by its boot's end, and for one of this pid namespace by its process's end,
// whatever became of its lock file. A machine cloned from this one is another machine. A missing lock file proves
// nothing of a running process, nor of another machine's. Where the folder's file system cannot
// lock at all, a free lock proves nothing, and a running process of this pid namespace proves the
// station runs.
TEST(Station, EndsWithAFreeLifeLockOrWhereNoLockCanBeTakenWithItsProcessInThisPidNamespace) {
    using qlk::os::LifeState;
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const pid_t running = Running();
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string host = qlk::os::HostName();
    const std::string boot = qlk::os::BootId();
    const std::string device = qlk::os::DeviceCode();
    const std::string pidNamespace = qlk::os::PidNamespace();
    const unsigned long long start = qlk::os::ProcessStartTime(running);
    ASSERT_FALSE(boot.empty());
    ASSERT_FALSE(pidNamespace.empty());
    ASSERT_GT(start, 0u);
    // Each station's token is its own, as each start's is.
    int starts = 0;
    auto id = [&](long pid, const std::string& bootAndStart, const std::string& where) {
        return host + ":" + std::to_string(pid) + ":token" + std::to_string(++starts) + bootAndStart + where;
    };
    const std::string itsStart = ":" + boot + ":" + std::to_string(start);
    const std::string here = ":" + device + ":" + pidNamespace;

    // Stations whose programs run elsewhere, as a program in a process table of its own (a
    // sandbox, a container) or another computer with this one's name is: the ids they wrote name
    // a process id that is gone here, or is another process here.
    const std::string elsewhere = id(gone, itsStart, ":" + device + ":4026530000");
    const std::string elsewhereReused = id(1, ":" + boot + ":1", ":" + device + ":4026530000");
    const pid_t holder = Running(elsewhere, folder.Path());
    const pid_t reusedHolder = Running(elsewhereReused, folder.Path());
    // A station whose program was killed: its lock is left, free, though its process id now runs.
    const std::string killed = id(running, itsStart, here);
    End(Running(killed, folder.Path()));
    // Programs of other machines that were killed, their locks left free: a file server may keep
    // each machine's locks to that machine, so a lock free here may be held there. So may a machine
    // cloned from this one: its name and identity are this one's, its boot never was.
    const std::string otherMachine = qlktest::StationOfAnotherMachine(gone, "killed");
    End(Running(otherMachine, folder.Path()));
    const std::string cloneBoot = ":a-boot-of-a-clone:1";
    const std::string clone = id(gone, cloneBoot, here);
    End(Running(clone, folder.Path()));
    // This machine's earlier boots, as it keeps them of itself.
    const qlktest::EarlierBoots earlierBoots({"an-earlier-boot"});
    const std::string otherDevice = id(gone, itsStart, ":0123456789AB:" + pidNamespace);
    End(Running(otherDevice, folder.Path()));
    const std::string olderForm = host + ":" + std::to_string(gone) + ":token-of-an-older-form";
    End(Running(olderForm, folder.Path()));

    const struct {
        const char* station;
        std::string id;
        LifeState inLockingFolder, whereNothingLocks;
    } cases[] = {
        {"this program", Station::ThisProcess().id, LifeState::Held, LifeState::Held},
        {"a program running elsewhere, its id gone here", elsewhere, LifeState::Held, LifeState::Held},
        {"a program running elsewhere, its id another process here", elsewhereReused, LifeState::Held, LifeState::Held},
        // Where nothing locks, its free lock proves nothing, and its process id runs, started when it did.
        {"a killed program whose id runs again", killed, LifeState::Free, LifeState::Held},
        // No lock file (deleted, or the folder copied or moved): where locks work, nothing is proven
        // of a program that runs, while one of this machine whose process or boot is gone has ended.
        {"a running program", id(running, itsStart, here), LifeState::Unknown, LifeState::Held},
        {"an ended program", id(gone, itsStart, here), LifeState::Free, LifeState::Free},
        {"a program of an earlier boot, its id held by another now", id(running, ":an-earlier-boot:1", here),
         LifeState::Free, LifeState::Free},
        {"a program whose id went to a later program", id(running, ":" + boot + ":" + std::to_string(start - 1), here),
         LifeState::Free, LifeState::Free},
        {"an earlier start of this very process", id(::getpid(), ":" + boot + ":1", here), LifeState::Free,
         LifeState::Free},
        {"an ended program of another pid namespace", id(gone, itsStart, ":" + device + ":4026530000"),
         LifeState::Unknown, LifeState::Unknown},
        // A boot's end ends every process of it, whichever process table it was in.
        {"a program of another pid namespace and an earlier boot",
         id(gone, ":an-earlier-boot:1", ":" + device + ":4026530000"), LifeState::Free, LifeState::Free},
        {"another machine's", qlktest::StationOfAnotherMachine(gone, "gone"), LifeState::Unknown, LifeState::Unknown},
        // A cloned machine's, whatever became of its lock: no boot of this machine's ended it.
        {"a cloned machine's", id(running, cloneBoot, here), LifeState::Unknown, LifeState::Unknown},
        {"a cloned machine's, its lock left free", clone, LifeState::Unknown, LifeState::Unknown},
        // This machine's under the name it had before it was renamed, in this boot.
        {"an ended program of this machine under its earlier name", "renamed-" + id(gone, itsStart, here),
         LifeState::Free, LifeState::Free},
        {"a running program of this machine under its earlier name", "renamed-" + id(running, itsStart, here),
         LifeState::Unknown, LifeState::Held},
        {"a machine of this name but another identity", id(gone, itsStart, ":0123456789AB:" + pidNamespace),
         LifeState::Unknown, LifeState::Unknown},
        // Recorded before stations named their pid namespace, or their boot and start.
        {"an ended program that names no pid namespace", id(gone, itsStart, ":" + device), LifeState::Unknown,
         LifeState::Unknown},
        {"an ended program, older form", id(gone, "", ""), LifeState::Unknown, LifeState::Unknown},
        {"another machine's, its lock left free", otherMachine, LifeState::Unknown, LifeState::Unknown},
        {"a machine of this name but another identity, its lock left free", otherDevice, LifeState::Unknown,
         LifeState::Unknown},
        {"one that names no machine identity, its lock left free", olderForm, LifeState::Unknown, LifeState::Unknown},
    };
    // Each record names the file its station's lock is on.
    auto lockOf = [&](const std::string& station) {
        return qlktest::IdentityAt(Station::LifeFile(station, folder.Path()));
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Station::LifeOf(c.id, folder.Path(), lockOf(c.id)), c.inLockingFolder) << c.station << ": " << c.id;
        EXPECT_EQ(Station::Ended(c.id, folder.Path(), lockOf(c.id)), c.inLockingFolder == LifeState::Free) << c.station;
    }
    const std::string pid = "（进程号" + std::to_string(gone) + "）";
    EXPECT_EQ(Station::Named("renamed-" + id(gone, itsStart, here)), "本机的另一个程序" + pid);
    EXPECT_EQ(Station::Named(clone), "电脑“" + host + "”上的程序" + pid);
    qlk::os::AssumeLocking(folder.Path(), qlk::os::FolderLocking::Fails);
    for (const auto& c : cases)
        EXPECT_EQ(Station::LifeOf(c.id, folder.Path(), lockOf(c.id)), c.whereNothingLocks)
            << c.station << ", where nothing locks: " << c.id;
    const std::string elsewhereLock = lockOf(elsewhere);
    for (pid_t child : {running, holder, reusedHolder}) End(child);
    qlk::os::AssumeLocking(folder.Path(), qlk::os::FolderLocking::Works);
    EXPECT_TRUE(Station::Ended(elsewhere, folder.Path(), elsewhereLock)) << "its program ended";
}

// Two holders of one station in one program share its lock: it stays held until both let go.
TEST(Station, ALifeLockStaysWhileAnyOfItsHoldersLives) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // Its process id, gone here, would say it ended.
    const std::string station = qlktest::StationOfThisMachine(gone, "shared");
    auto first = Station::HoldLife(station, folder.Path());
    auto second = Station::HoldLife(station, folder.Path());
    ASSERT_TRUE(first->Held());
    EXPECT_EQ(second->Identity(), first->Identity());
    const std::string lock = first->Identity();
    first.reset();
    EXPECT_FALSE(Station::Ended(station, folder.Path(), lock));
    second.reset();
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "the lock went with its last holder";
}

const char* const kKeptLifeFolderVariable = "QLK_TEST_KEPT_LIFE_FOLDER";
const std::string kKeptLifeStation = qlktest::StationOfThisMachine(1, "kept");

// The child of the test below: a program whose holder keeps its life until the exit, and which
// then ends as a program does, through its destructors.
TEST(StationChild, HoldsALifeUntilItsExit) {
    const char* folder = std::getenv(kKeptLifeFolderVariable);
    if (!folder) GTEST_SKIP() << "runs only as the child of the test of a life held until the exit";
    auto life = Station::HoldLife(kKeptLifeStation, folder);
    ASSERT_TRUE(life->Held());
    Station::HoldLifeUntilExit(life);
    const std::string lock = life->Identity();
    life.reset();
    EXPECT_EQ(Station::LifeOf(kKeptLifeStation, folder, lock), qlk::os::LifeState::Held) << "let go of before the exit";
}

// A holder that leaves a record under its station keeps the lock until its process ends, and the
// lock's file stays after that, free, however the process ends: the record is then one of an
// ended program. Let go of in the usual way, the file would go with the lock and prove nothing.
TEST(Station, ALifeHeldUntilTheExitIsFreeAfterItsExit) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const pid_t child = qlktest::StartChildTest("StationChild.HoldsALifeUntilItsExit",
                                                {std::string(kKeptLifeFolderVariable) + "=" + folder.Path().string()});
    ASSERT_NE(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's status " << status;
    const std::string lock = qlktest::IdentityAt(Station::LifeFile(kKeptLifeStation, folder.Path()));
    EXPECT_EQ(Station::LifeOf(kKeptLifeStation, folder.Path(), lock), qlk::os::LifeState::Free);
}

// The life locks programs cut off left behind go once no claim and no import record names their
// stations and their programs are proven ended; those still named, those held, and another
// machine's that looks free here stay. So do the staged files a kill left before their lock took
// its name, once free.
TEST(Station, TheLifeLocksOfEndedProgramsGoOnceNoRecordNamesThem) {
    qlktest::ProgramFolder folder;
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string host = qlk::os::HostName();
    const struct {
        std::string station;
        const char* record;  // that names it
        bool running, stays;
    } cases[] = {
        {qlktest::StationOfThisMachine(gone, "forgotten"), nullptr, false, false},
        {qlktest::StationOfThisMachine(gone, "claiming"),
         "insert into waybill_claim(order_id,station,time) values(1,?,'2023-12-11 10:00:00')", false, true},
        {qlktest::StationOfThisMachine(gone, "importing"),
         "insert into import_journal(station,file,first_id,last_id) values(?,'a.csv',1,1)", false, true},
        {host + ":4:running", nullptr, true, true},
        {qlktest::StationOfAnotherMachine(gone, "free-here"), nullptr, false, true},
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
    // Staged lock files: one a kill left, free, and one whose lock is being put in place.
    const std::filesystem::path leftByAKill = Station::LifeFile(host + ":5:killed", folder.Path()).string() + ".7.new";
    const std::filesystem::path beingPlaced =
        Station::LifeFile(host + ":6:starting", folder.Path()).string() + ".8.new";
    std::ofstream(leftByAKill).put('\n');
    const qlk::os::LifeLock staging(beingPlaced);
    ASSERT_TRUE(staging.Held());

    qlk::waybill::RemoveEndedLives(orders);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        if (entry.path().filename().string().rfind("qlk-live-", 0) == 0) left.insert(entry.path().filename().string());
    std::set<std::string> staying{beingPlaced.filename().string()};
    for (const auto& c : cases)
        if (c.stays) staying.insert(Station::LifeFile(c.station, folder.Path()).filename().string());
    EXPECT_EQ(left, staying);
    for (pid_t holder : running) End(holder);
}

// A claim holds its order while its program may still be numbering it. The start lets go of the
// claims of a program proven ended; those of a program that cannot be told running or ended
// (another machine's, whose lock looks free here but may be held there; one whose lock file is
// gone) stay, and the start asks, 否 its default, at every start; 是 lets them go. A running
// program's claim stays whatever the answer.
TEST(Station, AClaimOfAProgramNotProvenEndedHoldsItsOrderUntilTheSellerSaysItEnded) {
    qlktest::ProgramFolder folder;
    // Ended however the test ends.
    struct Holders {
        std::vector<pid_t> pids;
        ~Holders() {
            for (pid_t holder : pids) End(holder);
        }
    } running;
    running.pids.push_back(Running());
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const struct {
        std::string station;
        bool running, lockFile, asked;
    } cases[] = {
        {"another-machine:12:token:boot:0:0123456789AB:4026531836", false, true, true},
        // Its lock file removed: its process, running or gone, tells.
        {qlktest::StationOfThisMachine(running.pids[0], "lock-gone"), false, false, true},
        {qlktest::StationOfThisMachine(gone, "lock-gone-ended"), false, false, false},
        {qlktest::StationOfThisMachine(3, "running"), true, true, false},
        {qlktest::StationOfThisMachine(4, "ended"), false, true, false},
    };
    for (const auto& c : cases) {
        const std::string tradeNo = "R" + std::to_string(&c - cases);
        qlktest::Query(folder.OrderDb(), "insert into shou (tid,订单号,gid,姓名) values (?,?,1,'李四')",
                       {tradeNo, tradeNo});
        const pid_t holder = Running(c.station, folder.Path());
        const std::string lock = qlktest::IdentityAt(Station::LifeFile(c.station, folder.Path()));
        if (c.running)
            running.pids.push_back(holder);
        else
            End(holder);
        if (!c.lockFile) std::filesystem::remove(Station::LifeFile(c.station, folder.Path()));
        qlktest::Query(folder.OrderDb(),
                       "insert into waybill_claim (order_id,station,time,life_lock) "
                       "select id,?,'2026-12-14 10:00:00',? from shou where 订单号=?",
                       {c.station, lock, tradeNo});
    }
    auto claimed = [&] {
        std::set<std::string> stations;
        for (const auto& row : qlktest::Query(folder.OrderDb(), "select station from waybill_claim"))
            stations.insert(row[0]);
        return stations;
    };
    for (const int answer : {IDNO, IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "是" : "否");
        qlktest::StartAnsweringItsQuestion(folder, answer,
                                           qlk::waybill::NumbersPerhapsInUseQuestion({.claimsPerhapsInUse = 2}));
        std::set<std::string> staying;
        for (const auto& c : cases)
            if (c.running || (c.asked && answer == IDNO)) staying.insert(c.station);
        EXPECT_EQ(claimed(), staying);
    }
}

// One rule for a claim's life: it holds its order as long as its program is not proven ended,
// however old it is. Another program's claim then keeps the order from this one; the claim of a
// program proven ended (its lock free, or its process gone, lock file or not) is taken over; and
// another machine's that cannot be told is not taken, not even days later.
TEST(Station, AClaimLivesWhileItsProgramIsNotProvenEndedHoweverOld) {
    qlktest::ProgramFolder folder;
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    enum class Life { Running, Killed, KilledLockRemoved, OtherMachine };
    const struct {
        const char* program;
        std::string station;
        Life life;
        qlk::waybill::ClaimResult claimed;
    } cases[] = {
        {"running", qlktest::StationOfThisMachine(gone, "running"), Life::Running,
         qlk::waybill::ClaimResult::HeldElsewhere},
        {"killed", qlktest::StationOfThisMachine(gone, "killed"), Life::Killed, qlk::waybill::ClaimResult::Claimed},
        {"killed, its lock file removed", qlktest::StationOfThisMachine(gone, "removed"), Life::KilledLockRemoved,
         qlk::waybill::ClaimResult::Claimed},
        {"of another machine", "another-machine:12:token:boot:0:0123456789AB:4026531836", Life::OtherMachine,
         qlk::waybill::ClaimResult::HeldElsewhere},
    };
    std::vector<pid_t> holders;
    for (const auto& c : cases) {
        const std::string tradeNo = std::string("C") + std::to_string(&c - cases);
        qlktest::Query(folder.OrderDb(), "insert into shou (tid,订单号,gid,姓名) values (?,?,1,'李四')",
                       {tradeNo, tradeNo});
        const pid_t holder = Running(c.station, folder.Path());
        const std::string lock = qlktest::IdentityAt(Station::LifeFile(c.station, folder.Path()));
        if (c.life == Life::Running)
            holders.push_back(holder);
        else
            End(holder);
        if (c.life == Life::KilledLockRemoved) std::filesystem::remove(Station::LifeFile(c.station, folder.Path()));
        // Claimed days before.
        qlktest::Query(folder.OrderDb(),
                       "insert into waybill_claim (order_id,station,time,life_lock) "
                       "select id,?,'2026-12-01 10:00:00',? from shou where 订单号=?",
                       {c.station, lock, tradeNo});
    }
    TADOConnection orders;
    orders.SetConnectionString(folder.OrderDb().string());
    orders.Open();
    qlk::waybill::NumberStore store(orders, Station::ThisProcess().id,
                                    [] { return TextToDateTime("2026-12-14 10:00:00"); });
    for (const auto& c : cases) {
        const std::string tradeNo = std::string("C") + std::to_string(&c - cases);
        const long long id =
            std::stoll(qlktest::Query(folder.OrderDb(), "select id from shou where 订单号=?", {tradeNo})[0][0]);
        qlk::waybill::ClaimResult claimed{};
        store.InTransaction([&] { claimed = store.Claim(id, ""); });
        EXPECT_EQ(claimed, c.claimed) << c.program;
        EXPECT_EQ(
            qlktest::Query(folder.OrderDb(), "select station from waybill_claim where order_id=?",
                           {std::to_string(id)}),
            (qlktest::Rows{{c.claimed == qlk::waybill::ClaimResult::Claimed ? Station::ThisProcess().id : c.station}}))
            << c.program;
    }
    for (pid_t holder : holders) End(holder);
}

}  // namespace stationtest
