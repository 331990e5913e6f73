// Start-up housekeeping: the start-up exchange, the server clock, the daily serial, the version
// check, moving printed and shipped orders into the archive, and the first order list.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>

#include "MakerStartup.h"
#include "app/Program.h"
#include "support/EventLoop.h"
#include "support/HeldReplies.h"
#include "support/LogCapture.h"
#include "support/RestoredData.h"
#include "support/SqliteProbe.h"
#include "core/StartupCleanup.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "core/Unit22.h"
#include "core/Unit3.h"
#include "platform/net/Deploy.h"
#include "platform/os/IniFiles.h"

namespace {

namespace fs = std::filesystem;
using makertest::ClockReply;
using makertest::kMachineSeconds;
using makertest::kServerSeconds;
using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::Rows;

const char* const kNoNetwork = "请检查网络是否已连接？软件需要联网才能运行，请连接后重新打开！";
const char* const kArchiveFailed = "已打印订单本次未能转入历史订单库，订单都还在，下次启动时会再转。";

class Housekeeping : public ::testing::Test {
protected:
    // Opens the settings file anew at each call, so a value read after a start comes from a new
    // object and not from the one the test wrote through beforehand.
    TIniFile Settings() { return TIniFile(folder_.File("daviz.dba").string()); }
    // One order line; an archived copy keeps the id of its working row. Empty times stay null.
    // A waiting line at archive stage `outb`, which only a print starts: printed unless 0.
    static void AddLine(const fs::path& file, int id, const std::string& orderNo, int outb, const std::string& printime,
                        const std::string& sendtime = "", const std::string& status = "等待发货") {
        // Turns an empty string into SQL null and puts quotes round the rest. Quotes inside a
        // value are not doubled, so test values must hold no apostrophe.
        auto text = [](const std::string& value) { return value.empty() ? std::string("null") : "'" + value + "'"; };
        qlktest::Execute(file,
                         "insert into shou (id, tid, 订单号, statu, outb, 快单打印, printime, sendtime) values (" +
                             std::to_string(id) + ", '" + orderNo + "', '" + orderNo + "', " + text(status) + ", " +
                             std::to_string(outb) + ", " + (outb != 0 ? "1" : "0") + ", " + text(printime) + ", " +
                             text(sendtime) + ")");
    }
    // Reads the columns that the archiving changes. A null sendtime is shown as an empty string,
    // and outb is the second sort key, so that two rows with one order number would come out in a
    // fixed order.
    static Rows Lines(const fs::path& file) {
        return Query(file, "select 订单号, outb, 已发货, ifnull(sendtime, '') from shou order by 订单号, outb");
    }
    // The reply has to be scripted before the start, because the exchange takes place during it.
    // Rows and settings a test needs are likewise written before this call.
    void StartWith(const std::string& reply) {
        run_.Script("startup.jsp", reply);
        run_.Start();
    }
    // Looks through the recorded calls for the release code. The cast is to a reference, so an
    // engine of another type throws and fails the test instead of passing for one that was not
    // released.
    bool ReleasedThePrintEngine() {
        for (const auto& call : dynamic_cast<RecordingPrintEngine&>(*Form1->PrintEngine).Calls())
            if (call.code == tkRelease) return true;
        return false;
    }

    // A start with `rows` archived orders past the keep-days, whose purge waits for the window's
    // thread, which the test holds.
    void BeginWithThePurgeWaiting(int rows) {
        // The recursive query counts from 1 to `rows` and makes orders P1, P2 and so on in one
        // statement. They are at archive stage 2 with a print time in June 2023, months before the
        // scripted server time, so one keep-day is enough to make them due.
        qlktest::Execute(
            folder_.OrderDb(),
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(rows) +
                ") INSERT INTO shou (tid, 订单号, statu, outb, printime) SELECT 'P'||i, 'P'||i, '交易成功',"
                " 2, '2023-06-01 10:00:00' FROM n");
        Settings().WriteInteger("secm", "days", 1);
        run_.Script("startup.jsp", ClockReply("770"));
        // Begin comes back while the purge is still outstanding, unlike Start, after which the
        // tests read the purged file at once.
        run_.Begin();
    }

    ProgramFolder folder_;
    makertest::MakerStartup run_{folder_};
};

TEST_F(Housekeeping, StartSyncsTheClockArchivesPrintedOrdersAndOpensTheFirstList) {
    // The seeds take one path each: a printed line without a copy, a line not printed yet, a
    // shipped line whose copy lacks the sending time, and a reprinted line whose copy has an older
    // print time.
    AddLine(folder_.OrderDb(), 1, "printed", 1, "2023-12-11 10:00:00");
    AddLine(folder_.OrderDb(), 2, "new", 0, "");
    AddLine(folder_.OrderDb(), 3, "shipped", 3, "2023-12-10 20:00:00", "2023-12-11 09:30:00");
    AddLine(folder_.BackupDb(), 3, "shipped", 1, "2023-12-10 20:00:00");
    AddLine(folder_.OrderDb(), 4, "reprinted", 1, "2023-12-11 11:00:00");
    AddLine(folder_.BackupDb(), 4, "reprinted", 1, "2023-12-01 11:00:00");
    StartWith(ClockReply("770"));

    EXPECT_TRUE(run_.Dialogs().Messages().empty());
    EXPECT_EQ(Form1->Link.ServerClockTick, makertest::kStartTicks);
    // The server's second 1702281600 is 08:00 UTC on 2023-12-11, which is 16:00 in the server's
    // zone, UTC+8.
    EXPECT_EQ(DateTimeToText(Form1->ServerNow()), "2023-12-11 16:00:00");
    // 90,000 ticks are milliseconds, so the clock must move on by 1 minute 30 seconds. A
    // difference of tick counts that went wrong at the wrap would give a time far off.
    run_.Ticks().Advance(90'000);
    EXPECT_EQ(DateTimeToText(Form1->ServerNow()), "2023-12-11 16:01:30") << "the clock runs on past the 32-bit wrap";
    EXPECT_EQ(Form3->OwnVersion, "770");
    EXPECT_EQ(Form3->LatestVersion, "770");
    EXPECT_EQ(Form3->UpdateMode, 0);
    // The list covers seven calendar days with today included: six days back from the 11th is the
    // 5th. The second pair of date pickers must start with the same range.
    EXPECT_EQ(FormatDateTime("yyyy-MM-dd", Form1->DateTimePicker1->Date()), "2023-12-05");
    EXPECT_EQ(FormatDateTime("yyyy-MM-dd", Form1->DateTimePicker2->Date()), "2023-12-11");
    EXPECT_EQ(Form1->DateTimePicker3->Date(), Form1->DateTimePicker1->Date());
    EXPECT_EQ(Form1->DateTimePicker4->Date(), Form1->DateTimePicker2->Date());

    const auto exchange = run_.Server().RequestsTo("/qlkdata/startup.jsp");
    ASSERT_EQ(exchange.size(), 1u);
    EXPECT_EQ(exchange[0].body, "ver=770");
    EXPECT_TRUE(run_.Server().RequestsTo("/qlkdata/noticea.jsp").empty()) << "770 is the latest";

    // Stages 1 and 3 both end at 2 in the working file, while the line at stage 0 is left alone.
    EXPECT_EQ(Lines(folder_.OrderDb()), (Rows{{"new", "0", "0", ""},
                                              {"printed", "2", "0", ""},
                                              {"reprinted", "2", "0", ""},
                                              {"shipped", "2", "0", "2023-12-11 09:30:00"}}));
    // The copies stand at stage 1 although their working rows are now at 2. For the shipped line
    // the existing copy gets the shipped mark and the sending time, and no second copy appears.
    EXPECT_EQ(
        Lines(folder_.BackupDb()),
        (Rows{{"printed", "1", "0", ""}, {"reprinted", "1", "0", ""}, {"shipped", "1", "1", "2023-12-11 09:30:00"}}));
    EXPECT_EQ(Query(folder_.BackupDb(), "select printime from shou where 订单号='reprinted'"),
              (Rows{{"2023-12-11 11:00:00"}}))
        << "a re-printed line's copy is replaced, not doubled";

    EXPECT_TRUE(Form1->ADOQuery1->Active());
    EXPECT_TRUE(Form1->MemTableEh1->Active());
}

TEST_F(Housekeeping, TheFirstListShowsTheWeeksWaitingOrdersOfTheOwnShopNewestFirst) {
    // Each row that must be missing differs from a listed one in one respect where it can: date,
    // status, shop, print mark or refund. The edges are tight: 16:59:59 on the 5th is too early
    // and midnight of the 12th too late, while 23:59 on the 11th still counts. A refund in
    // progress hides the single order and the split one with refound 2, but not the split one with
    // refound 1.
    qlktest::Execute(
        folder_.OrderDb(),
        "insert into shou (tid, orderno, ordercount, statu, pay_time, 店铺, 快单打印, 退款, refound) values "
        "('inside', 1, 1, '等待发货', '2023-12-08 10:00:00', null, 0, null, 0),"
        "('newest', 1, 1, '等待发货', '2023-12-11 23:59:00', null, 0, '', 0),"
        "('split', 1, 2, '等待发货', '2023-12-09 10:00:00', null, 0, '退款中', 1),"
        "('split', 2, 2, '等待发货', '2023-12-09 10:00:00', null, 0, null, 1),"
        "('before', 1, 1, '等待发货', '2023-12-05 16:59:59', null, 0, null, 0),"
        "('after', 1, 1, '等待发货', '2023-12-12 00:00:00', null, 0, null, 0),"
        "('shipped', 1, 1, '卖家已发货', '2023-12-08 10:00:00', null, 0, null, 0),"
        "('othershop', 1, 1, '等待发货', '2023-12-08 10:00:00', '小店', 0, null, 0),"
        "('quick', 1, 1, '等待发货', '2023-12-08 10:00:00', null, 1, null, 0),"
        "('refunding', 1, 1, '等待发货', '2023-12-08 10:00:00', null, 0, '退款中', 0),"
        "('splitrefunded', 1, 2, '等待发货', '2023-12-08 10:00:00', null, 0, '退款中', 2)");
    StartWith(ClockReply("770"));
    std::vector<std::string> shown;
    for (Form1->ADOQuery1->First(); !Form1->ADOQuery1->Eof(); Form1->ADOQuery1->Next())
        shown.push_back(Form1->ADOQuery1->FieldByName("tid")->AsString() + "/" +
                        Form1->ADOQuery1->FieldByName("orderno")->AsString());
    // Newest payment first; the two parts of the split order were paid in the same second and
    // follow by their orderno.
    EXPECT_EQ(shown, (std::vector<std::string>{"newest/1", "split/1", "split/2", "inside/1"}));
}

// `synced` tells whether the time in the reply is usable. `latest` is checked separately, because
// the version must be taken over even when the time is refused.
struct ReplyCase {
    const char* name;
    std::string reply;
    bool synced;
    std::string latest;
};

// The machine keeps its clock in another zone than the server's (UTC+9, not UTC+8).
class StartupReplies : public Housekeeping, public ::testing::WithParamInterface<ReplyCase> {
protected:
    // The old zone is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. In POSIX notation the sign is reversed, so JST-9 lies nine hours east of UTC, and
    // tzset makes the C library take it up.
    StartupReplies() {
        if (const char* zone = std::getenv("TZ")) previousZone_ = zone;
        ::setenv("TZ", "JST-9", 1);
        ::tzset();
    }
    // Puts the zone back for the tests that follow in this process. The empty optional means that
    // TZ was not set at all, which is different from an empty value, so it is removed in that
    // case.
    ~StartupReplies() override {
        if (previousZone_)
            ::setenv("TZ", previousZone_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    std::optional<std::string> previousZone_;
};

TEST_P(StartupReplies, GiveTheClockAndTheLatestVersion) {
    StartWith(GetParam().reply);
    // Synchronised: the server's time in its zone; otherwise the machine's own date and time.
    const std::int64_t wall = GetParam().synced ? kServerSeconds + 8 * 3600 : kMachineSeconds + 9 * 3600;
    // Server and machine readings differ by zone as well as by clock, so a start that mixed them,
    // such as server seconds with the machine's nine hours, would miss this value.
    EXPECT_EQ(Form1->ServerSeconds(), wall);
    EXPECT_EQ(Form1->Link.ServerClockTick, GetParam().synced ? makertest::kStartTicks : 0u);
    EXPECT_EQ(Form3->LatestVersion, GetParam().latest);
    // Subtracting 6 from the date-time takes off six days. The list's first day must follow
    // whichever clock the start ended up with.
    EXPECT_EQ(FormatDateTime("yyyy-MM-dd", Form1->DateTimePicker1->Date()),
              FormatDateTime("yyyy-MM-dd", UnixToDateTime(wall) - 6));
    EXPECT_TRUE(run_.Server().RequestsTo("/qlkdata/noticea.jsp").empty());
}

// A full reply is milliseconds, a t, the version and a comma. The refused times each break another
// bound: 9223372036854775807 is the largest signed 64-bit number, so three more digits overflow
// it; 253402300800000 is the first millisecond of the year 10000; a minus sign puts the time
// before 1970; and 17o2281600123 has a letter among its digits.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StartupReplies,
    ::testing::Values(ReplyCase{"HtmlPrefix", "<html><body>t</body></html>\r\nabcd1702281600123t771,x", true, "771"},
                      ReplyCase{"NoComma", "1702281600123t771", true, "771"}, ReplyCase{"NoT", "771,x", false, "771"},
                      ReplyCase{"TimeNoNumber", "17o2281600123t771,x", false, "771"},
                      ReplyCase{"TimePastTheClock", "9223372036854775807000t771,x", false, "771"},
                      ReplyCase{"TimePastTheYear9999", "253402300800000t771,x", false, "771"},
                      ReplyCase{"TimeBefore1970", "-1702281600123t771,x", false, "771"},
                      ReplyCase{"BlanksAround", "\r\n 1702281600123t770,x \r\n", true, "770"}),
    [](const auto& info) { return std::string(info.param.name); });

class TimeOrder : public Housekeeping, public ::testing::WithParamInterface<int> {};

// The marker and the rows are checked together, so that the arrow cannot disagree with the order.
// With tmod 1 the marker points up and the early order comes first; with 0 it points down and the
// late one leads.
TEST_P(TimeOrder, TheTimeColumnShowsTheListsSortDirection) {
    Settings().WriteInteger("pacid", "tmod", GetParam());
    qlktest::Execute(folder_.OrderDb(),
                     "insert into shou (tid, ordercount, statu, pay_time, paytime) values "
                     "('early', 1, '等待发货', '2023-12-10 08:00:00', '2023-12-10 08:00:00'),"
                     "('late', 1, '等待发货', '2023-12-10 20:00:00', '2023-12-10 20:00:00')");
    StartWith(ClockReply("770"));
    TColumnEh* time = (*Form1->DBGridEh1->Columns())[3];
    EXPECT_EQ(time->Title()->Caption(), "时间");
    EXPECT_EQ(time->Title()->SortMarker(), GetParam() ? smUpEh : smDownEh);
    Form1->ADOQuery1->First();
    EXPECT_EQ(Form1->ADOQuery1->FieldByName("tid")->AsString(), GetParam() ? "early" : "late");
}

INSTANTIATE_TEST_SUITE_P(Ascending, TimeOrder, ::testing::Values(0, 1));

// `checked` says whether the start must send the update request for this latest version, with the
// program's own version being 770.
struct VersionCase {
    const char* name;
    std::string latest;
    bool checked;
};

class Versions : public Housekeeping, public ::testing::WithParamInterface<VersionCase> {};

// Without the last digit 770 and 771 are both 77, so no request is sent; 780 gives 78, which is
// newer, and 769 gives 76, which is older. 7x0 is not a number and counts as no update.
TEST_P(Versions, StartUpAsksForAnUpdateOnlyForANewerVersionBeyondTheLastDigit) {
    run_.Script("noticea.jsp", "0");
    StartWith(ClockReply(GetParam().latest));
    const auto checks = run_.Server().RequestsTo("/qlkdata/noticea.jsp");
    // This has to be an ASSERT, because the block below reads the first request and would index an
    // empty list if none had come.
    ASSERT_EQ(checks.size(), GetParam().checked ? 1u : 0u);
    if (GetParam().checked) {
        EXPECT_EQ(checks[0].body, "user=admin");
        EXPECT_EQ(Form3->UpdateReply, "1");
    }
    EXPECT_EQ(Form22->UpdatePending, 0) << "a reply \"0\" lets the login open";
    EXPECT_EQ(Form3->UpdateMode, 0);
    EXPECT_FALSE(Form3->Timer2->Enabled());
}

INSTANTIATE_TEST_SUITE_P(Table, Versions,
                         ::testing::Values(VersionCase{"LastDigitOnly", "771", false},
                                           VersionCase{"Newer", "780", true}, VersionCase{"Older", "769", false},
                                           VersionCase{"NoNumber", "7x0", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Housekeeping, FailedUpdateCheckEndsTheProgram) {
    run_.Script("noticea.jsp", qlktest::FakeReply{.status = 500, .body = ""});
    run_.Dialogs().AnswerMessage(IDOK);
    // The latest version 780 is what makes the start ask for an update at all; with 770 the
    // failing reply above would not be requested.
    run_.Script("startup.jsp", ClockReply("780"));
    run_.Start(false);
    EXPECT_EQ(run_.Dialogs().MessageTexts(), std::vector<std::string>{"网络连接错误，请连接后重新打开！"});
    EXPECT_TRUE(run_.App().Terminated());
    EXPECT_TRUE(ReleasedThePrintEngine());
    EXPECT_FALSE(Form1->ADOQuery1->Active()) << "the routine ended before the housekeeping";
}

// `savedDay` is the day of the month left by an earlier run, and `serial` the number expected
// after the start, with 17 saved before it.
struct SerialCase {
    const char* name;
    std::string savedDay;
    int serial;
};

class DailySerial : public Housekeeping, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(DailySerial, ContinuesOnTheSameDayOfMonthAndRestartsOnAnother) {
    // The server's date is the 11th. A saved "11" keeps the serial at 17; "10" or an empty value
    // sets it to 0. Only the day of the month is stored, so the month plays no part in the
    // comparison.
    Settings().WriteString("secna", "pday", GetParam().savedDay);
    Settings().WriteInteger("secna", "pnumb", 17);
    StartWith(ClockReply("770"));
    EXPECT_EQ(Form1->PrintSerial, GetParam().serial);
    // The day is written back in all three cases, so that the next start compares with today.
    EXPECT_EQ(Settings().ReadString("secna", "pday", ""), "11");
}

INSTANTIATE_TEST_SUITE_P(Table, DailySerial,
                         ::testing::Values(SerialCase{"SameDay", "11", 17}, SerialCase{"NewDay", "10", 0},
                                           SerialCase{"NoDayYet", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// With one keep-day and the clock at 16:00 on the 11th the limit is 16:00 on the 10th. A print at
// 17:00 that day is 23 hours old and stays; one at 15:00 is 25 hours old and goes. A row without a
// print time has no age and stays.
TEST_F(Housekeeping, KeepDaysPurgeArchivedRowsOlderThanTheirHours) {
    for (const fs::path& file : {folder_.OrderDb(), folder_.BackupDb()}) {
        AddLine(file, 4, "h23", 2, "2023-12-10 17:00:00");
        AddLine(file, 5, "h25", 2, "2023-12-10 15:00:00");
        AddLine(file, 6, "noprintime", 2, "");
    }
    // Older than the limit, but at stage 0: age alone must not remove an order that has not been
    // archived.
    AddLine(folder_.OrderDb(), 7, "unarchived", 0, "2023-12-01 10:00:00");
    // Archived long ago: one whose number went back, its label void, waits for a new one and stays;
    // one a download wrote as shipped elsewhere, never printed here, goes.
    AddLine(folder_.OrderDb(), 8, "unprinted", 2, "2023-12-01 10:00:00");
    // AddLine marks a line at stage 2 as printed, so the mark is taken back afterwards. Together
    // with the waiting status this is what keeps row 8; row 9 also loses the mark but has a
    // shipped status, and is purged.
    qlktest::Execute(folder_.OrderDb(), "update shou set 快单打印=0 where id=8");
    AddLine(folder_.OrderDb(), 9, "born archived", 2, "2023-12-01 10:00:00", "", "已发货");
    qlktest::Execute(folder_.OrderDb(), "update shou set 快单打印=0 where id=9");
    Settings().WriteInteger("secm", "days", 1);
    StartWith(ClockReply("770"));
    EXPECT_EQ(Query(folder_.OrderDb(), "select 订单号 from shou order by 订单号"),
              (Rows{{"h23"}, {"noprintime"}, {"unarchived"}, {"unprinted"}}));
    // The same three rows were put into both files, and the archive still has all of them: the
    // purge works on the order file alone.
    EXPECT_EQ(Query(folder_.BackupDb(), "select count(*) from shou"), (Rows{{"3"}}));
}

// The keep-days purge and the compaction of the working file wait for the windows: a start makes
// them and the first list with the purgeable rows still in the file, then purges them and gives the
// file's free pages back beside the running event loop, saying how far it is in the progress window.
TEST_F(Housekeeping, ThePurgeAndTheCompactionRunAfterTheWindowsAreUp) {
    // The hex text of 600 bytes is 1,200 characters, so 12,000 rows hold over 14 million
    // characters of address. Deleting them leaves many free pages, which gives the compaction real
    // work and its progress lines time to appear.
    qlktest::Execute(
        folder_.OrderDb(),
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<12000)"
        " INSERT INTO shou (tid, 订单号, statu, outb, printime, 地址) SELECT 'P'||i, 'P'||i, '交易成功', 2,"
        " '2023-06-01 10:00:00', hex(zeroblob(600)) FROM n");
    // Printed six hours before the server's time, so it is within the one day kept. Its id lies
    // beyond the 12,000 rows numbered before it.
    AddLine(folder_.OrderDb(), 20000, "kept", 2, "2023-12-11 10:00:00");
    Settings().WriteInteger("secm", "days", 1);
    run_.Script("startup.jsp", ClockReply("770"));
    run_.Begin();
    EXPECT_TRUE(Form1->ADOQuery1->Active()) << "the first list stands";
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou"), (Rows{{"12001"}})) << "nothing purged yet";
    // Each progress line is waited for by the clean-up: looking after every event sees them all.
    std::set<std::string> said;
    // The limit turns a clean-up that hangs into failed checks below instead of a test that does
    // not end.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (qlk::core::StartupCleanupRunning() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        // The caption is cut at its first blank, so changing progress figures behind it do not
        // fill the set with variants. A caption without a blank is kept whole, since find then
        // returns npos.
        if (Form14->Visible()) said.insert(Form14->Label1->Caption().substr(0, Form14->Label1->Caption().find(' ')));
    }
    EXPECT_EQ(Query(folder_.OrderDb(), "select 订单号 from shou"), (Rows{{"kept"}}));
    // SQLite keeps the pages of deleted rows on a free list inside the file. A count of 0 shows
    // that they were given back, which deleting rows does not do by itself.
    EXPECT_EQ(Query(folder_.OrderDb(), "pragma freelist_count"), (Rows{{"0"}}));
    EXPECT_TRUE(said.contains("正在清理过期的已打印订单")) << testing::PrintToString(said);
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& text) {
        return text.rfind("正在整理订单数据文件", 0) == 0;
    })) << testing::PrintToString(said);
    EXPECT_FALSE(Form14->Visible());
}

// The orders the purge takes out are written by no job meanwhile: a merge asked for waits for the
// purge and then runs, the seller's batch remark is refused naming it; an import may go beside it.
TEST_F(Housekeeping, JobsThatMayWriteThePurgedOrdersWaitForThePurge) {
    BeginWithThePurgeWaiting(3000);
    ASSERT_TRUE(qlk::core::StartupPurgeRunning());
    // The pointer is remembered because a merge that starts replaces it. The test can so see
    // whether one began without looking into the thread.
    TThread* const before = Form1->MergeThread;
    Form1->N27->Click();
    EXPECT_EQ(Form1->MergeThread, before) << "no merge beside the purge";
    // One answer for one message: the remark is refused with a box, whereas the merge waits
    // without one.
    run_.Dialogs().AnswerMessage();
    Form1->N40->Click();
    Form1->Edit25->SetText("加急");
    Form1->Button6->Click();
    EXPECT_EQ(run_.Dialogs().MessageTexts(),
              (std::vector<std::string>{"正在整理数据，请等这次整理完成后再修改订单！"}));
    // No running job stands in the way of an import, although the purge is still going; the rule
    // is kept per kind of job.
    EXPECT_FALSE(Form1->RunSession().Writers.Blocker(qlk::core::OrderJob::Import));

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Form1->MergeThread == before && std::chrono::steady_clock::now() < until) QCoreApplication::processEvents();
    ASSERT_NE(Form1->MergeThread, before) << "the merge asked for ran after the purge";
    EXPECT_FALSE(qlk::core::StartupPurgeRunning());
    // The merge must have ended before the file is counted, as it works on the same orders. With
    // all 3,000 rows past their day, none is left.
    Form1->MergeThread->WaitFor();
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou"), (Rows{{"0"}}));
}

// Another program's restore switches the data while the purge goes, and the seller presses meanwhile:
// asked to wait, the seller sees the list read again and is told of the switch once the purge has
// ended, without another press. The restored backup is of a layout the purge cannot read: the purge
// ends on its first statement, with no commit of its own whose refusal would tell the window.
TEST_F(Housekeeping, ASwitchMeetingThePurgeIsToldOnceThePurgeEndsWithoutAnotherPress) {
    BeginWithThePurgeWaiting(300);
    ASSERT_TRUE(qlk::core::StartupPurgeRunning());
    // Both indexes go first because SQLite refuses to drop a column that an index still uses.
    qlktest::RestoreUnder(folder_.OrderDb(),
                          "drop index if exists index_shou_archived_printime;"
                          "drop index if exists index_shou_printime; alter table shou drop column printime");
    // Two answers are queued: one for the refusal at the press, one for the notice that comes
    // after the purge has ended, with no press to cause it.
    run_.Dialogs().AnswerMessage().AnswerMessage();
    Form1->N40->Click();
    Form1->Edit25->SetText("加急");
    Form1->Button6->Click();
    EXPECT_EQ(run_.Dialogs().MessageTexts(),
              (std::vector<std::string>{"订单数据已被另一个程序恢复为备份中的数据，请等正在进行的工作停止后重试！"}));
    // Events have to be run here, since the second message is shown from the event loop. The wait
    // is limited, so a notice that stays away fails the test.
    EXPECT_TRUE(qlktest::RunEventsUntil([&] { return run_.Dialogs().Messages().size() == 2; }, 10000));
    EXPECT_FALSE(qlk::core::StartupPurgeRunning());
    EXPECT_EQ(run_.Dialogs().MessageTexts().back(),
              "订单数据已被另一个程序恢复为备份中的数据，正在进行的工作已停止，没有写入任何订单。"
              "订单列表已重新读取，请核对后重试！");
    // All 300 rows are still there, which shows that the purge deleted nothing from the restored
    // data.
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou"), (Rows{{"300"}}));
}

TEST_F(Housekeeping, ArchivedRowsTakeTheArchivesOwnIds) {
    // A fresh working file numbers its rows from 1 again beside an archive that holds 1 to 3.
    for (int id = 1; id <= 3; ++id)
        AddLine(folder_.BackupDb(), id, "old" + std::to_string(id), 2, "2023-11-01 10:00:00");
    // Ids 1 and 2 are taken in the archive by other orders. A copy that brought its id along would
    // collide with old1 and old2 or replace them, so new1 and new2 must come out as 4 and 5.
    AddLine(folder_.OrderDb(), 1, "new1", 1, "2023-12-11 10:00:00");
    AddLine(folder_.OrderDb(), 2, "new2", 1, "2023-12-11 10:00:00");
    StartWith(ClockReply("770"));
    EXPECT_EQ(Query(folder_.BackupDb(), "select id, 订单号 from shou order by id"),
              (Rows{{"1", "old1"}, {"2", "old2"}, {"3", "old3"}, {"4", "new1"}, {"5", "new2"}}));
    EXPECT_EQ(Query(folder_.OrderDb(), "select 订单号, outb from shou order by id"),
              (Rows{{"new1", "2"}, {"new2", "2"}}));
}

// What a failed housekeeping transaction leaves: both files as they were, a message, start-up
// going on, and the reason in the log.
class FailedArchiving : public Housekeeping {
protected:
    // The rows give the housekeeping several things to do: a line to copy, an old archived one,
    // and a shipped one whose copy needs updating. The snapshots are taken last, so that they
    // include all of them.
    FailedArchiving() {
        AddLine(folder_.OrderDb(), 1, "printed", 1, "2023-12-11 10:00:00");
        AddLine(folder_.OrderDb(), 8, "old", 2, "2023-12-01 10:00:00");
        AddLine(folder_.OrderDb(), 3, "shipped", 3, "2023-12-10 20:00:00", "2023-12-11 09:30:00");
        AddLine(folder_.BackupDb(), 3, "shipped", 1, "2023-12-10 20:00:00");
        orders_ = Lines(folder_.OrderDb());
        archive_ = Lines(folder_.BackupDb());
    }
    // Compares both files with the snapshots, so a test that changes the rows after the
    // constructor has to take them anew. Dropping a column that Lines does not read leaves them
    // valid.
    void StartAndExpectTheMessage() {
        run_.Dialogs().AnswerMessage(IDOK);
        StartWith(ClockReply("770"));
        EXPECT_EQ(run_.Dialogs().MessageTexts(), std::vector<std::string>{kArchiveFailed});
        EXPECT_EQ(Lines(folder_.OrderDb()), orders_);
        EXPECT_EQ(Lines(folder_.BackupDb()), archive_);
        EXPECT_TRUE(Form1->ADOQuery1->Active()) << "start-up goes on";
        EXPECT_TRUE(run_.Shell().Starts().empty()) << "no hand-over";
    }
    qlktest::LogCapture log_{folder_.Path()};
    Rows orders_, archive_;
};

TEST_F(FailedArchiving, AnArchiveOfAnOlderLayoutWithoutTheUpdater) {
    // With no updater in the folder the program cannot hand over and has to go on with a message.
    // The log must name the column, so that the cause can be found.
    qlktest::Execute(folder_.BackupDb(), "alter table shou drop column 单位名称");
    StartAndExpectTheMessage();
    EXPECT_TRUE(log_.Contains("单位名称"));
}

TEST_F(FailedArchiving, AnArchiveOfAnOlderLayoutIsRefusedAlsoWithNothingPrinted) {
    qlktest::Execute(folder_.OrderDb(), "delete from shou where outb=1");
    qlktest::Execute(folder_.BackupDb(), "alter table shou drop column 单位名称");
    // The printed line was deleted after the constructor had read the file, and the old snapshot
    // would still contain it.
    orders_ = Lines(folder_.OrderDb());
    StartAndExpectTheMessage();
}

// The updater is present, so a hand-over would be possible; it must not happen, because a lock
// passes and an upgrade would not cure it.
TEST_F(FailedArchiving, ABusyArchiveDoesNotHandOver) {
    run_.PlaceUpdater();
    // A short wait keeps the test quick. The setting is the default for connections made later, so
    // the previous value is kept and put back at the end.
    const int previous = TADOConnection::SetDefaultBusyTimeout(100);
    sqlite3* other = nullptr;
    sqlite3_open_v2(folder_.BackupDb().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr);
    // Another machine of the LAN is writing to the archive.
    ASSERT_EQ(sqlite3_exec(other, "begin immediate", nullptr, nullptr, nullptr), SQLITE_OK);
    // "begin immediate" takes the write lock at once but still lets others read, so the archive
    // can be compared while the lock is held.
    StartAndExpectTheMessage();
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    TADOConnection::SetDefaultBusyTimeout(previous);
    EXPECT_TRUE(log_.Contains("archive housekeeping skipped")) << log_.Text();
    EXPECT_TRUE(log_.Contains("locked")) << log_.Text();
}

TEST_F(Housekeeping, CopyMatchesColumnsByNameWhenTheFilesOrderThemDifferently) {
    // An upgrade appends a column it had to add, so the two files can disagree on the order.
    qlktest::Execute(folder_.OrderDb(), "alter table shou drop column 目的地; alter table shou add column 目的地 TEXT");
    // The dropped column has come back at the end of the table, so the two files list their
    // columns in different orders. A copy by position would put 杭州 and 华东 into the wrong columns.
    qlktest::Execute(folder_.OrderDb(),
                     "insert into shou (id, tid, 订单号, outb, printime, 目的地, 集包地) values "
                     "(1, 'T1', 'T1', 1, '2023-12-11 10:00:00', '杭州', '华东')");
    StartWith(ClockReply("770"));
    EXPECT_EQ(Query(folder_.BackupDb(), "select 目的地, 集包地 from shou where tid='T1'"), (Rows{{"杭州", "华东"}}));
}

// The same missing column as in the failed-archiving tests, but with the updater in the folder:
// now the start ends with a hand-over and opens no list.
TEST_F(Housekeeping, FailedCopyWithTheUpdaterPresentHandsOver) {
    qlktest::Execute(folder_.BackupDb(), "alter table shou drop column 单位名称");
    AddLine(folder_.OrderDb(), 1, "printed", 1, "2023-12-11 10:00:00");
    run_.PlaceUpdater();
    run_.Script("startup.jsp", ClockReply("770"));
    run_.Start(false);
    EXPECT_TRUE(qlktest::HandedOver(run_.Shell(), folder_));
    EXPECT_EQ(Form1->UpdaterStarted, 1);
    EXPECT_TRUE(ReleasedThePrintEngine());
    EXPECT_FALSE(Form1->ADOQuery1->Active());
    // Still at stage 1: the line was not marked as archived when its copy failed, so a later start
    // can move it.
    EXPECT_EQ(Lines(folder_.OrderDb()), (Rows{{"printed", "1", "0", ""}}));
}

TEST_F(Housekeeping, InLanModeTheFileOnTheShareIsArchived) {
    ProgramFolder lanRoot{ProgramFolder::Empty{}};
    ProgramFolder source;
    const fs::path share = lanRoot.Path() / "srv1" / "Quillark打印";
    fs::create_directories(share);
    fs::copy_file(source.OrderDb(), share / "order.dba");
    fs::copy_file(source.BackupDb(), share / "backup.dba");
    DeploySettings deploy = Deploy();
    deploy.SetValue("lan", "root", lanRoot.Path().string());
    SetDeploy(deploy);
    Settings().WriteString("rname", "id", "srv1");
    // One printed line in each order file, with different numbers. The results show which file the
    // start worked on, and that the local line stays at stage 1.
    AddLine(share / "order.dba", 9, "on-share", 1, "2023-12-11 10:00:00");
    AddLine(folder_.OrderDb(), 10, "local", 1, "2023-12-11 10:00:00");

    StartWith(ClockReply("770"));
    EXPECT_EQ(Lines(share / "backup.dba"), (Rows{{"on-share", "1", "0", ""}}));
    EXPECT_EQ(Lines(share / "order.dba"), (Rows{{"on-share", "2", "0", ""}}));
    EXPECT_EQ(Lines(folder_.OrderDb()), (Rows{{"local", "1", "0", ""}})) << "the local file is not the one in use";
}

TEST_F(Housekeeping, TheSplashKeepsGoingWhileTheServerIsSlowToAnswer) {
    // The server answers once the splash has ticked (at a shorter tick than its own), or after
    // five seconds when it never does.
    run_.Script("startup.jsp",
                qlktest::FakeReply{.body = ClockReply("770"), .delay = std::chrono::milliseconds(5000), .held = true});
    // The splash is made before CreateForms so that its timer can be set to 25 here. The width is
    // read before the start and serves as the sign of a tick.
    Form22 = new TForm22(Application);
    Form22->Timer1->SetInterval(25);
    Form22->Timer1->SetEnabled(true);
    const int before = Form22->Image2->Width();
    // Lets the held reply go as soon as the picture has grown. If the wait for the server blocked
    // the timer, the width would not change, and the reply would come only after its delay.
    qlktest::ReleaseWhen answer(run_.Server(), [&] { return Form22->Image2->Width() > before; });
    run_.Dialogs().AnswerModal(qlktest::LogIn);
    qlk::app::CreateForms();
    EXPECT_GT(Form22->Image2->Width(), before) << "its timer ticked during the wait";
    EXPECT_TRUE(run_.Dialogs().Messages().empty());
    EXPECT_EQ(Form1->Link.ServerClockTick, makertest::kStartTicks);
}

// A numeric address that is no host ("user@evil.example" would send the start-up exchange to
// another machine) is not used: the second try goes to the host again.
TEST_F(Housekeeping, ANumericAddressThatIsNoHostIsNotTried) {
    // The changed address is set before the start, because the second try is made from the
    // settings in use at that time.
    DeploySettings deploy = Deploy();
    deploy.SetValue("service", "address", "user@evil.example");
    SetDeploy(deploy);
    run_.Script("startup.jsp", qlktest::FakeReply{.status = 503, .body = ""});
    run_.Dialogs().AnswerMessage(IDOK);
    run_.Start(false);
    const auto exchanges = run_.Server().RequestsTo("/qlkdata/startup.jsp");
    // ASSERT guards the index below. Two requests are expected even here: the unusable address
    // changes where the second try goes, not whether it is made.
    ASSERT_EQ(exchanges.size(), 2u);
    EXPECT_EQ(exchanges[1].Header("Host"), Deploy().ServiceHost());
    EXPECT_EQ(run_.Dialogs().MessageTexts(), std::vector<std::string>{kNoNetwork});
}

TEST_F(Housekeeping, UnreachableServerEndsTheProgramAfterTheNumericAddress) {
    run_.Script("startup.jsp", qlktest::FakeReply{.status = 503, .body = ""});
    run_.Dialogs().AnswerMessage(IDOK);
    run_.Start(false);
    const auto exchanges = run_.Server().RequestsTo("/qlkdata/startup.jsp");
    ASSERT_EQ(exchanges.size(), 2u);
    // The second try carries the numeric address as its Host, where the test above, with an
    // address that is refused, finds the host name again.
    EXPECT_EQ(exchanges[1].Header("Host"), Deploy().ServiceAddress());
    EXPECT_EQ(run_.Dialogs().MessageTexts(), std::vector<std::string>{kNoNetwork});
    EXPECT_TRUE(run_.App().Terminated());
    // The main window exists at this point but must not be seen: it has no width and no border
    // when the program ends.
    EXPECT_EQ(Form1->Width(), 0);
    EXPECT_EQ(Form1->BorderStyle(), bsNone);
    EXPECT_TRUE(ReleasedThePrintEngine());
}

}  // namespace
