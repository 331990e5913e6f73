// An import cut off by a kill: the program runs it in a child process that is killed part-way,
// the next start takes out exactly the rows that run had stored and says so, and importing the
// file again gives each order once. And a start of the program beside an import that runs. The
// child is this test program run again, with the folder, the file and the road in its environment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "Install.h"
#include "contents/MergeThread.h"
#include "contents/domain/Merge.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "exchange/ImportSteps.h"
#include "exchange/ImportThread.h"
#include "exchange/Unit18.h"
#include "exchange/Unit21.h"
#include "exchange/domain/Backup.h"
#include "exchange/domain/ImportJournal.h"
#include "exchange/domain/OrderRowWriter.h"
#include "platform/data/ADO.h"
#include "platform/os/LifeLock.h"
#include "platform/os/Process.h"
#include "platform/os/System.h"
#include "platform/sheet/SheetReader.h"
#include "platform/text/Gbk.h"
#include "SpreadOrders.h"
#include "support/ChildTest.h"
#include "support/FileFaults.h"
#include "support/LifeLocks.h"
#include "support/RestoredData.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "waybill/domain/NumberStore.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::StartedProgram;

const char* const kFolderVariable = "QLK_TEST_IMPORT_FOLDER";
const char* const kFileVariable = "QLK_TEST_IMPORT_FILE";
const char* const kRoadVariable = "QLK_TEST_IMPORT_ROAD";
// A file the child makes once its first slice is stored; it goes on once the file is gone.
const char* const kPauseVariable = "QLK_TEST_IMPORT_PAUSE";
// The bytes the child's lines may take while they wait for the rest of their order.
const char* const kWaitingVariable = "QLK_TEST_IMPORT_WAITING";
const char* const kChildTest = "CutOffImportChild.DISABLED_ImportsTheFileItIsGiven";
// Where the second program of a test writes what its start said.
const char* const kSaidVariable = "QLK_TEST_START_SAID";
// A day of the started program's server clock.
const char* const kToday = "2023-12-11 10:00:00";
// How the start's message ends when it kept orders of the run, on a road that asks when its file
// comes again.
const std::string kSkipWhenImportingAgain = "重新导入时可选择跳过这些已保留的订单，以免重复。";

// 普通订单 with a fixed header takes the worker road; 京东订单 takes every file down the
// spreadsheet road, a slice of rows per timer tick.
enum class Road { Fixed, Spreadsheet };

// An order file of `lines` orders, each recipient named once: 顾客1, 顾客2, ...; or of those from
// `first` on.
std::string OrderFile(Road road, int lines, int first = 1) {
    std::string text = road == Road::Fixed ? "收件人,电话,地址,品名,规格,数量,备注\r\n"
                                           : "订单号,收件人,联系电话,收货地址,商品名称,数量\r\n";
    for (int i = first; i <= lines; ++i) {
        const std::string n = std::to_string(i);
        if (road == Road::Fixed)
            text += "顾客" + n + ",138" + n + ",浙江省杭州市西湖区文三路" + n + "号,T恤,红,1,\r\n";
        else
            text += "JD" + n + ",顾客" + n + ",138" + n + ",浙江省杭州市西湖区文三路" + n + "号,T恤,1\r\n";
    }
    return qlk::gbk::FromUtf8(text);
}

// What the start says of a cut-off run that kept the order numbered `kept`, having taken
// out `orders` others.
std::string UndoneWithOneKept(int orders, const std::string& kept) {
    return "上次导入“orders.csv”未完成，已撤销其导入的" + std::to_string(orders) +
           "个订单，请重新导入。其中1个订单导入后已被合并或处理，已保留：“" + kept + "”。" + kSkipWhenImportingAgain;
}

// Presses 导入 as the user does, and on the spreadsheet road 确定 once the file is read: whether
// the run began; on the fixed-format road whether its worker began, which asks about other runs of
// the file once it has read the file.
bool BeginImport(Road road, const std::string& path) {
    Form18->Show();
    (road == Road::Fixed ? Form18->RadioButton2 : Form18->RadioButton4)->SetChecked(true);
    Form18->Edit2->SetText(path);
    Form18->SpeedButton6->Click();
    if (road == Road::Fixed) return Form18->ImportRunning();
    if (Form18->SheetReadThread) Form18->SheetReadThread->WaitFor();
    Form21->SpeedButton3->Click();
    return Form21->Timer2->Enabled();
}

// Presses 导入 as the user does and follows the road to its end; the spreadsheet road's slices
// follow each other as its timer brings them. `afterFirstSlice`, given for that road, runs once
// its first slice is stored, before the next.
void ImportThroughTheDialog(Road road, const std::string& path, const std::function<void()>& afterFirstSlice = {}) {
    if (!BeginImport(road, path)) return;
    if (road == Road::Fixed) {
        if (Form18->ImportThread) Form18->ImportThread->WaitFor();
    } else {
        Form21->Timer2Timer(Form21->Timer2);
        if (afterFirstSlice) {
            Form21->Timer1Timer(Form21->Timer1);
            afterFirstSlice();
        }
        while (Form21->Timer1->Enabled()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
}

// How the child's run went.
struct ChildRun {
    bool killed = false;
    int rowsLeft = 0;  // the file's orders in the order file after it
};

class CutOffImport : public ::testing::Test {
protected:
    std::string Write(Road road, int lines, int first = 1) {
        const std::string path = work_.File("orders.csv").string();
        std::ofstream(path, std::ios::binary) << OrderFile(road, lines, first);
        return path;
    }

    // Rows of the file's orders, by the recipient's name (a merge leaves it, while 姓名 becomes
    // "已合并" in a merged order's further rows).
    int FileOrders() const {
        return std::stoi(
            Query(folder_.OrderDb(), "select count(*) from shou where name like '顾客%' and 订单号<>'OLD'")[0][0]);
    }
    int DistinctFileOrders() const {
        return std::stoi(
            Query(folder_.OrderDb(),
                  "select count(distinct name) from shou where name like '顾客%' and 订单号<>'OLD'")[0][0]);
    }

    // An order of the file's first recipient (顾客1) stored before the import, with the columns
    // the file leaves out empty, not missing; its title sorts after the file's, so the imported
    // order heads the two once they are merged.
    void InsertOlderOrderOfTheFirstRecipient() {
        qlktest::Execute(
            folder_.OrderDb(),
            "insert into shou (tid,订单号,gid,orderno,ordercount,statu,姓名,name,手机,固话,buyer_nick,"
            "详细地址,品名,数量,总数量,付款总额,代收金额,cod,type,pay_time,内件信息) values ('OLD','OLD',0,1,1,"
            "'等待发货','顾客1','顾客1','1381','','','文三路1号','袜子',1,1,20,8,1,'cod','" +
                std::string(kToday) + "','袜子 *1')");
    }
    // A merge run of another program, over every waiting order of the import's days: the older
    // order and the import's first one become one order.
    void MergeSameRecipients() {
        qlk::contents::MergeSettings settings;
        settings.orderFile = folder_.OrderDb();
        settings.ordersChanged = 1;
        settings.autoMerge = settings.waitingList = true;
        settings.timeFilter = SqlFragment(std::string("pay_time>=? and pay_time<=?"),
                                          {Variant("2023-12-01 00:00:00"), Variant("2023-12-31 23:59:59")});
        qlk::contents::MergeOutcome outcome;
        qlk::contents::MergeRun(settings, nullptr).MergePass(outcome);
        EXPECT_EQ(outcome.mergedGroups, 1);
    }
    // The older order is whole: its order (of `rows` rows with the imported order it was merged
    // with) holds its amounts and its cash on delivery, and no merged row is left without the row
    // that heads it.
    void ExpectOlderOrderWhole(int rows = 2) {
        EXPECT_EQ(Query(folder_.OrderDb(),
                        "select count(*), sum(付款总额), sum(代收金额) from shou where "
                        "tid=(select tid from shou where 订单号='OLD')"),
                  (qlktest::Rows{{std::to_string(rows), "20.0", "8.0"}}));
        EXPECT_EQ(Query(folder_.OrderDb(),
                        "select count(*) from shou s where gid=3 and not exists (select 1 from "
                        "shou h where h.tid=s.tid and h.orderno=1)")[0][0],
                  "0");
    }
    // The 订单号 the import gave its row that a merge joined to the older order.
    std::string MergedImportNumber() const {
        const qlktest::Rows rows =
            Query(folder_.OrderDb(),
                  "select 订单号 from shou where tid=(select tid from shou where 订单号='OLD') and "
                  "订单号<>'OLD'");
        return rows.size() == 1 ? rows[0][0] : "";
    }

    // Runs the import in a child program on this folder, in a pid namespace of its own when asked;
    // `killNow` is asked, with the file's orders stored so far, until it says to kill or the run
    // ends by itself.
    ChildRun RunChild(Road road, const std::string& path, const std::function<bool(int stored)>& killNow,
                      bool ownPidNamespace = false, const std::vector<std::string>& more = {}) {
        std::vector<std::string> environment = more;
        // Not the shard of this run: the child runs its one test whatever shard this one is.
        for (char** entry = environ; *entry; ++entry)
            if (std::string_view(*entry).substr(0, 6) != "GTEST_") environment.emplace_back(*entry);
        environment.push_back(std::string(kFolderVariable) + "=" + folder_.Path().string());
        environment.push_back(std::string(kFileVariable) + "=" + path);
        environment.push_back(std::string(kRoadVariable) + "=" + (road == Road::Fixed ? "fixed" : "sheet"));
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> words = ownPidNamespace ? qlktest::OwnPidNamespace() : std::vector<std::string>{};
        words.push_back(std::filesystem::canonical("/proc/self/exe").string());
        words.push_back(std::string("--gtest_filter=") + kChildTest);
        words.push_back("--gtest_also_run_disabled_tests");
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::execvpe(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ChildRun run;
        int status = 0;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (true) {
            if (::waitpid(child, &status, WNOHANG) == child) break;
            if (killNow(FileOrders()) || std::chrono::steady_clock::now() > giveUp) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        EXPECT_TRUE(run.killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "child status " << status;
        run.rowsLeft = FileOrders();
        return run;
    }

    // Runs the import of `path` on the spreadsheet road in a child program that waits after its
    // first slice while `whilePaused` runs, given the file's orders stored by then, and then goes on
    // to its end. Returns those orders, or -1 when the child never waited.
    int RunChildPausedOnce(const std::string& path, const std::function<void(int stored)>& whilePaused) {
        const std::filesystem::path paused = work_.File("paused");
        int stored = -1;
        const ChildRun run = RunChild(Road::Spreadsheet, path,
                                      [&](int) {
                                          if (stored >= 0 || !std::filesystem::exists(paused)) return false;
                                          // Counted now: the count this was called with may predate the first slice.
                                          stored = FileOrders();
                                          whilePaused(stored);
                                          std::filesystem::remove(paused);
                                          return false;
                                      },
                                      false, {std::string(kPauseVariable) + "=" + paused.string()});
        EXPECT_FALSE(run.killed);
        return stored;
    }

    // A killed run's rows are taken out by the next start, which says so; an order stored before
    // the run and one another program stored after the kill stay, and so does the run's order
    // that another program merged with an older order meanwhile, named, with the older order
    // whole. Importing the file again then gives each order once more.
    void KillPartWayAndImportAgain(Road road) {
        const int lines = 20000;
        const std::string path = Write(road, lines);
        qlktest::Execute(folder_.OrderDb(), "insert into shou(订单号,姓名) values('before','先前')");
        InsertOlderOrderOfTheFirstRecipient();
        const ChildRun run = RunChild(road, path, [&](int stored) {
            if (stored == 0) return false;
            MergeSameRecipients();
            return true;
        });
        ASSERT_TRUE(run.killed);
        ASSERT_GT(run.rowsLeft, 1);
        ASSERT_LT(run.rowsLeft, lines) << "the run ended before the kill";
        qlktest::Execute(folder_.OrderDb(), "insert into shou(订单号,姓名) values('after','其后')");
        const std::string merged = MergedImportNumber();

        StartedProgram program(folder_);
        program.Dialogs().AnswerMessage();
        program.Start();
        EXPECT_EQ(program.Dialogs().MessageTexts(),
                  std::vector<std::string>{UndoneWithOneKept(run.rowsLeft - 1, merged)});
        EXPECT_EQ(FileOrders(), 1);
        ExpectOlderOrderWhole();
        EXPECT_EQ(Query(folder_.OrderDb(), "select 订单号 from shou where name is null order by id"),
                  (qlktest::Rows{{"before"}, {"after"}}));

        // The file's numbers, or a fixed-format file's lines by their content, find the kept
        // order, which the user skips.
        program.Dialogs().AnswerMessage(IDYES);
        ImportThroughTheDialog(road, path);
        EXPECT_EQ(program.Dialogs().MessageTexts().back(),
                  road == Road::Spreadsheet ? "文件中有1个订单号已在订单列表中（“" + merged + "”），是否跳过这些订单？"
                                            : "文件中有1个订单已在订单列表中（第2行），是否跳过这些订单？");
        EXPECT_EQ(FileOrders(), lines) << "each order once";
        EXPECT_EQ(DistinctFileOrders(), lines);
        // A run that ended leaves no record: the start after it has nothing to say.
        EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from import_journal")[0][0], "0");
    }

    // Another program edits the first line of an order the running import holds in part: its
    // number, or "" while there is none.
    std::string EditAnOrderInPart() const {
        const qlktest::Rows inPart = Query(folder_.OrderDb(), "select 订单号 from import_part where whole=0 limit 1");
        if (inPart.empty()) return "";
        qlktest::Execute(folder_.OrderDb(), "update shou set 数量=5 where id=(select min(id) from shou where 订单号='" +
                                                inPart[0][0] + "')");
        return inPart[0][0];
    }

    // The order file as another program of this machine opens it.
    void Open(TADOConnection& orders) const {
        orders.SetConnectionString(folder_.OrderDb().string());
        orders.Open();
    }
    // The journal's records as a run leaves them when its program is killed: with its life lock
    // left, free, on the file its records name. Of a program of this machine unless another's
    // station is given.
    void CutOff(TADOConnection& orders, std::string station = {}) const {
        if (station.empty()) station = qlktest::StationOfThisMachine(1, "gone");
        const std::filesystem::path lock = qlk::waybill::Station::LifeFile(station, folder_.Path());
        std::ofstream(lock).put('\n');
        orders.Execute("update import_journal set station=?, life_lock=?",
                       {Variant(station), Variant(qlktest::IdentityAt(lock))});
        orders.Execute("update import_part set station=? where station is not null", {Variant(station)});
    }

    // Stores orders R1 to R3 through `writer` as an import run does, each with what `complete`
    // sets, in the run's first transaction: the run's record stays, as a kill leaves it. Each
    // stored order is recorded in part when `inPart` gives the digest of its line.
    static void StoreThreeOrdersOfARun(TADOConnection& orders, qlk::exchange::OrderRowWriter& writer,
                                       const std::function<void(qlk::exchange::ImportRow&)>& complete,
                                       const std::string& inPart = "", const std::string& identity = "") {
        qlk::exchange::ImportJournal journal(orders, "orders.csv", qlk::exchange::ImportAgain::AsksToSkipStored,
                                             identity);
        orders.BeginTrans();
        for (const char* number : {"R1", "R2", "R3"}) {
            qlk::exchange::ImportRow row;
            row.Set("订单号", number);
            row.Set("tid", number);
            row.Set("姓名", "顾客");
            complete(row);
            writer.Insert(row, &journal);
            if (!inPart.empty()) journal.StoredInPart(number, inPart);
        }
        journal.Commit(false);
    }

    // Cuts the run off, edits order `number` as another program would, and undoes the run: only
    // that order stays.
    void ExpectOnlyTheEditedOrderKept(TADOConnection& orders, const std::string& number) const {
        CutOff(orders);
        orders.Execute("update shou set 姓名='改' where 订单号=?", {Variant(number)});
        const std::vector<qlk::exchange::UndoneImport> undone = qlk::exchange::UndoCutOffImports(orders);
        ASSERT_EQ(undone.size(), 1u);
        EXPECT_EQ(undone[0].keptNumbers, std::vector<std::string>{number});
        EXPECT_EQ(Query(folder_.OrderDb(), "select 订单号 from shou"), (qlktest::Rows{{number}}));
    }

    ProgramFolder folder_;
    ProgramFolder work_{ProgramFolder::Empty{}};
};

TEST_F(CutOffImport, AKilledFixedFormatImportIsTakenOutAtTheNextStart) { KillPartWayAndImportAgain(Road::Fixed); }

TEST_F(CutOffImport, AKilledSpreadsheetImportIsTakenOutAtTheNextStart) { KillPartWayAndImportAgain(Road::Spreadsheet); }

// The disk fills up and an import's last commit fails. Where the run's end can still be recorded
// (the disk takes no new pages of the order file but its journal), the orders the message counts
// stay and the user goes on from the line it names; where it cannot (nothing can be written), the
// message says the run's orders will be taken out, and they are, at the next start or before the
// program's next import. Either way, once the file is imported as the message says, every order
// is there once.
TEST_F(CutOffImport, AFullDiskAtTheLastCommitSaysWhatTheNextStartKeeps) {
    const int lines = 12000;
    enum class Full { ForEveryWrite, ForNewPages };
    const struct {
        Road road;
        Full full;
        bool takenOut;
        bool restart;  // the program is closed and started again before the file comes again
    } cases[] = {
        {Road::Fixed, Full::ForEveryWrite, true, true},
        {Road::Spreadsheet, Full::ForEveryWrite, true, true},
        {Road::Spreadsheet, Full::ForEveryWrite, true, false},
        {Road::Spreadsheet, Full::ForNewPages, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.road == Road::Fixed ? "fixed, " : "spreadsheet, ") +
                     std::string(c.full == Full::ForEveryWrite ? "nothing written" : "no new pages") +
                     (c.restart ? ", started again" : ", imported again at once"));
        qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_journal; vacuum");
        const std::string path = Write(c.road, lines);
        const int headerLines = 1;
        std::string shown;
        std::optional<StartedProgram> program;
        program.emplace(folder_);
        program->Start();
        Form1->CheckBox47->SetChecked(false);
        // The window lists the shipped orders: the run's orders, as many as the machine stores before
        // the disk fills, would be sorted in a file of their own, which the full disk refuses.
        Form1->TabControl2->SetTabIndex(6);
        Form1->TabControl2Change(Form1->TabControl2);
        {
            std::optional<qlktest::FileSizeLimit> full;
            auto fill = [&] { full.emplace(c.full == Full::ForEveryWrite ? 4096 : fs::file_size(folder_.OrderDb())); };
            Form18->Show();
            (c.road == Road::Fixed ? Form18->RadioButton2 : Form18->RadioButton4)->SetChecked(true);
            Form18->Edit2->SetText(path);
            Form18->SpeedButton6->Click();
            if (c.road == Road::Fixed) {
                ASSERT_NE(Form18->ImportThread, nullptr);
                // The run's commit may hold the file for a moment.
                auto anyStored = [&] {
                    try {
                        return FileOrders() > 0;
                    } catch (const std::exception&) {
                        return false;
                    }
                };
                while (!Form18->ImportThread->Finished()) {
                    TThread::CheckSynchronize();
                    if (!full && anyStored()) fill();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                Form18->ImportThread->WaitFor();
                TThread::CheckSynchronize();
                full.reset();
                shown = Form14->Label1->Caption();
            } else {
                if (Form18->SheetReadThread) Form18->SheetReadThread->WaitFor();
                Form21->SpeedButton3->Click();
                Form21->Timer2Timer(Form21->Timer2);
                Form21->Timer1Timer(Form21->Timer1);
                ASSERT_TRUE(Form21->Timer1->Enabled()) << "one slice took every row; the test needs a longer file";
                program->Dialogs().AnswerMessage();
                fill();
                while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
                full.reset();
                shown = program->Dialogs().Messages().back().text;
            }
        }
        const int stored = FileOrders();
        ASSERT_GT(stored, 0);
        ASSERT_LT(stored, lines) << "the disk filled after the run";
        const int firstNotStored = stored + 1 + headerLines;
        EXPECT_EQ(shown, c.takenOut ? qlk::exchange::ImportDiskFullText(firstNotStored, stored,
                                                                        qlk::exchange::StoredRows::TakenOut)
                                    : qlk::exchange::ImportDiskFullText(firstNotStored, stored));
        const std::string undone =
            "上次导入“orders.csv”未完成，已撤销其导入的" + std::to_string(stored) + "个订单，请重新导入。";

        if (c.restart) {
            program.reset();
            TADOConnection orders;
            Open(orders);
            CutOff(orders);
            program.emplace(folder_);
            if (c.takenOut) program->Dialogs().AnswerMessage();
            program->Start();
            EXPECT_EQ(FileOrders(), c.takenOut ? 0 : stored) << "what the message said stays";
            if (c.takenOut) {
                EXPECT_EQ(program->Dialogs().MessageTexts(), std::vector<std::string>{undone});
            }
        } else {
            program->Dialogs().AnswerMessage();
        }
        ImportThroughTheDialog(c.road, c.takenOut ? path : Write(c.road, lines, stored + 1));
        if (!c.restart) {
            EXPECT_EQ(program->Dialogs().MessageTexts().back(), undone) << "before the import";
        }
        EXPECT_EQ(FileOrders(), lines);
        EXPECT_EQ(DistinctFileOrders(), lines);
    }
}

// Another start of the program on the same folder while an import runs (a second program, a LAN
// client) gets the order file between the import's transactions: it opens without a message,
// well within its wait for the file, while the import goes on.
TEST_F(CutOffImport, AProgramStartedDuringAnImportOpensWithoutWaitingForItsEnd) {
    const int previousBusy = TADOConnection::SetDefaultBusyTimeout(2000);
    for (const auto& [road, lines] : {std::pair{Road::Fixed, 100000}, std::pair{Road::Spreadsheet, 100000}}) {
        SCOPED_TRACE(road == Road::Fixed ? "fixed" : "spreadsheet");
        qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_journal");
        const std::string path = Write(road, lines);
        int storedAfterTheStart = 0;
        RunChild(road, path, [&](int stored) {
            if (stored == 0) return false;
            StartedProgram program(folder_);
            program.Start();
            EXPECT_TRUE(Form1->ADOQuery1->Active());
            storedAfterTheStart = FileOrders();
            return true;
        });
        EXPECT_LT(storedAfterTheStart, lines) << "the import ended before the start did";
    }
    TADOConnection::SetDefaultBusyTimeout(previousBusy);
}

// A program started on the same folder while another imports in a process table of its own (a
// sandbox, a container, another computer of the same name) leaves that import alone: the import's
// process id means nothing or another process there, but its life lock is held. Every row the
// import stored before the start stays, and the start says nothing.
TEST_F(CutOffImport, AStartBesideAnImportItsProcessesCannotSeeKeepsEveryRowOfTheImport) {
    if (const std::string why = qlktest::NoOwnPidNamespace(); !why.empty()) GTEST_SKIP() << why;
    const int lines = 100000;
    for (Road road : {Road::Fixed, Road::Spreadsheet}) {
        SCOPED_TRACE(road == Road::Fixed ? "fixed" : "spreadsheet");
        qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_journal");
        const std::string path = Write(road, lines);
        int storedBeforeTheStart = 0;
        int storedAfterTheStart = 0;
        RunChild(
            road, path,
            [&](int stored) {
                if (stored == 0) return false;
                storedBeforeTheStart = stored;
                StartedProgram program(folder_);
                program.Start();
                EXPECT_EQ(program.Dialogs().MessageTexts(), std::vector<std::string>{});
                storedAfterTheStart = FileOrders();
                return true;
            },
            true);
        EXPECT_LT(storedAfterTheStart, lines) << "the import ended before the start did";
        // The file's first orders, stored before the start, are there, each once.
        EXPECT_EQ(Query(folder_.OrderDb(),
                        "select count(distinct name) from shou where name like '顾客%' and "
                        "cast(substr(name,3) as integer) between 1 and ?",
                        {std::to_string(storedBeforeTheStart)})[0][0],
                  std::to_string(storedBeforeTheStart));
    }
}

// A program started on the same folder while another imports in a process table of its own,
// when it cannot tell the import's life lock at all: another user's program cannot read it, a
// user deleted it by hand, or a user or a sync or restore tool put something else in its place (a
// folder, a link to a free file, a copy renamed over it). Nothing then proves the import ended,
// and its process id, in another pid namespace, proves nothing either: the start takes out none of
// its rows and asks whether that import ended, 否 keeping them. The import then goes on to its end,
// with every line of the file.
TEST_F(CutOffImport, AStartThatCannotTellAnImportsLifeLockKeepsItsRowsAndSaysItMayStillGoOn) {
    if (const std::string why = qlktest::NoOwnPidNamespace(); !why.empty()) GTEST_SKIP() << why;
    const bool anotherUser = qlktest::NoOwnPidNamespaceAsAnotherUser().empty();
    const int lines = 30000;
    const std::string path = Write(Road::Spreadsheet, lines);
    const std::filesystem::path paused = work_.File("paused");
    const std::filesystem::path said = folder_.File("said");
    for (const qlktest::LockLost how : {qlktest::LockLost::Unreadable, qlktest::LockLost::Deleted,
                                        qlktest::LockLost::Folder, qlktest::LockLost::Link, qlktest::LockLost::Copy}) {
        SCOPED_TRACE(qlktest::Named(how));
        // Only another user is refused what the file's mode refuses.
        const bool asAnotherUser = how == qlktest::LockLost::Unreadable || how == qlktest::LockLost::Deleted;
        if (asAnotherUser && !anotherUser) continue;
        qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_journal");
        std::filesystem::remove(said);
        int storedAtTheStart = -1;
        const ChildRun run = RunChild(
            Road::Spreadsheet, path,
            [&](int) {
                if (storedAtTheStart >= 0 || !std::filesystem::exists(paused)) return false;
                // `stored` may have been counted before the child's first slice; it is stored now.
                storedAtTheStart = FileOrders();
                const std::vector<std::filesystem::path> locks = qlktest::HeldLifeLocks(folder_.Path());
                EXPECT_EQ(locks.size(), 1u) << "the import's life lock";
                if (locks.size() == 1) qlktest::Lose(locks[0], how);
                const pid_t second = qlktest::StartChildTest(
                    "CutOffImportChild.StartsAndWritesWhatItSays",
                    {std::string(kFolderVariable) + "=" + folder_.Path().string(),
                     std::string(kSaidVariable) + "=" + said.string()},
                    -1, -1, asAnotherUser ? qlktest::OwnPidNamespaceAsAnotherUser() : std::vector<std::string>{});
                EXPECT_NE(second, 0);
                if (second != 0) {
                    EXPECT_TRUE(qlktest::Ends(second, std::chrono::seconds(60))) << "the start never ended";
                }
                std::filesystem::remove(paused);
                return false;
            },
            true, {std::string(kPauseVariable) + "=" + paused.string()});
        EXPECT_FALSE(run.killed);
        ASSERT_GT(storedAtTheStart, 0);
        ASSERT_LT(storedAtTheStart, lines) << "the import ended before the start";
        std::vector<std::string> texts;
        std::ifstream in(said);
        for (std::string line; std::getline(in, line);) texts.push_back(line);
        EXPECT_EQ(texts, std::vector<std::string>{"另一程序可能仍在导入“orders.csv”，其已导入的订单均已保留，未撤销。"
                                                  "如确定那个程序已经结束，是否撤销其导入的订单？"});
        EXPECT_EQ(FileOrders(), lines);
        EXPECT_EQ(DistinctFileOrders(), lines);
    }
}

// Only a run whose program is proven ended is taken out: by its life lock left free on the very
// file the run recorded, by a program of this machine (under whatever name), or, for a program of
// this machine and pid namespace, by its process gone or its boot ended, whatever became of its
// lock file (deleted by hand, unreadable, a copy in its place, not recorded by an earlier version).
// A run whose lock is held, one of a running process whose lock cannot be told, another machine's
// whose lock is free here, and a cloned machine's stay with their rows: the start names them as
// imports that may still go on.
TEST_F(CutOffImport, TheStartTakesOutOnlyRunsProvenEnded) {
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string host = qlk::os::HostName();
    const std::string here = qlk::os::DeviceCode() + ":" + qlk::os::PidNamespace();
    const std::string gone = host + ":" + std::to_string(ended) + ":";
    const std::string thisBoot = ":" + qlk::os::BootId() + ":1:" + here;
    // A program that runs: this test's parent, as its id and start name it.
    const long parent = ::getppid();
    const std::string live = host + ":" + std::to_string(parent) + ":";
    const std::string liveStart =
        ":" + qlk::os::BootId() + ":" + std::to_string(qlk::os::ProcessStartTime(parent)) + ":" + here;
    enum class Lock { Free, Held, Unreadable, None, Copied, Unrecorded };
    const struct {
        std::string station, file;
        Lock lock;
        bool undone;
    } runs[] = {
        {gone + "a" + thisBoot, "gone.csv", Lock::Free, true},
        {gone + "b" + thisBoot, "running.csv", Lock::Held, false},
        {gone + "c" + thisBoot, "deleted.csv", Lock::None, true},
        {"another-" + host + ":" + std::to_string(ended) + ":d", "lan.csv", Lock::None, false},
        {gone + "f" + thisBoot, "another-user.csv", Lock::Unreadable, true},
        {host + ":" + std::to_string(parent) + ":e:an-earlier-boot:1:" + here, "restarted.csv", Lock::Free, true},
        {qlktest::StationOfAnotherMachine(ended, "g"), "other-machine.csv", Lock::Free, false},
        {gone + "h" + thisBoot, "replaced.csv", Lock::Copied, true},
        {gone + "i" + thisBoot, "earlier.csv", Lock::Unrecorded, true},
        {live + "j" + liveStart, "deleted-running.csv", Lock::None, false},
        {live + "k" + liveStart, "replaced-running.csv", Lock::Copied, false},
        {live + "l" + liveStart, "earlier-running.csv", Lock::Unrecorded, false},
        // A machine cloned from this one shares its name and identity, never its later boots: its
        // live import is kept, whatever its lock looks like here.
        {gone + "m:a-boot-of-a-clone:1:" + here, "clone.csv", Lock::Free, false},
        {gone + "n:a-boot-of-a-clone:1:" + here, "clone-replaced.csv", Lock::Copied, false},
        // This machine's, under the name it had before it was renamed.
        {"renamed-" + gone + "o" + thisBoot, "renamed.csv", Lock::None, true},
    };
    // The boots this machine had, as it keeps them of itself.
    const qlktest::EarlierBoots earlierBoots({"an-earlier-boot"});
    TADOConnection orders;
    Open(orders);
    std::vector<std::unique_ptr<qlk::os::LifeLock>> held;
    for (const auto& run : runs) {
        const std::filesystem::path lock = qlk::waybill::Station::LifeFile(run.station, folder_.Path());
        if (run.lock == Lock::Free || run.lock == Lock::Copied || run.lock == Lock::Unrecorded)
            std::ofstream(lock).put('\n');
        if (run.lock == Lock::Held || run.lock == Lock::Unreadable)
            held.push_back(std::make_unique<qlk::os::LifeLock>(lock));
        const Variant recorded = run.lock == Lock::Unrecorded ? Variant() : Variant(qlktest::IdentityAt(lock));
        if (run.lock == Lock::Unreadable) ::chmod(lock.c_str(), 0);
        if (run.lock == Lock::Copied) qlktest::Lose(lock, qlktest::LockLost::Copy);
        for (int part = 0; part < 2; ++part) {
            for (int line = 0; line < 2; ++line)
                orders.Execute("insert into shou(姓名) values(?)", {Variant(run.file)});
            orders.Execute(
                "insert into import_journal(station,file,first_id,last_id,life_lock) "
                "select ?,?,max(id)-1,max(id),? from shou",
                {Variant(run.station), Variant(run.file), recorded});
        }
    }
    const qlktest::OwnPermissionsOnly asAnotherUser;
    const std::vector<qlk::exchange::UndoneImport> undone = qlk::exchange::UndoCutOffImports(orders);
    std::vector<std::string> undoneFiles, undoneFirst;
    for (const auto& run : runs)
        if (run.undone) undoneFirst.push_back(run.file);
    for (const auto& run : undone) {
        undoneFiles.push_back(run.file);
        EXPECT_EQ(run.orders, 4) << run.file;
    }
    EXPECT_EQ(undoneFiles, undoneFirst);
    for (const auto& run : runs) {
        EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou where 姓名=?", {run.file})[0][0],
                  run.undone ? "0" : "4")
            << run.file;
        EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from import_journal where file=?", {run.file})[0][0],
                  run.undone ? "0" : "2")
            << run.file;
    }
    // Recorded without an identity of their own, as an older program records them: known by their names.
    std::vector<qlk::exchange::RecordedFile> perhapsRunning;
    for (const char* file : {"lan.csv", "other-machine.csv", "deleted-running.csv", "replaced-running.csv",
                             "earlier-running.csv", "clone.csv", "clone-replaced.csv"})
        perhapsRunning.push_back({file, file});
    EXPECT_EQ(qlk::exchange::ImportsPerhapsRunning(orders), perhapsRunning);
    EXPECT_EQ(qlk::exchange::ImportPerhapsRunningText("lan.csv"),
              "另一程序可能仍在导入“lan.csv”，其已导入的订单均已保留，未撤销。");
}

// A run of another machine that a start cannot prove ended (its lock is free here, but a file
// server may keep that machine's locks to it) is kept at every start the seller answers the
// question with 否, its default; 是 takes its rows out. An import of its file meanwhile asks too:
// 否 stores nothing, 是 takes its rows out first and imports the file whole, each order once.
TEST_F(CutOffImport, AnotherMachinesRunIsKeptAndAskedAboutUntilTheSellerSaysItEnded) {
    const int lines = 6;
    const std::string path = Write(Road::Spreadsheet, lines);
    const std::string otherMachine = qlktest::StationOfAnotherMachine(1, "gone");
    // The other machine stored the file's first three orders before it was cut off.
    auto leaveTheOtherMachinesRun = [&] {
        TADOConnection orders;
        Open(orders);
        qlk::exchange::OrderRowWriter writer(orders);
        StoreThreeOrdersOfARun(orders, writer, [](qlk::exchange::ImportRow& row) {
            const std::string n = row.Text("订单号").substr(1);
            for (const char* column : {"订单号", "tid"}) row.Set(column, "JD" + n);
            for (const char* column : {"姓名", "name"}) row.Set(column, "顾客" + n);
        });
        CutOff(orders, otherMachine);
    };
    auto expectAsked = [](const qlktest::ShownMessage& shown, const std::string& question) {
        EXPECT_EQ(shown.text, question);
        EXPECT_EQ(shown.flags, static_cast<unsigned>(MB_YESNO | MB_DEFBUTTON2)) << "否 is the default";
    };
    const std::string undone = "上次导入“orders.csv”未完成，已撤销其导入的3个订单，请重新导入。";
    leaveTheOtherMachinesRun();
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1) + ", 否");
        StartedProgram program(folder_);
        program.Dialogs().AnswerMessage(IDNO);
        program.Start();
        ASSERT_EQ(program.Dialogs().Messages().size(), 1u);
        expectAsked(program.Dialogs().Messages()[0], qlk::exchange::ImportPerhapsRunningQuestion("orders.csv"));
        EXPECT_EQ(FileOrders(), 3);
    }
    {
        SCOPED_TRACE("a start, 是");
        StartedProgram program(folder_);
        program.Dialogs().AnswerMessage(IDYES).AnswerMessage();
        program.Start();
        ASSERT_EQ(program.Dialogs().Messages().size(), 2u);
        expectAsked(program.Dialogs().Messages()[0], qlk::exchange::ImportPerhapsRunningQuestion("orders.csv"));
        EXPECT_EQ(program.Dialogs().Messages()[1].text, undone);
        EXPECT_EQ(FileOrders(), 0);
        EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from import_journal")[0][0], "0");
    }
    SCOPED_TRACE("an import of its file");
    StartedProgram program(folder_);
    program.Start();
    leaveTheOtherMachinesRun();
    program.Dialogs().AnswerMessage(IDNO);
    EXPECT_FALSE(BeginImport(Road::Spreadsheet, path));
    ASSERT_EQ(program.Dialogs().Messages().size(), 1u);
    expectAsked(program.Dialogs().Messages()[0], qlk::exchange::ImportFilePerhapsRunningQuestion("orders.csv"));
    EXPECT_EQ(FileOrders(), 3) << "否 stores nothing";
    program.Dialogs().AnswerMessage(IDYES).AnswerMessage();
    ImportThroughTheDialog(Road::Spreadsheet, path);
    ASSERT_EQ(program.Dialogs().Messages().size(), 3u);
    expectAsked(program.Dialogs().Messages()[1], qlk::exchange::ImportFilePerhapsRunningQuestion("orders.csv"));
    EXPECT_EQ(program.Dialogs().Messages()[2].text, undone);
    EXPECT_EQ(FileOrders(), lines);
    EXPECT_EQ(DistinctFileOrders(), lines);
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from import_journal")[0][0], "0");
}

// A machine cloned from this one shares the share, its name and its identity, never its later
// boots: its import that goes on, whose lock looks free here, is kept at this machine's start,
// which asks about it, 否 keeping its rows.
TEST_F(CutOffImport, AClonedMachinesLiveImportIsKeptAtAStart) {
    Write(Road::Spreadsheet, 6);
    const std::string clone =
        qlk::os::HostName() + ":1:clone:a-boot-of-a-clone:1:" + qlk::os::DeviceCode() + ":" + qlk::os::PidNamespace();
    {
        TADOConnection orders;
        Open(orders);
        qlk::exchange::OrderRowWriter writer(orders);
        StoreThreeOrdersOfARun(orders, writer, [](qlk::exchange::ImportRow& row) {
            const std::string n = row.Text("订单号").substr(1);
            for (const char* column : {"姓名", "name"}) row.Set(column, "顾客" + n);
        });
        CutOff(orders, clone);
    }
    StartedProgram program(folder_);
    program.Dialogs().AnswerMessage(IDNO);
    program.Start();
    EXPECT_EQ(program.Dialogs().MessageTexts(),
              std::vector<std::string>{qlk::exchange::ImportPerhapsRunningQuestion("orders.csv")});
    EXPECT_EQ(FileOrders(), 3);
    EXPECT_EQ(Query(folder_.OrderDb(), "select distinct station from import_journal"), (qlktest::Rows{{clone}}));
}

// Another program's run of a file is known by the file's content and shop, not its name, on either
// road: a renamed copy of the file is refused while that run goes on (its life lock held), and
// asked about while it cannot be told running or ended (another machine's; 是 takes its rows out
// first); another file under the same name is imported beside it unasked, and that run's rows stay.
TEST_F(CutOffImport, AnotherRunOfAFileIsKnownByItsContentNotItsName) {
    enum class OtherRun { Running, PerhapsRunning };
    const ProgramFolder elsewhere{ProgramFolder::Empty{}};
    for (const Road road : {Road::Spreadsheet, Road::Fixed}) {
        for (const OtherRun other : {OtherRun::Running, OtherRun::PerhapsRunning}) {
            SCOPED_TRACE(std::string(road == Road::Fixed ? "fixed, " : "spreadsheet, ") +
                         (other == OtherRun::Running ? "running" : "perhaps running"));
            qlktest::Execute(folder_.OrderDb(),
                             "delete from shou; delete from import_journal; delete from import_part");
            const std::string path = Write(road, 6);
            const std::string renamed = elsewhere.File("订单 (副本).csv").string();
            fs::copy_file(path, renamed, fs::copy_options::overwrite_existing);
            const std::string sameName = elsewhere.File("orders.csv").string();
            std::ofstream(sameName, std::ios::binary) << OrderFile(road, 12, 7);
            StartedProgram program(folder_);
            program.Start();
            const std::string identity =
                qlk::exchange::FileIdentity(qlk::sheet::FileDigest(path), Form1->DBLookupComboboxEh1->Text());
            // The other program stored the file's first three orders.
            TADOConnection orders;
            Open(orders);
            {
                qlk::exchange::OrderRowWriter writer(orders);
                StoreThreeOrdersOfARun(
                    orders, writer,
                    [](qlk::exchange::ImportRow& row) {
                        const std::string n = row.Text("订单号").substr(1);
                        for (const char* column : {"订单号", "tid"}) row.Set(column, "JD" + n);
                        for (const char* column : {"姓名", "name"}) row.Set(column, "顾客" + n);
                    },
                    "", identity);
            }
            const std::string station = other == OtherRun::Running ? qlktest::StationOfThisMachine(1, "importing")
                                                                   : qlktest::StationOfAnotherMachine(1, "gone");
            CutOff(orders, station);
            std::optional<qlk::os::LifeLock> running;
            if (other == OtherRun::Running) running.emplace(qlk::waybill::Station::LifeFile(station, folder_.Path()));
            const int storedBefore = FileOrders();

            ImportThroughTheDialog(road, sameName);
            EXPECT_EQ(program.Dialogs().MessageTexts(), std::vector<std::string>{})
                << "another file is not asked about";
            EXPECT_EQ(FileOrders(), storedBefore + 6) << "another file is imported, the run's rows stay";

            if (other == OtherRun::Running) {
                program.Dialogs().AnswerMessage();
                ImportThroughTheDialog(road, renamed);
                EXPECT_EQ(program.Dialogs().MessageTexts(),
                          std::vector<std::string>{qlk::exchange::FileInImportText("orders.csv")});
                EXPECT_EQ(FileOrders(), storedBefore + 6) << "the copy stored nothing";
                continue;
            }
            program.Dialogs().AnswerMessage(IDYES).AnswerMessage();
            ImportThroughTheDialog(road, renamed);
            EXPECT_EQ(program.Dialogs().MessageTexts(),
                      (std::vector<std::string>{qlk::exchange::ImportFilePerhapsRunningQuestion("orders.csv"),
                                                "上次导入“orders.csv”未完成，已撤销其导入的3个订单，请重新导入。"}));
            EXPECT_EQ(FileOrders(), 12);
            EXPECT_EQ(DistinctFileOrders(), 12);
            EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from import_journal")[0][0], "0");
        }
    }
}

// A recorded run is of a file with the same identity, whatever its name; a run recorded without
// one (by an older program, or of a file that could not be read) is known by its name, and so is
// a file to import that is known by its name alone.
TEST_F(CutOffImport, ARecordedRunIsOfTheFileItsIdentityOrElseItsNameTells) {
    TADOConnection orders;
    Open(orders);
    const std::string otherMachine = qlktest::StationOfAnotherMachine(1, "gone");
    const struct {
        const char* name;
        Variant identity;  // as recorded
    } runs[] = {{"orders.csv", Variant("A@店铺")}, {"older.csv", Variant()}, {"unread.csv", Variant("unread.csv")}};
    for (const auto& run : runs)
        orders.Execute("insert into import_journal(station,file,first_id,last_id,identity) values (?,?,1,0,?)",
                       {Variant(otherMachine), Variant(run.name), run.identity});
    using qlk::exchange::RecordedFile;
    const struct {
        RecordedFile file;
        const char* run;  // the name of the run found, or none
    } cases[] = {
        {{"orders.csv", "A@店铺"}, "orders.csv"},     {{"订单 (副本).csv", "A@店铺"}, "orders.csv"},
        {{"orders.csv", "B@店铺"}, nullptr},          {{"orders.csv", "A@另一店铺"}, nullptr},
        {{"orders.csv", "orders.csv"}, "orders.csv"}, {{"older.csv", "C@店铺"}, "older.csv"},
        {{"copy-of-older.csv", "C@店铺"}, nullptr},   {{"unread.csv", "D@店铺"}, "unread.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.name + " as " + c.file.identity);
        const std::optional<qlk::exchange::RunsOfFile> found = qlk::exchange::ImportOfFile(orders, c.file);
        ASSERT_EQ(found.has_value(), c.run != nullptr);
        if (!found) continue;
        EXPECT_EQ(found->name, c.run);
        EXPECT_EQ(found->state, qlk::os::LifeState::Unknown);
    }
}

// A program folder copied (or moved) after an import in it was cut off: the copy's lock file is
// another file than the run locked, but the run's process is gone, so the copy's start takes the
// run out without a question. A run whose process still runs is asked about when its lock file was
// replaced, 否 keeping its rows, and then goes on to its end.
TEST_F(CutOffImport, ACopiedFolderTakesOutItsCutOffRunUnaskedWhileARunningImportIsAsked) {
    const int lines = 5000;
    const std::string path = Write(Road::Spreadsheet, lines);
    const ChildRun killed = RunChild(Road::Spreadsheet, path, [](int stored) { return stored > 0; });
    ASSERT_TRUE(killed.killed);
    ASSERT_GT(killed.rowsLeft, 0);
    ASSERT_LT(killed.rowsLeft, lines) << "the run ended before the kill";
    {
        SCOPED_TRACE("the copied folder");
        ProgramFolder copy{ProgramFolder::Empty{}};
        fs::copy(folder_.Path(), copy.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        StartedProgram program(copy);
        program.Dialogs().AnswerMessage();
        program.Start();
        ASSERT_EQ(program.Dialogs().Messages().size(), 1u);
        EXPECT_EQ(program.Dialogs().Messages()[0].text, "上次导入“orders.csv”未完成，已撤销其导入的" +
                                                            std::to_string(killed.rowsLeft) + "个订单，请重新导入。");
        EXPECT_EQ(Query(copy.OrderDb(), "select count(*) from shou")[0][0], "0");
        EXPECT_EQ(Query(copy.OrderDb(), "select count(*) from import_journal")[0][0], "0");
    }
    SCOPED_TRACE("a running import whose lock file was replaced");
    qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_journal");
    const int storedAtTheStart = RunChildPausedOnce(path, [&](int stored) {
        const std::vector<std::filesystem::path> locks = qlktest::HeldLifeLocks(folder_.Path());
        EXPECT_EQ(locks.size(), 1u) << "the import's life lock";
        if (locks.size() == 1) qlktest::Lose(locks[0], qlktest::LockLost::Copy);
        StartedProgram program(folder_);
        program.Dialogs().AnswerMessage(IDNO);
        program.Start();
        EXPECT_EQ(program.Dialogs().MessageTexts(),
                  std::vector<std::string>{qlk::exchange::ImportPerhapsRunningQuestion("orders.csv")});
        EXPECT_EQ(FileOrders(), stored) << "否 keeps the rows";
    });
    ASSERT_GT(storedAtTheStart, 0);
    EXPECT_EQ(FileOrders(), lines);
    EXPECT_EQ(DistinctFileOrders(), lines);
}

// A restore by another program while an import goes on is refused, naming the program and its
// import, and changes nothing: the import goes on to its end with every order of its file.
TEST_F(CutOffImport, ARestoreBesideAnotherProgramsImportIsRefusedAndLosesNothing) {
    const int lines = 5000;
    const std::string path = Write(Road::Spreadsheet, lines);
    // A backup of the folder as it was before the import.
    const ProgramFolder saved{ProgramFolder::Empty{}};
    for (const char* name : {"order.dba", "backup.dba"}) fs::copy_file(folder_.File(name), saved.File(name));
    const std::string archive = work_.File("ordk.de").string();
    {
        qlk::os::RunningProgram pack({.program = "7zz",
                                      .arguments = {"a", "-t7z", "--", archive, "order.dba", "backup.dba"},
                                      .workingDir = saved.Path().string()});
        pack.Wait();
        ASSERT_TRUE(pack.Succeeded()) << pack.Output();
    }
    std::string refused;
    const int storedAtTheRestore = RunChildPausedOnce(path, [&](int) {
        const std::string dir = folder_.Path().string() + "/";
        qlk::exchange::RestoreJob restore({.program = "7zz"}, {dir, dir + "order.dba", dir + "backup.dba"}, archive);
        qlk::exchange::JobState state;
        while ((state = restore.Poll()) == qlk::exchange::JobState::Running)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(state, qlk::exchange::JobState::Failed);
        refused = restore.Failure();
    });
    ASSERT_GT(storedAtTheRestore, 0);
    EXPECT_TRUE(refused.starts_with("数据恢复失败：本机的另一个程序（进程号")) << refused;
    EXPECT_TRUE(
        refused.ends_with("）正在导入“orders.csv”；恢复数据时不能有其他程序使用这些数据，"
                          "请等其完成并关闭那个程序后重试，数据未改动。"))
        << refused;
    EXPECT_EQ(FileOrders(), lines);
    EXPECT_EQ(DistinctFileOrders(), lines);
    EXPECT_FALSE(fs::exists(folder_.File("restoring")) || fs::exists(folder_.File("restore.plan")));
}

// Another program's restore switches the order file while an import goes on (one that could not
// be seen running, as another machine's where locks do not cross): the import stores nothing more,
// and the restored data holds none of its rows and no record of it.
TEST_F(CutOffImport, AnImportWhoseDataAnotherProgramsRestoreSwitchedStoresNothingMore) {
    const int lines = 5000;
    const std::string path = Write(Road::Spreadsheet, lines);
    const int storedAtTheSwitch = RunChildPausedOnce(path, [&](int) {
        qlktest::RestoreUnder(folder_.OrderDb(),
                              "delete from shou; delete from import_journal; delete from import_part;"
                              "insert into shou(订单号,name) values('restored','备份的顾客')");
    });
    ASSERT_GT(storedAtTheSwitch, 0);
    EXPECT_EQ(FileOrders(), 0);
    EXPECT_EQ(Query(folder_.OrderDb(), "select 订单号 from shou"), (qlktest::Rows{{"restored"}}));
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from import_journal")[0][0], "0");
}

// Another program's restore switches the data once an import has stored its every order, before
// the import's end has reached the window: the restored data holds none of them, so the seller is
// told of the switch, never of the count.
TEST_F(CutOffImport, AnImportThatEndsInsideASwitchTellsTheSwitchNotItsCount) {
    const int lines = 300;
    StartedProgram program(folder_);
    program.Start();
    const std::string path = Write(Road::Fixed, lines);
    // What the backup holds: none of the file's orders.
    const fs::path restored = work_.File("restored.dba");
    ASSERT_EQ(qlk::data::SnapshotDatabase(folder_.OrderDb().string(), restored.string()), qlk::data::Snapshot::Written);
    // The restore comes as the last stored order shows, before the run's end reaches the window;
    // it waits while the run writes.
    bool switched = false;
    const auto switchOnceStored = [&] {
        if (switched || FileOrders() < lines) return;
        ASSERT_EQ(qlk::data::StampAnew(restored.string(), folder_.OrderDb().string()), qlk::data::Overwrite::Written);
        switched = qlk::data::OverwriteDatabase(restored.string(), folder_.OrderDb().string()) ==
                   qlk::data::Overwrite::Written;
    };
    program.Dialogs().AnswerMessage();
    ASSERT_TRUE(BeginImport(Road::Fixed, path));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Form18->ImportRunning() && std::chrono::steady_clock::now() < until) {
        switchOnceStored();
        TThread::CheckSynchronize();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(switched);
    if (Form1->MergeThread) Form1->MergeThread->WaitFor();
    TThread::CheckSynchronize();
    EXPECT_EQ(FileOrders(), 0);
    const std::string count = qlk::exchange::ImportedCountText(lines);
    EXPECT_FALSE(Form14->Visible() && Form14->Button1->Visible() && Form14->Label1->Caption().starts_with(count))
        << Form14->Label1->Caption();
    EXPECT_EQ(
        program.Dialogs().MessageTexts(),
        std::vector<std::string>{"订单数据已被另一个程序恢复为备份中的数据，正在进行的工作已停止，没有写入任何订单。"
                                 "订单列表已重新读取，请核对后重试！"});
}

// Two programs start importing one file: while the first imports it, the second is told so, naming
// the file as the first does, and stores nothing, whether it imports the file or a copy of it
// elsewhere under another name (a file is known by its content and shop), and the first goes on
// to its end, each order once.
TEST_F(CutOffImport, AFileAnotherProgramImportsIsNotImportedAgainMeanwhile) {
    const int lines = 30000;
    const std::string path = Write(Road::Spreadsheet, lines);
    const ProgramFolder elsewhere{ProgramFolder::Empty{}};
    const std::string copy = elsewhere.File("订单 (副本).csv").string();
    fs::copy_file(path, copy);
    const int storedAtTheSecond = RunChildPausedOnce(path, [&](int stored) {
        for (const std::string& file : {path, copy}) {
            SCOPED_TRACE(file);
            StartedProgram program(folder_);
            program.Start();
            program.Dialogs().AnswerMessage();
            ImportThroughTheDialog(Road::Spreadsheet, file);
            EXPECT_EQ(program.Dialogs().MessageTexts(),
                      std::vector<std::string>{qlk::exchange::FileInImportText("orders.csv")});
            EXPECT_EQ(FileOrders(), stored) << "the second stored nothing";
        }
    });
    ASSERT_GT(storedAtTheSecond, 0);
    EXPECT_EQ(FileOrders(), lines);
    EXPECT_EQ(DistinctFileOrders(), lines);
}

// A run takes its file as it begins, before it stores anything: a second run of a file of that
// name does not begin, whichever program starts it, until the first ends; a run of another file
// begins beside it, and its end leaves the first one's record.
TEST_F(CutOffImport, ARunTakesItsFileAsItBeginsSoNoOtherRunImportsItMeanwhile) {
    TADOConnection first, second;
    Open(first);
    Open(second);
    using qlk::exchange::ImportJournal;
    auto journal = std::make_unique<ImportJournal>(first, (work_.Path() / "orders.csv").string(),
                                                   qlk::exchange::ImportAgain::AsksToSkipStored);
    EXPECT_THROW(ImportJournal(second, "orders.csv", qlk::exchange::ImportAgain::StoresAgain),
                 qlk::exchange::EFileInImport);
    {
        ImportJournal other(second, "other.csv", qlk::exchange::ImportAgain::AsksToSkipStored);
        EXPECT_TRUE(other.End());
    }
    EXPECT_THROW(ImportJournal(second, "orders.csv", qlk::exchange::ImportAgain::StoresAgain),
                 qlk::exchange::EFileInImport);
    EXPECT_TRUE(journal->End());
    journal.reset();
    ImportJournal again(second, "orders.csv", qlk::exchange::ImportAgain::StoresAgain);
    EXPECT_TRUE(again.End());
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from import_journal")[0][0], "0");
}

// The undo takes out only rows still as the import wrote them. A row merged with another order,
// numbered, printed, shipped or edited since stays, with the run's other rows of its order, and
// the start names it; an older order merged with an imported row keeps its amounts and its
// cash on delivery in the order it went into. A record an older program kept has no digests: its
// rows are judged by what a merge, a number, a print or a shipment leaves in them; one the
// program kept before its digests were taken a word at a time is judged by those it has.
TEST_F(CutOffImport, TheUndoKeepsTheOrdersThatChangedSinceTheImportAndNamesThem) {
    enum class Recorded { Digests, EarlierDigests, NoDigests };
    // What the program kept of the four rows before its digests were taken a word at a time.
    const std::string kEarlierDigests = "7894991acd57696aa57a69b4ba04e63dcf1e25afb038deccccbb438647c2406b";
    TADOConnection orders;
    Open(orders);
    // An order line as the importer writes it, 顾客1's to the older order's recipient; the merge
    // looks at December only.
    auto insert = [&](const std::string& tradeNo, const std::string& name, const std::string& goods,
                      const char* paidAt = kToday) {
        orders.Execute(
            "insert into shou (tid,订单号,gid,orderno,ordercount,statu,姓名,name,手机,详细地址,品名,数量,总数量,pay_time,"
            "paytime,creatime,channel,内件信息) values (?,?,0,1,1,'等待发货',?,?,'1381','文三路1号',?,1,1,?,?,?,'OTHERS',?)",
            std::vector<Variant>{tradeNo, tradeNo, name, name, goods, paidAt, paidAt, paidAt, goods + " *1"});
        return orders.LastInsertRowId();
    };
    auto merge = [&] { MergeSameRecipients(); };
    auto change = [&](const char* sql) { return [&orders, sql] { orders.Execute(sql); }; };
    const struct {
        const char* meanwhile;
        std::function<void()> change;
        std::vector<std::string> kept;  // the run's rows that stay
        Recorded recorded = Recorded::Digests;
    } cases[] = {
        {"nothing", [] {}, {}},
        {"merged, heading an older order", merge, {"R1"}},
        {"merged into an older order", merge, {"R1"}},
        {"numbered", change("update shou set 快递单号='YT1',快递='圆通' where 订单号='R2'"), {"R2"}},
        {"printed", change("update shou set 快单打印=1,printime='2023-12-11 11:00:00' where 订单号='R2'"), {"R2"}},
        {"shipped", change("update shou set statu='已发货',已发货=1 where 订单号='R2'"), {"R2"}},
        {"edited", change("update shou set 详细地址='文三路2号' where 订单号='R2'"), {"R2"}},
        {"one line of an order edited", change("update shou set 数量=2 where 订单号='R3'"), {"R3", "R3"}},
        {"merged, recorded by an older program", merge, {"R1"}, Recorded::NoDigests},
        {"edited, recorded by an older program",
         change("update shou set 详细地址='文三路2号' where 订单号='R2'"),
         {},
         Recorded::NoDigests},
        {"nothing, recorded with the earlier digests", [] {}, {}, Recorded::EarlierDigests},
        {"edited, recorded with the earlier digests",
         change("update shou set 详细地址='文三路2号' where 订单号='R2'"),
         {"R2"},
         Recorded::EarlierDigests},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        orders.Execute("delete from shou; delete from import_journal");
        // A row's id is part of its digest: the earlier digests are of rows 102 to 105.
        if (c.recorded == Recorded::EarlierDigests)
            orders.Execute("update sqlite_sequence set seq=100 where name='shou'");
        InsertOlderOrderOfTheFirstRecipient();
        {
            qlk::exchange::ImportJournal journal(orders, (work_.Path() / "orders.csv").string(),
                                                 qlk::exchange::ImportAgain::AsksToSkipStored);
            orders.BeginTrans();
            // A title sorting before the older order's heads the merged order, one after it does not.
            journal.Added(
                insert("R1", "顾客1", c.meanwhile == std::string("merged into an older order") ? "鞋" : "T恤"));
            journal.Added(insert("R2", "顾客2", "围巾"));
            journal.Added(insert("R3", "顾客3", "杯", "2023-11-30 10:00:00"));
            journal.Added(insert("R3", "顾客3", "碗", "2023-11-30 10:00:00"));
            journal.Commit(false);
        }
        // The run ended without its end: its lock is held while this program runs.
        const std::filesystem::path lock =
            qlk::waybill::Station::LifeFile(qlk::waybill::Station::ThisProcess().id, folder_.Path());
        EXPECT_EQ(qlk::os::LifeOf(lock, qlktest::IdentityAt(lock)), qlk::os::LifeState::Held);
        EXPECT_EQ(Query(folder_.OrderDb(), "select distinct life_lock from import_journal"),
                  (qlktest::Rows{{qlktest::IdentityAt(lock)}}))
            << "each record names the file its run's lock is on";
        // A record of an earlier program lists no columns.
        if (c.recorded == Recorded::NoDigests) orders.Execute("update import_journal set digests=null,columns=null");
        if (c.recorded == Recorded::EarlierDigests)
            orders.Execute("update import_journal set digests=?,columns=null", {Variant(kEarlierDigests)});
        CutOff(orders);
        c.change();

        const std::vector<qlk::exchange::UndoneImport> undone = qlk::exchange::UndoCutOffImports(orders);
        ASSERT_EQ(undone.size(), 1u);
        qlktest::Rows kept;
        for (const std::string& number : c.kept) kept.push_back({number});
        EXPECT_EQ(Query(folder_.OrderDb(), "select 订单号 from shou where 订单号 like 'R%' order by id"), kept);
        // Orders, not their lines: R3 has two.
        const std::size_t keptOrderCount = std::set<std::string>(c.kept.begin(), c.kept.end()).size();
        EXPECT_EQ(undone[0].orders, 3 - static_cast<int>(keptOrderCount));
        const std::string keptOrders = std::to_string(keptOrderCount);
        EXPECT_EQ(std::to_string(undone[0].keptNumbers.size()), keptOrders);
        EXPECT_EQ(qlk::exchange::UndoneImportText(undone[0]),
                  "上次导入“orders.csv”未完成，已撤销其导入的" + std::to_string(undone[0].orders) +
                      "个订单，请重新导入。" +
                      (c.kept.empty() ? std::string()
                                      : "其中" + keptOrders + "个订单导入后已被合并或处理，已保留：“" + c.kept[0] +
                                            "”。" + kSkipWhenImportingAgain));
        ExpectOlderOrderWhole(c.kept == std::vector<std::string>{"R1"} ? 2 : 1);
        EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from import_journal")[0][0], "0");
    }
    // Many kept orders, and long order numbers, are named in short.
    const std::string longNumber(40, '9');
    EXPECT_EQ(qlk::exchange::UndoneImportText({"a.csv", 2, {longNumber, "B", "C", "D", "E", "F", "G"}, true}),
              "上次导入“a.csv”未完成，已撤销其导入的2个订单，请重新导入。其中7个订单导入后已被合并或处理，已保留：“" +
                  std::string(32, '9') + "…”、“B”、“C”、“D”、“E”等。" + kSkipWhenImportingAgain);
}

// The import records each row's digest from the values it bound, reading back only a row whose
// values SQLite may store otherwise and the first that leaves a column to its default: a cut-off
// run's row left as the import wrote it is taken out, whatever its values, and one edited since
// stays.
TEST_F(CutOffImport, ARowLeftAsTheImportWroteItIsTakenOutWhateverItsValues) {
    TADOConnection orders;
    Open(orders);
    qlk::exchange::OrderRowWriter writer(orders);
    const struct {
        const char* column;
        Variant value;
    } cases[] = {
        {"付款总额", Variant(20LL)},    {"付款总额", Variant(19.9)},
        {"付款总额", Variant("19.90")}, {"数量", Variant("3")},
        {"数量", Variant("三")},        {"数量", Variant(2.5)},
        {"快递单号", Variant(12345LL)}, {"买家留言", Variant("")},
        {"快单打印", Variant(1LL)},     {"printime", Variant("2023-12-11 11:00:00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + "=" + c.value.ToString());
        orders.Execute("delete from shou; delete from import_journal");
        StoreThreeOrdersOfARun(orders, writer, [&](qlk::exchange::ImportRow& row) { row.Set(c.column, c.value); });
        ExpectOnlyTheEditedOrderKept(orders, "R3");
    }
}

// A start on a full disk cannot take a cut-off run's rows out: it says so, and the next start with
// room takes them out.
TEST_F(CutOffImport, AStartOnAFullDiskSaysTheCutOffRunStaysUntilThereIsRoom) {
    StartedProgram(folder_).Start();  // the first start, which makes the login
    {
        TADOConnection orders;
        Open(orders);
        qlk::exchange::OrderRowWriter writer(orders);
        StoreThreeOrdersOfARun(orders, writer, [](qlk::exchange::ImportRow&) {});
        CutOff(orders);
    }
    {
        StartedProgram program(folder_);
        program.Dialogs().AnswerMessage();
        const qlktest::FileSizeLimit full(4096);
        program.Start();
        EXPECT_EQ(program.Dialogs().MessageTexts(),
                  std::vector<std::string>{qlk::exchange::CutOffImportsKeptOnFullDiskText()});
    }
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou")[0][0], "3");
    StartedProgram program(folder_);
    program.Dialogs().AnswerMessage();
    program.Start();
    EXPECT_EQ(program.Dialogs().MessageTexts(),
              std::vector<std::string>{"上次导入“orders.csv”未完成，已撤销其导入的3个订单，请重新导入。"});
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from shou")[0][0], "0");
}

// The start counts the orders it takes out: an order of the run that keeps a row, stored before
// the run or kept since it changed, is not one of them. An order the run stored in part loses its
// record with its rows, and keeps the one an earlier run left of it; the keys the run gave its lines
// go with the orders taken out, so those lines are new ones when a file brings them again.
TEST_F(CutOffImport, TheUndoCountsTheOrdersItTakesOutAndTheirRecordsOfParts) {
    TADOConnection orders;
    Open(orders);
    qlk::exchange::OrderRowWriter writer(orders);
    const struct {
        const char* name;
        bool edited;  // R3 changed since the run
        int undone;
        const char* message;
    } cases[] = {
        {"R2 stored before", false, 2, "上次导入“orders.csv”未完成，已撤销其导入的2个订单，请重新导入。"},
        {"R2 stored before, R3 edited", true, 1,
         "上次导入“orders.csv”未完成，已撤销其导入的1个订单，请重新导入。其中1个订单导入后已被合并或处理，已保留："
         "“R3”。重新导入时可选择跳过这些已保留的订单，以免重复。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        orders.Execute("delete from shou; delete from import_journal; delete from import_part");
        orders.Execute("insert into shou(订单号,tid,品名) values('R2','R2','先前')");
        orders.Execute("insert into import_part(file,订单号,lines) values('orders.csv','R2','00000000000000AA')");
        orders.Execute("delete from import_content; insert into import_content(content,订单号) values(20,'R2')");
        long long content = 0;
        StoreThreeOrdersOfARun(
            orders, writer,
            [&](qlk::exchange::ImportRow& row) {
                orders.Execute("insert into import_content(content,订单号) values(?,?)",
                               {Variant(++content), Variant(row.Text("订单号"))});
            },
            "00000000000000BB");
        CutOff(orders);
        if (c.edited) orders.Execute("update shou set 姓名='改' where 订单号='R3'");
        const std::vector<qlk::exchange::UndoneImport> undone = qlk::exchange::UndoCutOffImports(orders);
        ASSERT_EQ(undone.size(), 1u);
        EXPECT_EQ(undone[0].orders, c.undone);
        EXPECT_EQ(qlk::exchange::UndoneImportText(undone[0]), c.message);
        qlktest::Rows left = {{"R2", "先前"}}, parts = {{"R2", "00000000000000AA", "1"}};
        if (c.edited) {
            left.push_back({"R3", ""});
            parts.push_back({"R3", "00000000000000BB", "1"});
        }
        EXPECT_EQ(Query(folder_.OrderDb(), "select 订单号, coalesce(品名,'') from shou order by id"), left);
        EXPECT_EQ(Query(folder_.OrderDb(), "select 订单号, lines, station is null from import_part order by 订单号"),
                  parts);
        qlktest::Rows keys = {{"2", "R2"}, {"20", "R2"}};
        if (c.edited) keys.push_back({"3", "R3"});
        EXPECT_EQ(Query(folder_.OrderDb(), "select content, 订单号 from import_content order by 订单号, content"),
                  keys);
    }
}

// Rows of one set of columns whose values are sometimes left out (empty, or no number for a
// number column) are stored through the statement of the columns they bind, and the journal
// takes the digest of each by those columns: a cut-off run's rows are all taken out but the
// edited one.
TEST_F(CutOffImport, RowsThatLeaveAValueOutAreRecordedByTheColumnsTheyBind) {
    TADOConnection orders;
    Open(orders);
    qlk::exchange::OrderRowWriter writer(orders);
    {
        qlk::exchange::ImportJournal journal(orders, "orders.csv", qlk::exchange::ImportAgain::AsksToSkipStored);
        orders.BeginTrans();
        for (int n = 0; n < 9; ++n) {
            qlk::exchange::ImportRow row;
            const std::string number = "R" + std::to_string(n);
            row.Set("订单号", number);
            row.Set("tid", number);
            row.Set("数量", n % 3 == 0 ? "2" : n % 3 == 1 ? "" : "三");
            row.Set("姓名", "顾客");
            writer.Insert(row, &journal);
        }
        journal.Commit(false);
    }
    EXPECT_EQ(Query(folder_.OrderDb(), "select 订单号, coalesce(数量,'-') from shou order by id"),
              (qlktest::Rows{{"R0", "2"},
                             {"R1", "-"},
                             {"R2", "-"},
                             {"R3", "2"},
                             {"R4", "-"},
                             {"R5", "-"},
                             {"R6", "2"},
                             {"R7", "-"},
                             {"R8", "-"}}));
    ExpectOnlyTheEditedOrderKept(orders, "R4");
}

// A run cut off on an order file of the layout before 收件人已改, which the updater then adds
// (holding 0 in every row): the start takes out the run's rows as the import wrote them and keeps
// the one edited since, whether the run recorded the columns its digests cover or, as the program
// before did, not.
TEST_F(CutOffImport, ARunCutOffBeforeAnUpgradeIsTakenOutAfterIt) {
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "the record lists its columns" : "a record without them");
        qlktest::Execute(folder_.OrderDb(),
                         "delete from shou; delete from import_journal; alter table shou drop column 收件人已改");
        {
            TADOConnection orders;
            Open(orders);
            qlk::exchange::OrderRowWriter writer(orders);
            StoreThreeOrdersOfARun(orders, writer, [](qlk::exchange::ImportRow& row) {
                row.Set("数量", 1LL);
                row.Set("pay_time", kToday);
            });
            if (!listed) orders.Execute("update import_journal set columns=null");
            CutOff(orders);
        }
        qlkup::UpgradeDatabases(folder_.Path(), qlktest::DataDir());
        ASSERT_EQ(Query(folder_.OrderDb(), "select count(*) from pragma_table_info('shou') where name='收件人已改'"),
                  (qlktest::Rows{{"1"}}));
        qlktest::Execute(folder_.OrderDb(), "update shou set 详细地址='文三路2号' where 订单号='R2'");

        StartedProgram program(folder_);
        program.Dialogs().AnswerMessage();
        program.Start();
        EXPECT_EQ(
            program.Dialogs().MessageTexts(),
            std::vector<std::string>{"上次导入“orders.csv”未完成，已撤销其导入的2个订单，请重新导入。其中1个订单导入"
                                     "后已被合并或处理，已保留：“R2”。" +
                                     kSkipWhenImportingAgain});
        EXPECT_EQ(Query(folder_.OrderDb(), "select 订单号, 收件人已改 from shou"), (qlktest::Rows{{"R2", "0"}}));
    }
}

// A run past the waiting lines' bound killed once it stored orders in part, one of which another
// program edited meanwhile: the start takes out the run's other orders and keeps that one, in
// part, and importing the file again with 是 gives it the lines it lacks and every other order
// whole, each once.
TEST_F(CutOffImport, AnOrderInPartThatTheStartKeepsGetsTheLinesItLacksFromYes) {
    const int orders = 20000;
    const std::string path = work_.File("orders.csv").string();
    std::ofstream(path, std::ios::binary) << qlk::gbk::FromUtf8(qlktest::SpreadOrders(orders));
    std::string edited;
    const ChildRun run = RunChild(Road::Spreadsheet, path,
                                  [&](int) {
                                      edited = EditAnOrderInPart();
                                      return !edited.empty();
                                  },
                                  false, {std::string(kWaitingVariable) + "=4096"});
    ASSERT_TRUE(run.killed);
    const int ordersOfTheRun = std::stoi(Query(folder_.OrderDb(), "select count(distinct 订单号) from shou")[0][0]);
    ASSERT_GT(ordersOfTheRun, 1);
    const int linesOfEdited =
        std::stoi(Query(folder_.OrderDb(), "select count(*) from shou where 订单号='" + edited + "'")[0][0]);
    ASSERT_LT(linesOfEdited, qlktest::LinesOfSpreadOrder(std::stoi(edited.substr(1))));

    StartedProgram program(folder_);
    program.Dialogs().AnswerMessage();
    program.Start();
    EXPECT_EQ(program.Dialogs().MessageTexts(),
              std::vector<std::string>{UndoneWithOneKept(ordersOfTheRun - 1, edited)});
    program.Dialogs().AnswerMessage(IDYES);
    ImportThroughTheDialog(Road::Spreadsheet, path);
    EXPECT_EQ(program.Dialogs().MessageTexts().back(),
              "文件中有1个订单号已在订单列表中（“" + edited + "”），是否跳过这些订单？");
    const int lines = qlktest::SpreadOrderLines(orders);
    EXPECT_EQ(Query(folder_.OrderDb(),
                    "select count(*), count(distinct 订单号), count(distinct 订单号||品名), sum(数量=5) from shou"),
              (qlktest::Rows{{std::to_string(lines), std::to_string(orders), std::to_string(lines), "1"}}));
    EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from import_part")[0][0], "0");
}

// Run by hand: kills spread over the run of both roads, each once a share of the file is stored
// and a few milliseconds more, after another program merged the run's first order with an older
// order of its recipient, each followed by the next start. Each ends with none of the file's
// orders but the merged one, or all of them, once each, and the older order whole.
//   test_exchange --gtest_filter='CutOffImport.DISABLED_*' --gtest_also_run_disabled_tests
TEST_F(CutOffImport, DISABLED_KillSweepLeavesNoneOrAllOfTheRun) {
    const int lines = 20000;
    const int kills = 12;
    for (Road road : {Road::Fixed, Road::Spreadsheet}) {
        const std::string path = Write(road, lines);
        int cutOffRuns = 0;
        for (int k = 0; k < kills; ++k) {
            const int share = std::max(1, lines * k / kills);
            const auto extra = std::chrono::milliseconds(7 * (k % 4));
            SCOPED_TRACE((road == Road::Fixed ? "fixed, kill past " : "spreadsheet, kill past ") +
                         std::to_string(share) + " rows");
            qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_journal");
            InsertOlderOrderOfTheFirstRecipient();
            bool merged = false;
            std::optional<std::chrono::steady_clock::time_point> reached;
            const ChildRun run = RunChild(road, path, [&](int stored) {
                if (stored > 0 && !merged) {
                    MergeSameRecipients();
                    merged = true;
                }
                if (stored >= share && !reached) reached = std::chrono::steady_clock::now();
                return reached && std::chrono::steady_clock::now() - *reached >= extra;
            });
            const std::string mergedNumber = MergedImportNumber();
            StartedProgram program(folder_);
            const bool cutOff = run.killed && run.rowsLeft > 0 && run.rowsLeft < lines;
            cutOffRuns += cutOff;
            if (cutOff) program.Dialogs().AnswerMessage();
            program.Start();
            const int left = FileOrders();
            std::printf("%s kill past %5d rows +%2d ms: %s, %5d rows before the start, %5d after it, %zu message(s)\n",
                        road == Road::Fixed ? "fixed" : "sheet", share, static_cast<int>(extra.count()),
                        run.killed ? "killed" : "ended ", run.rowsLeft, left, program.Dialogs().Messages().size());
            EXPECT_TRUE(merged);
            EXPECT_TRUE(left == 1 || left == lines) << left;
            EXPECT_EQ(DistinctFileOrders(), left);
            ExpectOlderOrderWhole();
            if (cutOff) {
                EXPECT_EQ(program.Dialogs().MessageTexts(),
                          std::vector<std::string>{UndoneWithOneKept(run.rowsLeft - 1, mergedNumber)});
            }
        }
        std::printf("%s: %d of %d kills cut the run off\n", road == Road::Fixed ? "fixed" : "sheet", cutOffRuns, kills);
    }
}

// Run by hand: kills spread over a spreadsheet run whose orders of two and three lines wait past a
// small bound and are stored in part, each when a share of the file's lines is stored and a few
// milliseconds more, after another program edited an order the run holds in part; each followed by
// the next start and the file imported again with 是. Each ends with every order whole, once, the
// edited one kept with its edit.
//   test_exchange --gtest_filter='CutOffImport.DISABLED_*' --gtest_also_run_disabled_tests
TEST_F(CutOffImport, DISABLED_KillSweepPastTheWaitingBoundEndsWithEveryOrderWholeOnceImportedAgain) {
    const int orders = 20000;
    const int lines = qlktest::SpreadOrderLines(orders);
    const int kills = 12;
    const std::string path = work_.File("orders.csv").string();
    std::ofstream(path, std::ios::binary) << qlk::gbk::FromUtf8(qlktest::SpreadOrders(orders));
    for (int k = 0; k < kills; ++k) {
        const int share = std::max(1, lines * k / kills);
        const auto extra = std::chrono::milliseconds(7 * (k % 4));
        SCOPED_TRACE("kill past " + std::to_string(share) + " rows");
        qlktest::Execute(folder_.OrderDb(), "delete from shou; delete from import_journal; delete from import_part");
        std::optional<std::chrono::steady_clock::time_point> reached;
        std::string edited;
        const ChildRun run = RunChild(Road::Spreadsheet, path,
                                      [&](int stored) {
                                          if (stored >= share && !reached) reached = std::chrono::steady_clock::now();
                                          if (!reached || std::chrono::steady_clock::now() - *reached < extra)
                                              return false;
                                          edited = EditAnOrderInPart();
                                          return true;
                                      },
                                      false, {std::string(kWaitingVariable) + "=4096"});
        StartedProgram program(folder_);
        const bool cutOff = run.killed && run.rowsLeft > 0;
        if (cutOff) program.Dialogs().AnswerMessage();
        program.Start();
        const int kept = std::stoi(Query(folder_.OrderDb(), "select count(*) from shou")[0][0]);
        std::printf("kill past %5d rows +%2d ms: %s, %5d rows before the start, %5d after it, %s\n", share,
                    static_cast<int>(extra.count()), run.killed ? "killed" : "ended ", run.rowsLeft, kept,
                    edited.empty() ? "none edited" : ("edited " + edited).c_str());
        if (kept > 0) program.Dialogs().AnswerMessage(IDYES);
        ImportThroughTheDialog(Road::Spreadsheet, path);
        EXPECT_EQ(Query(folder_.OrderDb(),
                        "select count(*), count(distinct 订单号), count(distinct 订单号||品名), sum(数量=5) from shou"),
                  (qlktest::Rows{{std::to_string(lines), std::to_string(orders), std::to_string(lines),
                                  edited.empty() ? "0" : "1"}}));
        EXPECT_EQ(Query(folder_.OrderDb(), "select count(*) from import_part")[0][0], "0");
    }
}

// The child: the import of the file its environment names, to its end unless it is killed; on the
// spreadsheet road it waits after its first slice while its pause file is there.
TEST(CutOffImportChild, DISABLED_ImportsTheFileItIsGiven) {
    const char* folder = std::getenv(kFolderVariable);
    const char* file = std::getenv(kFileVariable);
    const char* road = std::getenv(kRoadVariable);
    if (!folder || !file || !road) GTEST_SKIP() << "started by CutOffImport only";
    ProgramFolder adopted(ProgramFolder::Existing{folder});
    StartedProgram program(adopted);
    program.Start();
    if (const char* waiting = std::getenv(kWaitingVariable)) Form21->WaitingBytes = std::stoull(waiting);
    std::function<void()> pause;
    if (const char* paused = std::getenv(kPauseVariable))
        pause = [paused] {
            std::ofstream(paused).put('\n');
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (std::filesystem::exists(paused) && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
    ImportThroughTheDialog(std::string(road) == "fixed" ? Road::Fixed : Road::Spreadsheet, file, pause);
    // The count the import leaves in the progress window waits for no one here.
    std::fflush(stdout);
    std::_Exit(0);
}

// The second program of a test, started beside the first: its start, with what it said written
// down a message a line.
TEST(CutOffImportChild, StartsAndWritesWhatItSays) {
    const char* folder = std::getenv(kFolderVariable);
    const char* said = std::getenv(kSaidVariable);
    if (!folder || !said) GTEST_SKIP() << "started by CutOffImport only";
    ProgramFolder adopted(ProgramFolder::Existing{folder});
    StartedProgram program(adopted);
    // What it is asked, it answers as the default does.
    for (int i = 0; i < 4; ++i) program.Dialogs().AnswerMessage(IDNO);
    program.Start();
    std::ofstream out(said);
    for (const std::string& text : program.Dialogs().MessageTexts()) out << text << "\n";
    out.close();
    std::_Exit(0);
}

}  // namespace
