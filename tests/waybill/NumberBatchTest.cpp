// The batch run without any window: two programs on one order file never number an order twice,
// a number whose order was numbered meanwhile is kept, and a run killed at any moment loses no
// number the provider issued.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <fstream>
#include <future>
#include <map>
#include <new>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "devserver/Devserver.h"
#include "platform/data/ADO.h"
#include "platform/net/IdHTTP.h"
#include "platform/os/Files.h"
#include "platform/os/System.h"
#include "support/ChildTest.h"
#include "support/FileFaults.h"
#include "support/LifeLocks.h"
#include "support/LogCapture.h"
#include "support/ProgramFolder.h"
#include "support/RestoredData.h"
#include "support/SqliteProbe.h"
#include "waybill/WaybillSend.h"
#include "waybill/domain/NumberBatch.h"

// A named namespace: the test programs are built as one unit, and its names stay here.
namespace numberbatchtest {

using namespace qlk::waybill;

// The sandbox Taobao shop's YTO account, on the branch that holds numbers.
BatchSettings SandboxSettings() {
    BatchSettings settings;
    settings.providerMode = 1;
    WaybillAccount& a = settings.inputs.account;
    a.courier = "YTO";
    a.province = "浙江省";
    a.city = "杭州市";
    a.district = "滨江区";
    a.town = "长河街道";
    a.detail = "江南大道300号";
    a.name = "张三";
    a.tel = "0571-1";
    a.sellerId = "2200";
    a.sess = "sandbox-taobao-session";
    settings.inputs.tmpl = {.name = "圆通快递", .id = "yto", .code = "YTO", .wpid = "W1"};
    settings.inputs.cloudPrintHost = "cloudprint.sandbox";
    settings.templateTab = "圆通快递";
    return settings;
}

class NumberBatchTest : public ::testing::Test {
protected:
    // `n` ticked orders O1..On; their ids in order.
    std::vector<long long> AddOrders(int n) {
        qlktest::Execute(
            folder_.OrderDb(),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(n) +
                ") INSERT INTO shou (tid,订单号,gid,姓名,手机,省,城市,区,详细地址,内件信息,总数量,channel) "
                "SELECT 'O'||i,'O'||i,1,'李四','13900000000','浙江省','杭州市','西湖区','文三路'||i||'号',"
                "'毛巾*1',1,'TB' FROM n");
        std::vector<long long> ids;
        for (const auto& row : qlktest::Query(folder_.OrderDb(), "select id from shou order by id"))
            ids.push_back(std::stoll(row[0]));
        return ids;
    }
    std::map<std::string, std::string> NumbersByOrder() {
        std::map<std::string, std::string> numbers;
        for (const auto& row : qlktest::Query(folder_.OrderDb(), "select 订单号, coalesce(快递单号,'') from shou"))
            numbers[row[0]] = row[1];
        return numbers;
    }
    qlktest::ProgramFolder folder_;
};

// A connection of its own, as another program on the same order file has.
struct Program {
    explicit Program(const qlktest::ProgramFolder& folder, const std::string& station)
        : store(Connect(db, folder), station, [] { return Now(); }), journal(folder.Path(), station) {}
    // Where its batch runs open their store; `opened` hears the store's connection.
    StorePlace Place(std::function<void(TADOConnection&)> opened = {}) {
        return {.connectionString = db.ConnectionString(),
                .busyTimeoutMs = db.BusyTimeout(),
                .station = store.StationId(),
                .now = [] { return Now(); },
                .opened = std::move(opened)};
    }
    static TADOConnection& Connect(TADOConnection& db, const qlktest::ProgramFolder& folder) {
        db.SetConnectionString(folder.OrderDb().string());
        db.Open();
        return db;
    }
    TADOConnection db;
    NumberStore store;
    NumberJournalFile journal;
};

// Hands out a new number for every request and notes which order each was for.
class CountingSender : public NumberSender {
public:
    Exchanged Send(const std::string& request) override {
        const std::size_t at = request.find("\"trade_order_list\":[\"");
        const std::string order = request.substr(at + 21, request.find('"', at + 21) - at - 21);
        ++asked[order];
        if (during) during(order);
        return {.kind = Exchanged::Kind::Reply,
                .reply = R"({"cainiao_waybill_ii_get_response":{"modules":{"waybill_cloud_print_response":[)"
                         R"({"object_id":"1","waybill_code":"YT)" +
                         std::to_string(++next) + R"("}]}}})"};
    }
    std::map<std::string, int> asked;
    std::function<void(const std::string& order)> during;
    long long next = 700000000;
};

// A write that hangs does not hang its collector: the wait gives up, the write stays under way
// and nothing new starts beside it, and it is collected once it ends.
TEST_F(NumberBatchTest, AStalledWriteEndsTheWaitAndIsCollectedLater) {
    Program program(folder_, "A");
    StorePlace place = program.Place();
    place.waitLimit = std::chrono::milliseconds(100);
    StoreThread store(place);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran{0};
    store.Start([released, &ran](NumberStore&) {
        released.wait();
        ++ran;
    });
    EXPECT_THROW(store.Wait(), StoreStalled);
    EXPECT_TRUE(store.Busy());
    EXPECT_THROW(store.Start([&ran](NumberStore&) { ran += 10; }), StoreStalled);
    release.set_value();
    EXPECT_NO_THROW(store.Wait());
    EXPECT_EQ(ran, 1);
    store.Start([&ran](NumberStore&) { ran += 10; });
    store.Wait();
    EXPECT_EQ(ran, 11);
}

// The window that ends a run does not wait on a write that hangs: the write is left to end on
// its own, with what it works on.
TEST_F(NumberBatchTest, AStoreLetGoWithAStalledWriteLeavesItToEndOnItsOwn) {
    Program program(folder_, "A");
    StorePlace place = program.Place();
    place.waitLimit = std::chrono::milliseconds(100);
    auto store = std::make_unique<StoreThread>(place);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto ran = std::make_shared<std::atomic<int>>(0);
    store->Start([released, ran](NumberStore&) {
        released.wait();
        ++*ran;
    });
    qlktest::LogCapture log(folder_.Path());
    std::atomic<bool> letGo{false};
    std::thread window([&] {
        store.reset();
        letGo = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!letGo && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(letGo) << "the store's end waited on the stalled write";
    release.set_value();
    window.join();
    EXPECT_TRUE(log.Contains("a write outlives its run")) << log.Text();
    while (*ran == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(*ran, 1) << "the write went on to its end";
}

TEST_F(NumberBatchTest, TwoProgramsOnOneOrderFileNumberEachOrderOnce) {
    const std::vector<long long> ids = AddOrders(60);
    // Stations of other machines: neither may take the other's claims.
    Program a(folder_, "machine-a:11:x"), b(folder_, "machine-b:12:y");
    CountingSender sender;
    BatchSettings settings = SandboxSettings();
    settings.claimAhead = 4;
    settings.holdNumbers = std::chrono::milliseconds(0);
    NumberBatch runA(a.Place(), a.journal, sender, settings, ids), runB(b.Place(), b.journal, sender, settings, ids);
    std::map<OrderOutcome, int> outcomes;
    while (!runA.Over() || !runB.Over())
        for (NumberBatch* run : {&runA, &runB})
            if (const std::optional<BatchEvent> event = run->Next()) ++outcomes[event->outcome];
    const auto numbers = NumbersByOrder();
    std::set<std::string> distinct;
    for (const auto& [order, number] : numbers) {
        EXPECT_TRUE(IsWaybillNumber(number)) << order << " holds \"" << number << "\"";
        EXPECT_EQ(sender.asked[order], 1) << order << " was asked for " << sender.asked[order] << " times";
        distinct.insert(number);
    }
    EXPECT_EQ(distinct.size(), ids.size());
    EXPECT_EQ(outcomes[OrderOutcome::Fetched], 60);
    EXPECT_GT(outcomes[OrderOutcome::HeldElsewhere] + outcomes[OrderOutcome::Numbered], 0)
        << "the two runs met on the same orders";
    EXPECT_TRUE(qlktest::Query(folder_.OrderDb(), "select * from waybill_claim").empty()) << "no claim is left";
}

// ---- a program that the other cannot see

const char* const kClaimFolderVariable = "QLK_TEST_CLAIM_FOLDER";

// Stays at its first request, with the run's claims held, until it is killed; says when it is there.
struct StalledSender : NumberSender {
    explicit StalledSender(std::filesystem::path asked) : asked(std::move(asked)) {}
    Exchanged Send(const std::string&) override {
        std::ofstream(asked) << "asked";
        for (;;) ::pause();
    }
    std::filesystem::path asked;
};

// The first program: a batch run over the orders of the folder it is given, as this program's own
// station, that stays at its first request.
TEST(NumberClaimChild, HoldsItsClaimsAtItsFirstRequest) {
    const char* folder = std::getenv(kClaimFolderVariable);
    if (!folder) GTEST_SKIP() << "runs only as the child of the test of two programs that cannot see each other";
    const qlktest::ProgramFolder adopted(qlktest::ProgramFolder::Existing{folder});
    Program program(adopted, Station::ThisProcess().id);
    std::vector<long long> ids;
    for (const auto& row : qlktest::Query(adopted.OrderDb(), "select id from shou order by id"))
        ids.push_back(std::stoll(row[0]));
    StalledSender sender(adopted.File("asked"));
    NumberBatch run(program.Place(), program.journal, sender, SandboxSettings(), ids);
    while (run.Next()) {
    }
}

const char* const kReportVariable = "QLK_TEST_CLAIM_REPORT";

// The second program, as another user in a user and pid namespace of its own: a batch run over
// the orders of the folder it is given, to its end; it writes down each order it asked a number
// for ("asked O1") and each it found held by another run ("held" and the order's id).
TEST(NumberClaimChild, NumbersWhatItCanAndSaysWhatItFound) {
    const char* folder = std::getenv(kClaimFolderVariable);
    const char* report = std::getenv(kReportVariable);
    if (!folder || !report) GTEST_SKIP() << "runs only as the second program of the test of two programs apart";
    const qlktest::ProgramFolder adopted(qlktest::ProgramFolder::Existing{folder});
    Program program(adopted, Station::ThisProcess().id);
    std::vector<long long> ids;
    for (const auto& row : qlktest::Query(adopted.OrderDb(), "select id from shou order by id"))
        ids.push_back(std::stoll(row[0]));
    CountingSender sender;
    NumberBatch run(program.Place(), program.journal, sender, SandboxSettings(), ids);
    std::ofstream said(report);
    while (const std::optional<BatchEvent> event = run.Next())
        if (event->outcome == OrderOutcome::HeldElsewhere) said << "held " << event->orderId << "\n";
    for (const auto& [order, times] : sender.asked)
        for (int i = 0; i < times; ++i) said << "asked " << order << "\n";
}

// Runs of programs that cannot see each other's processes. Apart from the batch tests that the
// thread checker follows, as it cannot follow another program.
class ProgramsApart : public NumberBatchTest {
protected:
    // The first program in a pid namespace of its own, stalled at its first request with the
    // run's claims held; empty when it did not get there.
    std::set<std::string> StartFirst(pid_t& first) {
        std::filesystem::remove(folder_.File("asked"));
        first = qlktest::StartChildTest("NumberClaimChild.HoldsItsClaimsAtItsFirstRequest",
                                        {std::string(kClaimFolderVariable) + "=" + folder_.Path().string()}, -1, -1,
                                        qlktest::OwnPidNamespace());
        if (first == 0) return {};
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(folder_.File("asked")) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::set<std::string> held;
        for (const auto& row : qlktest::Query(
                 folder_.OrderDb(), "select 订单号 from shou where id in (select order_id from waybill_claim)"))
            held.insert(row[0]);
        return held;
    }
    static void End(pid_t first) {
        ::kill(first, SIGKILL);
        ::waitpid(first, nullptr, 0);
    }
    // The second program asked no number for an order the first holds, found each of them held,
    // and asked every other order once.
    static void ExpectLeftAlone(const std::set<std::string>& heldByFirst, const std::map<std::string, int>& asked,
                                const std::set<std::string>& heldElsewhere, std::size_t orders) {
        for (const std::string& order : heldByFirst) EXPECT_EQ(asked.count(order), 0u) << order << " was asked again";
        EXPECT_EQ(heldElsewhere, heldByFirst);
        EXPECT_EQ(asked.size() + heldByFirst.size(), orders) << "every other order was asked";
        for (const auto& [order, times] : asked) EXPECT_EQ(times, 1) << order;
    }
};

// A second batch run on the same orders, beside a first one in a process table of its own (a
// sandbox, a container, another computer of the same name): the first run's claims hold, though
// its process id means nothing or another process here, and no order it holds is asked again.
TEST_F(ProgramsApart, ARunThatCannotSeeAnotherRunsProcessAsksNoNumberForOrdersThatRunHolds) {
    if (const std::string why = qlktest::NoOwnPidNamespace(); !why.empty()) GTEST_SKIP() << why;
    const std::vector<long long> ids = AddOrders(30);
    pid_t first = 0;
    const std::set<std::string> heldByFirst = StartFirst(first);
    ASSERT_NE(first, 0);
    ASSERT_FALSE(heldByFirst.empty()) << "the first run never asked";

    Program second(folder_, Station::ThisProcess().id);
    CountingSender sender;
    NumberBatch run(second.Place(), second.journal, sender, SandboxSettings(), ids);
    std::set<std::string> heldElsewhere;
    while (const std::optional<BatchEvent> event = run.Next())
        if (event->outcome == OrderOutcome::HeldElsewhere)
            heldElsewhere.insert(qlktest::Query(folder_.OrderDb(), "select 订单号 from shou where id=?",
                                                {std::to_string(event->orderId)})[0][0]);
    End(first);
    ExpectLeftAlone(heldByFirst, sender.asked, heldElsewhere, ids.size());
}

// The same when the second run cannot tell the first's life lock at all: another user's program
// cannot read it, a user deleted it by hand, or a user or a sync or restore tool put something
// else in its place (a folder, a link to a free file, a copy of it renamed over it). Nothing then
// proves the first ended, and its process id, in another pid namespace, proves nothing either:
// its claims hold.
TEST_F(ProgramsApart, ARunThatCannotTellAnotherRunsLifeLockAsksNoNumberForOrdersThatRunHolds) {
    if (const std::string why = qlktest::NoOwnPidNamespace(); !why.empty()) GTEST_SKIP() << why;
    const std::vector<long long> ids = AddOrders(30);
    const bool anotherUser = qlktest::NoOwnPidNamespaceAsAnotherUser().empty();
    for (const qlktest::LockLost how : {qlktest::LockLost::Unreadable, qlktest::LockLost::Deleted,
                                        qlktest::LockLost::Folder, qlktest::LockLost::Link, qlktest::LockLost::Copy}) {
        SCOPED_TRACE(qlktest::Named(how));
        // Only another user is refused what the file's mode refuses.
        const bool asAnotherUser = how == qlktest::LockLost::Unreadable || how == qlktest::LockLost::Deleted;
        if (asAnotherUser && !anotherUser) continue;
        qlktest::Execute(folder_.OrderDb(),
                         "update shou set 快递单号=null; delete from waybill_claim; delete from waybill_journal");
        pid_t first = 0;
        const std::set<std::string> heldByFirst = StartFirst(first);
        ASSERT_NE(first, 0);
        const struct Ending {
            pid_t pid;
            ~Ending() { End(pid); }
        } ending{first};
        ASSERT_FALSE(heldByFirst.empty()) << "the first run never asked";
        const std::vector<std::filesystem::path> locks = qlktest::HeldLifeLocks(folder_.Path());
        ASSERT_EQ(locks.size(), 1u) << "the first run's life lock";
        qlktest::Lose(locks[0], how);

        const std::filesystem::path report = folder_.File("second");
        const pid_t second = qlktest::StartChildTest(
            "NumberClaimChild.NumbersWhatItCanAndSaysWhatItFound",
            {std::string(kClaimFolderVariable) + "=" + folder_.Path().string(),
             std::string(kReportVariable) + "=" + report.string()},
            -1, -1, asAnotherUser ? qlktest::OwnPidNamespaceAsAnotherUser() : std::vector<std::string>{});
        ASSERT_NE(second, 0);
        EXPECT_TRUE(qlktest::Ends(second, std::chrono::seconds(60))) << "the second run never ended";
        std::map<std::string, int> asked;
        std::set<std::string> heldElsewhere;
        std::ifstream said(report);
        for (std::string word, order; said >> word >> order;) {
            if (word == "asked") ++asked[order];
            if (word == "held")
                heldElsewhere.insert(
                    qlktest::Query(folder_.OrderDb(), "select 订单号 from shou where id=?", {order})[0][0]);
        }
        EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select count(*) from waybill_claim")[0][0],
                  std::to_string(heldByFirst.size()))
            << "the first run's claims stay";
        ExpectLeftAlone(heldByFirst, asked, heldElsewhere, ids.size());
    }
}

// A number for an order that another program numbered while the request was out goes into the
// journal, not over the other number.
TEST_F(NumberBatchTest, ANumberForAnOrderNumberedMeanwhileIsKept) {
    const std::vector<long long> ids = AddOrders(2);
    Program a(folder_, "machine-a:11:x");
    CountingSender sender;
    sender.during = [this](const std::string& order) {
        if (order == "O2") qlktest::Execute(folder_.OrderDb(), "update shou set 快递单号='SF100' where 订单号='O2'");
    };
    NumberBatch run(a.Place(), a.journal, sender, SandboxSettings(), ids);
    while (run.Next()) {
    }
    EXPECT_EQ(NumbersByOrder(), (std::map<std::string, std::string>{{"O1", "YT700000001"}, {"O2", "SF100"}}));
    ASSERT_EQ(run.Kept().size(), 1u);
    EXPECT_EQ(run.Kept()[0].issued.number, "YT700000002");
    EXPECT_EQ(run.Kept()[0].reason, KeptReason::Numbered);
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select 订单号, number, state from waybill_journal"),
              (qlktest::Rows{{"O2", "YT700000002", "numbered"}}));
}

// Numbers the seller agreed to replace: an order is asked for only while it holds the number it
// held when the seller agreed, the new number takes the old one's place on every row of the order
// that held it in the same write, and the old one is kept aside as replaced, no number the run
// failed to store.
TEST_F(NumberBatchTest, AReplacingRunReplacesOnlyTheNumbersStillHeldOnEveryRowThatHeldThem) {
    const std::vector<long long> ids = AddOrders(3);
    qlktest::Execute(folder_.OrderDb(), "update shou set 快递单号='ZT'||substr(订单号,2)");
    // A line of O1 that holds its number, and O2 given another one meanwhile.
    qlktest::Execute(folder_.OrderDb(), "insert into shou (tid,订单号,gid,快递单号) values ('O1','L1',3,'ZT1')");
    qlktest::Execute(folder_.OrderDb(), "update shou set 快递单号='SF9' where 订单号='O2'");
    BatchSettings settings = SandboxSettings();
    settings.replacing = {{ids[0], "ZT1"}, {ids[1], "ZT2"}, {ids[2], "ZT3"}};
    Program a(folder_, "machine-a:11:x");
    CountingSender sender;
    NumberBatch run(a.Place(), a.journal, sender, settings, ids);
    std::vector<OrderOutcome> outcomes;
    while (const std::optional<BatchEvent> event = run.Next()) outcomes.push_back(event->outcome);
    EXPECT_EQ(outcomes,
              (std::vector<OrderOutcome>{OrderOutcome::Fetched, OrderOutcome::Numbered, OrderOutcome::Fetched}));
    EXPECT_EQ(sender.asked, (std::map<std::string, int>{{"O1", 1}, {"O3", 1}}));
    EXPECT_EQ(NumbersByOrder(),
              (std::map<std::string, std::string>{
                  {"L1", "YT700000001"}, {"O1", "YT700000001"}, {"O2", "SF9"}, {"O3", "YT700000002"}}));
    EXPECT_TRUE(run.Kept().empty());
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select 订单号, number, state from waybill_journal order by id"),
              (qlktest::Rows{{"O1", "ZT1", "replaced"}, {"O3", "ZT3", "replaced"}}));
}

// A run killed as it asks for the order `killedAt`, in a process of its own: the numbers it got
// before are in its journal file only, none in an order yet.
class KilledRun : public NumberBatchTest {
protected:
    void RunKilledAt(const std::vector<long long>& ids, BatchSettings settings, const std::string& killedAt) {
        settings.holdNumbers = std::chrono::hours(1);
        const pid_t child = ::fork();
        if (child == 0) {
            Program p(folder_, qlktest::StationOfThisMachine(::getpid(), "killed"));
            CountingSender sender;
            sender.during = [&](const std::string& order) {
                if (order == killedAt) ::raise(SIGKILL);
            };
            NumberBatch run(p.Place(), p.journal, sender, settings, ids);
            while (run.Next()) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run was not killed";
    }
    // The next program's start.
    RecoveryReport Start() {
        Program p(folder_, qlktest::StationOfThisMachine(::getpid(), "next"));
        return RecoverIssuedNumbers(p.store, &p.journal, folder_.Path());
    }
};

// Another program restores a backup after the kill: the same ids now name other orders, and the
// numbers were asked for the old ones. The start puts none into a restored order; it keeps each
// aside and names how many of which courier, for the seller to give them back.
TEST_F(KilledRun, NumbersOfTheDataBeforeARestoreGoIntoNoRestoredOrder) {
    const std::vector<long long> ids = AddOrders(4);
    RunKilledAt(ids, SandboxSettings(), "O3");
    // The backup was made before the run: no order held a number, nothing was claimed.
    qlktest::RestoreUnder(folder_.OrderDb(), std::string(qlktest::kRestoredOrders) +
                                                 ", 姓名='恢复'||id, 快递单号=''; delete from waybill_claim;"
                                                 " delete from waybill_journal");
    const RecoveryReport report = Start();
    EXPECT_EQ(report.writtenBack, 0);
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select count(*) from shou where 快递单号<>''"),
              (qlktest::Rows{{"0"}}));
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select 订单号, number, state from waybill_journal order by id"),
              (qlktest::Rows{{"O1", "YT700000001", "retired"}, {"O2", "YT700000002", "retired"}}));
    EXPECT_EQ(RetiredNumbersText(report.kept),
              "有2个已获取的单号（圆通快递2个）是为订单数据恢复或更换之前的订单获取的，没有写入任何订单，"
              "已保存在取号记录中。如不再使用，请到快递公司取消这些单号。");
}

// The run was replacing held numbers of merged orders: the start writes each new number on every
// row of its order that held the old one, in the one write, and keeps the old one as replaced.
TEST_F(KilledRun, ANewNumberTheStartWritesReplacesTheOldOnEveryRowOfItsOrder) {
    const std::vector<long long> ids = AddOrders(3);
    qlktest::Execute(folder_.OrderDb(), "update shou set 快递单号='ZT'||substr(订单号,2)");
    qlktest::Execute(folder_.OrderDb(),
                     "insert into shou (tid,订单号,gid,orderno,快递单号) values ('O1','L1',3,2,'ZT1'),"
                     "('O2','L2',3,2,'ZT2')");
    BatchSettings settings = SandboxSettings();
    settings.replacing = {{ids[0], "ZT1"}, {ids[1], "ZT2"}, {ids[2], "ZT3"}};
    RunKilledAt(ids, settings, "O3");
    const RecoveryReport report = Start();
    EXPECT_EQ(report.writtenBack, 2);
    EXPECT_TRUE(report.kept.empty()) << "a replaced number is no number the start failed to store";
    EXPECT_EQ(NumbersByOrder(), (std::map<std::string, std::string>{{"L1", "YT700000001"},
                                                                    {"L2", "YT700000002"},
                                                                    {"O1", "YT700000001"},
                                                                    {"O2", "YT700000002"},
                                                                    {"O3", "ZT3"}}));
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select 订单号, number, state from waybill_journal order by id"),
              (qlktest::Rows{{"O1", "ZT1", "replaced"}, {"O2", "ZT2", "replaced"}}));
}

// The disk fills while a request is out: the number that comes back has its room in the journal
// file already, no later order is asked for, the run says the disk is full, and once there is room
// again every number issued goes into its order.
TEST_F(NumberBatchTest, ADiskThatFillsWhileARequestIsOutLosesNoNumber) {
    const std::vector<long long> ids = AddOrders(6);
    Program a(folder_, "machine-a:11:x");
    const std::filesystem::path journal = folder_.File("waybill-machine-a-11-x.jnl");
    CountingSender sender;
    std::optional<qlktest::FileSizeLimit> full;
    // Room for a part of one more line.
    sender.during = [&](const std::string& order) {
        if (order == "O3") full.emplace(std::filesystem::file_size(journal) + 10);
    };
    NumberBatch run(a.Place(), a.journal, sender, SandboxSettings(), ids);
    try {
        while (run.Next()) {
        }
        ADD_FAILURE() << "the run went on with a full disk";
    } catch (const std::exception& e) {
        EXPECT_TRUE(qlk::os::IsDiskFull(e)) << e.what();
    }
    try {
        run.Finish();
    } catch (const std::exception& e) {
        EXPECT_TRUE(qlk::os::IsDiskFull(e)) << e.what();
    }
    full.reset();
    EXPECT_EQ(sender.asked.count("O4"), 0u) << "a request went out with no room for its number";
    RecoverIssuedNumbers(a.store, &a.journal, folder_.Path());
    EXPECT_EQ(
        NumbersByOrder(),
        (std::map<std::string, std::string>{
            {"O1", "YT700000001"}, {"O2", "YT700000002"}, {"O3", "YT700000003"}, {"O4", ""}, {"O5", ""}, {"O6", ""}}));
}

// ---- against the stand-in server

class StandInRun : public NumberBatchTest {
protected:
    ProviderLink Link() const {
        ProviderLink link;
        link.providerMode = 1;
        link.proxyUrl = server_.Origin() + "/qlkdata/qk/waybgeta.jsp";
        link.sess = "sandbox-taobao-session";
        return link;
    }

    // The server forgets what it handed out and has numbers for every run.
    void FreshAccount() { http_.Get(server_.Origin() + "/devserver/waybill?forget=1&quantity=100000"); }

    // Every number the server handed out is on its order or in the journal, none on two orders,
    // and each of the `orders` took exactly one.
    void ExpectNothingLost(int orders) {
        std::map<std::string, std::string> placed;  // number -> where
        for (const auto& [order, number] : NumbersByOrder()) {
            EXPECT_TRUE(IsWaybillNumber(number)) << order << " holds \"" << number << "\"";
            EXPECT_TRUE(placed.emplace(number, order).second) << number << " is on two orders";
        }
        for (const auto& row : qlktest::Query(folder_.OrderDb(), "select number, state from waybill_journal"))
            placed.emplace(row[0], "journal " + row[1]);
        std::istringstream issued(http_.Get(server_.Origin() + "/devserver/waybill/issued"));
        int count = 0;
        for (std::string line; std::getline(issued, line); ++count) {
            const std::string number = line.substr(0, line.find('\t'));
            EXPECT_TRUE(placed.count(number)) << number << " was handed out and lost";
        }
        EXPECT_EQ(count, orders) << "every order took one number, none a second";
    }

    devservertest::Devserver server_{{"--deploy", (qlktest::DataDir() / "deploy.ini").string()}};
    TIdHTTP http_;
};

// Another program that wants to write to the order file gets it whenever a request is about to go
// out: the run's writes go beside its exchanges and never wait for one. The outcomes come in the
// list's order, orders settled without an exchange among them.
TEST_F(StandInRun, ARunNumbersEveryOrderInOrderAndNeverHoldsTheFileForAnExchange) {
    const std::vector<long long> ids = AddOrders(40);
    FreshAccount();
    qlktest::Execute(folder_.OrderDb(), "update shou set 快递单号='SF'||订单号 where 订单号 in ('O7','O31')");
    Program p(folder_, qlk::os::HostName() + ":" + std::to_string(::getpid()) + ":probe");
    struct Probing : NumberSender {
        Probing(ProviderLink link, const std::filesystem::path& file) : real(std::move(link)) {
            sqlite3_open(file.c_str(), &other);
            sqlite3_busy_timeout(other, 0);
        }
        ~Probing() override { sqlite3_close(other); }
        Exchanged Send(const std::string& request) override {
            // A write under way ends without this request; one held across requests never does.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            bool free = false;
            while (!held && !free) {
                free = sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
                if (free)
                    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
                else if (std::chrono::steady_clock::now() > giveUp)
                    held = true;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return real.Send(request);
        }
        ProviderSender real;
        sqlite3* other = nullptr;
        bool held = false;
    } sender(Link(), folder_.OrderDb());
    BatchSettings settings = SandboxSettings();
    settings.claimAhead = 6;
    settings.holdNumbers = std::chrono::milliseconds(1);
    NumberBatch run(p.Place(), p.journal, sender, settings, ids);
    std::vector<long long> seen;
    std::map<OrderOutcome, int> outcomes;
    while (const std::optional<BatchEvent> event = run.Next()) {
        seen.push_back(event->orderId);
        ++outcomes[event->outcome];
    }
    EXPECT_FALSE(sender.held) << "the order file stayed locked while a request went out";
    EXPECT_EQ(seen, ids);
    EXPECT_EQ(outcomes[OrderOutcome::Fetched], 38);
    EXPECT_EQ(outcomes[OrderOutcome::Numbered], 2);
    ExpectNothingLost(38);
    EXPECT_TRUE(qlktest::Query(folder_.OrderDb(), "select * from waybill_claim").empty()) << "no claim is left";
}

// ---- a kill at any moment

// A run of 100 orders against the stand-in server, killed at its step `killAt`: the child kills
// itself as a statement starts or as a request goes out or comes back. Right after the kill every
// number the server handed out is in its order or in a journal that recovery reads, but for the
// one whose reply the run was reading. Then the next program recovers and numbers the rest, and
// every number the server handed out is on its order or in the journal, none on two orders, and
// every order has exactly one. The same holds when the disk fills up part way.
class KillSweep : public StandInRun {
protected:
    void SetUp() override {
        ids_ = AddOrders(100);
        std::filesystem::copy_file(folder_.OrderDb(), folder_.File("pristine.dba"));
        void* shared = ::mmap(nullptr, sizeof(Reading), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        reading_ = new (shared) Reading;
    }
    void TearDown() override { ::munmap(reading_, sizeof(Reading)); }

    // Runs the batch in a child process that kills itself at step `killAt` (none for 0), with the
    // disk full from step `fullAt` on (never for 0); false when the run ended before the kill,
    // and then the file "steps" says how many steps it took.
    bool RunKilledAt(int killAt, int fullAt = 0) {
        reading_->order = 0;
        const pid_t child = ::fork();
        if (child == 0) {
            // The run's writes go beside its requests, so steps come from two threads.
            static std::atomic<int> steps = 0;
            static int limit = 0, filling = 0;
            static std::filesystem::path journal;
            static std::optional<qlktest::FileSizeLimit> full;
            static std::thread::id journalWriter;
            limit = killAt;
            filling = fullAt;
            journalWriter = std::this_thread::get_id();
            auto step = [] {
                const int now = ++steps;
                if (now == limit) ::raise(SIGKILL);
                // Room for a part of one more line of the journal, and for nothing of the order file's.
                // A disk takes back no room already written, so the limit falls only where no journal
                // write is under way: on the thread that writes the journal.
                if (std::this_thread::get_id() == journalWriter && filling > 0 && now >= filling && !full)
                    full.emplace(std::filesystem::file_size(journal) + 30);
            };
            const std::string station = qlktest::StationOfThisMachine(::getpid(), "child");
            Program p(folder_, station);
            journal = JournalFileOf(station);
            auto traced = [&step](TADOConnection& db) {
                sqlite3_trace_v2(
                    db.Handle(), SQLITE_TRACE_STMT,
                    [](unsigned, void* count, void*, void*) {
                        (*static_cast<decltype(step)*>(count))();
                        return 0;
                    },
                    &step);
            };
            // A request going out and its reply coming back are steps too.
            struct Steps : NumberSender {
                Steps(ProviderLink link, std::function<void()> step, Reading& reading)
                    : real(std::move(link)), step(std::move(step)), reading(reading) {}
                Exchanged Send(const std::string& request) override {
                    // From here until the run has the number, a kill may cost the order its number.
                    const std::size_t at = request.find("\"trade_order_list\":[\"O");
                    if (at != std::string::npos) reading.order = std::atoi(request.c_str() + at + 22);
                    step();
                    Exchanged exchanged = real.Send(request);
                    step();
                    return exchanged;
                }
                ProviderSender real;
                std::function<void()> step;
                Reading& reading;
            } sender(Link(), step, *reading_);
            NumberBatch run(p.Place(traced), p.journal, sender, SandboxSettings(), ids_);
            int ended = 0;
            try {
                while (run.Next()) reading_->order = 0;
            } catch (const std::exception& e) {
                reading_->order = 0;
                if (!full || !qlk::os::IsDiskFull(e)) {
                    std::fprintf(stderr, "the run failed: %s\n", e.what());
                    ::_exit(1);
                }
                // As the window ends a run the disk stopped: what it holds goes into the orders, if it can.
                try {
                    run.Finish();
                } catch (const std::exception& again) {
                    if (!qlk::os::IsDiskFull(again)) {
                        std::fprintf(stderr, "the run's end failed: %s\n", again.what());
                        ::_exit(1);
                    }
                }
                ended = 2;
            }
            full.reset();
            std::ofstream(folder_.File("steps")) << steps.load();
            ::_exit(ended);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the run failed instead of being cut off";
        if (fullAt > 0 && WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 2) << "the disk never filled";
        }
        return WIFSIGNALED(status);
    }

    std::filesystem::path JournalFileOf(const std::string& station) const {
        std::string name;
        for (char c : station) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
        return folder_.File("waybill-" + name + ".jnl");
    }

    // What the killed run left, recovered before any order is asked again: every number handed
    // out is on its order or in the journal table, but for the one of the order whose reply the
    // run was reading when it was killed.
    void ExpectRecoverable() {
        const std::string reading = reading_->order ? "O" + std::to_string(reading_->order.load()) : "";
        {
            Program p(folder_, qlk::os::HostName() + ":" + std::to_string(::getpid()) + ":recover");
            RecoverIssuedNumbers(p.store, &p.journal, folder_.Path());
        }
        std::set<std::string> placed;
        for (const auto& [order, number] : NumbersByOrder()) placed.insert(number);
        for (const auto& row : qlktest::Query(folder_.OrderDb(), "select number from waybill_journal"))
            placed.insert(row[0]);
        std::istringstream issued(http_.Get(server_.Origin() + "/devserver/waybill/issued"));
        for (std::string line; std::getline(issued, line);) {
            const std::string number = line.substr(0, line.find('\t'));
            const std::string order = line.substr(line.find('\t') + 1);
            EXPECT_TRUE(placed.count(number) || order == reading) << number << " of " << order << " was lost";
        }
    }

    // The next program: what the killed run left is written back, and the rest numbered.
    void Complete() {
        const std::string station = qlk::os::HostName() + ":" + std::to_string(::getpid()) + ":next";
        Program p(folder_, station);
        RecoverIssuedNumbers(p.store, &p.journal, folder_.Path());
        ProviderSender sender(Link());
        NumberBatch run(p.Place(), p.journal, sender, SandboxSettings(), ids_);
        while (const std::optional<BatchEvent> event = run.Next())
            ASSERT_TRUE(event->outcome == OrderOutcome::Fetched || event->outcome == OrderOutcome::Numbered)
                << static_cast<int>(event->outcome) << " " << event->text;
    }

    // The steps of a whole run.
    int Steps(int fullAt = 0) {
        Reset();
        EXPECT_FALSE(RunKilledAt(0, fullAt));
        int steps = 0;
        std::ifstream(folder_.File("steps")) >> steps;
        return steps;
    }

    // The order file as it was, and no journal file of an earlier run.
    void Reset() {
        std::filesystem::copy_file(folder_.File("pristine.dba"), folder_.OrderDb(),
                                   std::filesystem::copy_options::overwrite_existing);
        // A stopped run's rollback journal belongs to the file just replaced: left, it would be
        // played back into the fresh copy.
        std::filesystem::remove(folder_.OrderDb().string() + "-journal");
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
            if (entry.path().extension() == ".jnl") std::filesystem::remove(entry.path());
        FreshAccount();
    }

    void Sweep(const std::vector<int>& killPoints, int fullAt = 0) {
        for (int killAt : killPoints) {
            Reset();
            const bool killed = RunKilledAt(killAt, fullAt);
            SCOPED_TRACE(killAt);
            ExpectRecoverable();
            Complete();
            ExpectNothingLost(100);
            if (!killed || HasFailure()) return;
        }
    }

    // Twelve moments spread over a run of `steps`.
    static std::vector<int> Sample(int steps) {
        std::vector<int> sample = {1, 2, steps};
        for (int i = 1; i < 10; ++i) sample.push_back(steps * i / 10 + i);
        std::sort(sample.begin(), sample.end());
        return sample;
    }
    static std::vector<int> Every(int steps) {
        std::vector<int> every(steps);
        std::iota(every.begin(), every.end(), 1);
        return every;
    }

    // The order whose reply the child is reading, until the run has written its number.
    struct Reading {
        std::atomic<int> order = 0;  // n of On
    };
    Reading* reading_ = nullptr;
    std::vector<long long> ids_;
};

TEST_F(KillSweep, AKillAtSampledMomentsLosesNoNumber) {
    const int steps = Steps();
    ASSERT_GT(steps, 200) << "every order's claim, request and write is a step";
    Sweep(Sample(steps));
}

// The disk fills half way through the run: every moment of the stopped run loses no number either.
TEST_F(KillSweep, AKillAtSampledMomentsOfARunOnAFillingDiskLosesNoNumber) {
    const int fullAt = Steps() / 2;
    const int steps = Steps(fullAt);
    ASSERT_GT(steps, fullAt);
    Sweep(Sample(steps), fullAt);
}

// Every moment of both runs (run it with --gtest_also_run_disabled_tests
// --gtest_filter=KillSweep.DISABLED_EveryMoment).
TEST_F(KillSweep, DISABLED_EveryMoment) {
    Sweep(Every(Steps()));
    const int fullAt = Steps() / 2;
    Sweep(Every(Steps(fullAt)), fullAt);
}

}  // namespace numberbatchtest
