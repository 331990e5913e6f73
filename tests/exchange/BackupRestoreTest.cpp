// Backup and restore as the user drives them from 数据备份 and 数据恢复: the generations of the
// backup set, the archiver's failures leaving the set and the data as they were, the checks of
// the path, and a restore that replaces the data files from a sound archive and starts the
// program again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>

#include <QCoreApplication>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "core/ServerClock.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "core/Unit1.h"
#include "contents/MergeThread.h"
#include "core/Unit3.h"
#include "exchange/RestoreAtStart.h"
#include "exchange/Unit18.h"
#include "exchange/Unit21.h"
#include "exchange/Unit24.h"
#include "exchange/domain/Archiver.h"
#include "exchange/domain/Backup.h"
#include "exchange/domain/ImportJournal.h"
#include "orders/domain/OrderStore.h"
#include "orders/domain/OrderTable.h"
#include "ArchiverStandIn.h"
#include "app/Program.h"
#include "platform/data/ADO.h"
#include "platform/net/Deploy.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Files.h"
#include "platform/os/Process.h"
#include "platform/text/Gbk.h"
#include "support/ChildTest.h"
#include "support/FileFaults.h"
#include "support/LifeHolder.h"
#include "support/LifeLocks.h"
#include "support/StalledProgram.h"
#include "support/LogCapture.h"
#include "support/SqliteProbe.h"
#include "support/ScriptedDialogs.h"
#include "support/StartedProgram.h"

namespace fs = std::filesystem;

namespace {

using qlktest::ProgramFolder;
using qlktest::StartedProgram;

const char* const kBackedUp = "    数据备份成功！    ";
const char* const kRestored = "    数据恢复成功！    ";

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the archiver as a user would at the shell, for making and reading archives.
std::string Archiver(const std::vector<std::string>& arguments, const fs::path& folder = {}) {
    qlk::os::RunningProgram run({.program = "7zz", .arguments = arguments, .workingDir = folder.string()});
    run.Wait();
    EXPECT_TRUE(run.Succeeded()) << run.Output();
    return run.Output();
}

std::set<std::string> Members(const fs::path& archive) {
    std::set<std::string> names;
    for (const auto& member : qlk::exchange::ParseListing(Archiver({"l", "-slt", "--", archive.string()})))
        names.insert(member.path);
    return names;
}

// A connection of another program to a database file.
class OtherConnection {
public:
    explicit OtherConnection(const fs::path& file) { sqlite3_open(file.c_str(), &db_); }
    ~OtherConnection() { sqlite3_close(db_); }
    void Execute(const char* sql) { ASSERT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    std::string Numbers() {
        std::string numbers;
        sqlite3_exec(
            db_, "select 订单号 from shou order by id",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) += std::string(values[0] ? values[0] : "") + ";";
                return 0;
            },
            &numbers, nullptr);
        return numbers;
    }

private:
    sqlite3* db_ = nullptr;
};

class BackupRestore : public ::testing::Test {
protected:
    BackupRestore() : program_(folder_) {}

    void Start() {
        program_.Start();
        archiveAt_ = (backups_.Path() / "数据备份" / "ordk.de").string();
    }
    // A stand-in archiver that runs `script`, named by the deployment.
    void UseArchiver(const std::string& script, const char* timeoutSeconds) {
        qlktest::UseArchiverStandIn(backups_.Path(), script, timeoutSeconds);
    }
    // 确定 in the mode of `button`, then the dialog's timer until the job is over; `started` runs
    // once the job is on its way.
    void Run(TSpeedButton* button, const std::string& path, const std::function<void()>& started = {}) {
        button->Click();
        Form24->Edit1->SetText(path);
        Form24->SpeedButton6->Click();
        if (started) started();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        captions_.clear();
        while (Form24->Timer1->Enabled()) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the job did not end";
            Form24->Timer1Timer(Form24->Timer1);
            if (Form3->Visible()) captions_.push_back(BusyWindowText());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The busy window's title and, after a '|', the progress in its body.
    static std::string BusyWindowText() {
        return Form3->Caption() + "|" + (Form3->Label1->Visible() ? Form3->Label1->Caption() : "");
    }
    // Whether the busy window showed a text (BusyWindowText) that starts with `start`.
    bool Showed(const std::string& start) const {
        return std::any_of(captions_.begin(), captions_.end(),
                           [&](const std::string& caption) { return caption.rfind(start, 0) == 0; });
    }
    void Backup(const std::string& path, const std::function<void()>& started = {}) {
        Run(Form1->SpeedButton43, path, started);
    }
    void Restore(const std::string& path) {
        AnswerRestoreWarnings(path);
        Run(Form1->SpeedButton45, path);
    }
    // The warning before the dialog, and again at 确定 for an archive other than the one it named.
    void AnswerRestoreWarnings(const std::string& path) {
        program_.Dialogs().AnswerMessage();
        if (path != qlk::core::OfferedRestoreArchive(Form1->AppDir)) program_.Dialogs().AnswerMessage();
    }
    int Orders(const fs::path& file) { return std::stoi(qlktest::Query(file, "select count(*) from shou")[0][0]); }
    void AddOrder(const std::string& number) {
        qlktest::Execute(folder_.OrderDb(), "insert into shou(订单号,tid) values('" + number + "','" + number + "')");
    }
    std::vector<int> EngineCalls() {
        std::vector<int> codes;
        for (const auto& call : dynamic_cast<RecordingPrintEngine&>(*Form1->PrintEngine).Calls())
            codes.push_back(call.code);
        return codes;
    }
    // 数据备份, then 数据恢复, asked for while another job writes the orders: each is refused with its
    // message and lets go of nothing.
    void ExpectBothRefused(const char* backupMessage, const char* restoreMessage, const std::string& when) {
        const std::vector<int> engineCalls = EngineCalls();
        const struct {
            const char* job;
            std::function<void()> ask;
            const char* message;
        } cases[] = {
            {"backup", [&] { Backup(archiveAt_); }, backupMessage},
            {"restore", [&] { Restore(archiveAt_); }, restoreMessage},
        };
        for (const auto& c : cases) {
            program_.Dialogs().AnswerMessage();
            c.ask();
            EXPECT_EQ(program_.Dialogs().Messages().back().text, c.message) << c.job << when;
            EXPECT_EQ(EngineCalls(), engineCalls) << c.job << when << ": nothing was let go";
            EXPECT_TRUE(Form1->ADOConnection2->Connected()) << c.job << when;
        }
        EXPECT_FALSE(fs::exists(fs::path(archiveAt_).parent_path() / "ordk_1.de")) << "no backup was made" << when;
    }
    // The state every ended job leaves: the data open again and the engine attached last.
    void ExpectDataBack() {
        EXPECT_TRUE(Form1->ADOConnection2->Connected());
        EXPECT_TRUE(Form1->ADOConnection1->Connected());
        EXPECT_TRUE(Form1->ADOQuery1->Active());
        EXPECT_TRUE(Form1->MemTableEh1->Active());
        EXPECT_TRUE(Form1->ADOTable1->Active());
        EXPECT_TRUE(Form1->ADOQuerya->Active());
        EXPECT_FALSE(Form3->Visible());
        ASSERT_FALSE(EngineCalls().empty());
        EXPECT_EQ(EngineCalls().back(), tkAttach);
    }

    ProgramFolder folder_;
    ProgramFolder backups_{ProgramFolder::Empty{}};
    StartedProgram program_;
    std::string archiveAt_;
    std::vector<std::string> captions_;  // the busy window's captions while the job ran
};

TEST_F(BackupRestore, BackupKeepsFiveGenerationsAndPacksEveryDataFile) {
    Start();
    std::ofstream(folder_.File("rm.dba")) << "[print]\r\n";
    const fs::path set = fs::path(archiveAt_).parent_path();
    const auto generation = [&](int n) { return set / (n ? "ordk_" + std::to_string(n) + ".de" : "ordk.de"); };
    for (int present : {0, 1, 6}) {
        fs::remove_all(set);
        if (present) fs::create_directory(set);
        for (int n = 0; n < present; ++n) std::ofstream(generation(n)) << "generation " << n;
        program_.Dialogs().AnswerMessage();
        Backup(archiveAt_);
        const std::string what = std::to_string(present) + " present";
        ASSERT_EQ(program_.Dialogs().Messages().back().text, kBackedUp) << what;
        EXPECT_EQ(Members(generation(0)),
                  (std::set<std::string>{"backup.dba", "daviz.dba", "order.dba", "rm.dba", "wetcn.dba"}))
            << what;
        for (int n = 1; n <= 5; ++n) {
            if (n <= present)
                EXPECT_EQ(Read(generation(n)), "generation " + std::to_string(n - 1)) << what << ", " << n;
            else
                EXPECT_FALSE(fs::exists(generation(n))) << what << ", " << n;
        }
        EXPECT_FALSE(fs::exists(generation(6))) << what;
        EXPECT_FALSE(fs::exists(set / "ecte.det")) << what;
        ExpectDataBack();
    }
    EXPECT_FALSE(Form24->Visible());
    EXPECT_EQ(EngineCalls().front(), tkAttach);
    EXPECT_EQ(EngineCalls()[1], tkRelease);
}

TEST_F(BackupRestore, ABackupBesideAWritingConnectionTakesTheCommittedData) {
    Start();
    AddOrder("A1");
    // Another program holds order.dba with a write under way.
    OtherConnection holder(folder_.OrderDb());
    holder.Execute("begin immediate; insert into shou(订单号) values('uncommitted')");
    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_);
    ASSERT_EQ(program_.Dialogs().Messages().back().text, kBackedUp);
    const fs::path out = backups_.Path() / "out";
    Archiver({"e", "-o" + out.string(), "--", archiveAt_, "order.dba"});
    EXPECT_EQ(qlktest::Query(out / "order.dba", "select 订单号 from shou"), (qlktest::Rows{{"A1"}}));
}

// A backup holds no part of an import that had not ended: neither the rows nor the record of a run
// still going on, here or in another program, nor of one cut off on another machine. Restored on
// a machine of any name, the data has no half-imported rows and no record that no start would
// ever take out. A row changed since its import stays, as a start's undo keeps it; the data in
// place is left as it is.
// The databases are copied on the job's thread: 确定 returns while another program still holds
// order.dba, the busy window tells how much is copied, and the copy goes on once the file is free.
// The list stays where the user left it: the backup changed none of its rows.
TEST_F(BackupRestore, ABackupCopiesTheDatabasesBesideTheWindowAndTellsHowFar) {
    Start();
    for (const char* number : {"A1", "A2", "A3"}) AddOrder(number);
    Form1->ADOQuery1->Close();
    Form1->ADOQuery1->SQL()->SetText("select * from shou order by id");
    Form1->ADOQuery1->Open();
    Form1->MemTableEh1->Close();
    Form1->MemTableEh1->Open();
    Form1->MemTableEh1->SetRecNo(3);
    auto holder = std::make_unique<OtherConnection>(folder_.OrderDb());
    holder->Execute("begin exclusive");
    std::string copying;
    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_, [&] {
        Form24->Timer1Timer(Form24->Timer1);
        copying = BusyWindowText();
        holder.reset();
    });
    EXPECT_EQ(copying.rfind("  正在备份数据，请稍等...|已复制0MB/", 0), 0u) << copying;
    ASSERT_EQ(program_.Dialogs().Messages().back().text, kBackedUp);
    EXPECT_TRUE(Showed("  正在备份数据，请稍等...|已写入"));
    const fs::path out = backups_.Path() / "out";
    Archiver({"e", "-o" + out.string(), "--", archiveAt_, "order.dba"});
    EXPECT_EQ(qlktest::Query(out / "order.dba", "select 订单号 from shou order by id"),
              (qlktest::Rows{{"A1"}, {"A2"}, {"A3"}}));
    ExpectDataBack();
    EXPECT_EQ(Form1->MemTableEh1->RecNo(), 3);
}

TEST_F(BackupRestore, ABackupLeavesOutTheRowsAndRecordsOfImportsThatHadNotEnded) {
    Start();
    AddOrder("before");
    TADOConnection orders;
    orders.SetConnectionString(folder_.OrderDb().string());
    orders.Open();
    qlk::exchange::ImportJournal running(orders, (backups_.Path() / "running.csv").string(),
                                         qlk::exchange::ImportAgain::AsksToSkipStored);
    orders.BeginTrans();
    for (const char* number : {"R1", "R2"}) {
        orders.Execute("insert into shou(订单号,tid,姓名) values(?,?,'顾客')", {Variant(number), Variant(number)});
        running.Added(orders.LastInsertRowId());
    }
    running.Commit(false);
    orders.Execute("update shou set 详细地址='文三路2号' where 订单号='R2'");
    // A run of another machine cut off, recorded by an older program: no start here judges it.
    AddOrder("L1");
    qlktest::Execute(folder_.OrderDb(),
                     "insert into import_journal(station,file,first_id,last_id) select "
                     "'another-machine:12:x','lan.csv',max(id),max(id) from shou");

    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_);
    ASSERT_EQ(program_.Dialogs().Messages().back().text, kBackedUp);
    const fs::path out = backups_.Path() / "out";
    Archiver({"e", "-o" + out.string(), "--", archiveAt_, "order.dba"});
    EXPECT_EQ(qlktest::Query(out / "order.dba", "select 订单号 from shou order by id"),
              (qlktest::Rows{{"before"}, {"R2"}}));
    EXPECT_EQ(qlktest::Query(out / "order.dba", "select count(*) from import_journal")[0][0], "0");
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select 订单号 from shou order by id"),
              (qlktest::Rows{{"before"}, {"R1"}, {"R2"}, {"L1"}}));
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select file from import_journal group by file order by min(id)"),
              (qlktest::Rows{{"running.csv"}, {"lan.csv"}}));
}

TEST_F(BackupRestore, AFailedOrStuckArchiverLeavesTheSetAsItWas) {
    struct Case {
        const char* script;
        const char* timeout;
        const char* message;
        bool outlivesTheTimeOut = false;
    } cases[] = {
        {"exit 2", "60", "数据备份失败：文件无法读取，可能已损坏或不是备份文件。原有备份文件未改动。"},
        {"exit 1", "60", "数据备份失败：压缩程序出错（代码1）。原有备份文件未改动。"},
        {"exec sleep 30", "1", "数据备份失败：压缩程序超时未完成，已停止。原有备份文件未改动。", true},
    };
    Start();
    const fs::path set = fs::path(archiveAt_).parent_path();
    fs::create_directory(set);
    std::ofstream(set / "ordk.de") << "the last backup";
    for (const Case& c : cases) {
        UseArchiver(c.script, c.timeout);
        // The second of the time-out passes on the clock the run is measured with, not in waiting.
        std::optional<qlktest::FakeTicks> clock;
        if (c.outlivesTheTimeOut) clock.emplace();
        program_.Dialogs().AnswerMessage();
        Backup(archiveAt_, [&clock] {
            if (!clock) return;
            // The time-out counts from the archiver's start, once the databases are copied.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (Form3->Label1->Caption().find("已写入") == std::string::npos && Form24->Timer1->Enabled() &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                Form24->Timer1Timer(Form24->Timer1);
            }
            clock->Advance(1000);
        });
        EXPECT_EQ(program_.Dialogs().Messages().back().text, c.message) << c.script;
        EXPECT_EQ(Read(set / "ordk.de"), "the last backup") << c.script;
        EXPECT_EQ(std::distance(fs::directory_iterator(set), fs::directory_iterator()), 1) << c.script;
        ExpectDataBack();
    }
}

// A backup that finds a disk full names it: the backup folder's, where the archiver writes the new
// archive (a real archiver, whose writes the system cuts off at a file size), or the temporary
// folder's, where the data files are copied first. The set and the data stay as they were. So
// does a restore whose extraction finds the program folder's disk full.
TEST_F(BackupRestore, ABackupOrARestoreOnAFullDiskNamesTheDiskThatIsFull) {
    Start();
    const fs::path set = fs::path(archiveAt_).parent_path();
    fs::create_directory(set);
    std::ofstream(set / "ordk.de") << "the last backup";
    AddOrder("A1");
    const struct {
        const char* disk;
        const char* archiver;  // none: the deployment's
        unsigned long limit;   // bytes a file of this program may take while the backup starts; 0: any
        std::string message;
    } cases[] = {
        {"the backup folder's", "trap '' XFSZ; ulimit -f 1; exec 7zz \"$@\"", 0,
         "数据备份失败：备份文件所在的磁盘已满，请清理磁盘或更换备份文件位置后重试。原有备份文件未改动。"},
        {"the temporary folder's", nullptr, 4096,
         "数据备份失败：临时文件夹（" + fs::temp_directory_path().string() +
             "）所在的磁盘已满，请清理该磁盘后重试。原有备份文件未改动。"},
    };
    const DeploySettings deployed = Deploy();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        SetDeploy(deployed);
        if (c.archiver) UseArchiver(c.archiver, "60");
        std::optional<qlktest::FileSizeLimit> full;
        if (c.limit) full.emplace(c.limit);
        program_.Dialogs().AnswerMessage();
        Backup(archiveAt_, [&full] {
            // The copies are written beside the window: the disk stays full until they are done.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (full && Form24->Timer1->Enabled() && Form3->Label1->Caption().find("已写入") == std::string::npos &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                Form24->Timer1Timer(Form24->Timer1);
            }
            full.reset();
        });
        EXPECT_EQ(program_.Dialogs().Messages().back().text, c.message);
        EXPECT_EQ(Read(set / "ordk.de"), "the last backup");
        EXPECT_EQ(std::distance(fs::directory_iterator(set), fs::directory_iterator()), 1);
        ExpectDataBack();
        EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select 订单号 from shou"), (qlktest::Rows{{"A1"}}));
    }

    SetDeploy(deployed);
    const std::string backup = (backups_.Path() / "ordk.de").string();
    program_.Dialogs().AnswerMessage();
    Backup(backup);
    ASSERT_EQ(program_.Dialogs().Messages().back().text, kBackedUp);
    AddOrder("A2");
    UseArchiver("trap '' XFSZ; ulimit -f 1; exec 7zz \"$@\"", "60");
    program_.Dialogs().AnswerMessage();
    Restore(backup);
    EXPECT_EQ(program_.Dialogs().Messages().back().text,
              "数据恢复失败：软件所在的磁盘已满，请清理磁盘后重试，数据未改动。");
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select 订单号 from shou order by id"),
              (qlktest::Rows{{"A1"}, {"A2"}}));
    EXPECT_TRUE(program_.Shell().Starts().empty());
    ExpectDataBack();
}

TEST_F(BackupRestore, PathsThatCannotServeAreRefusedBeforeAnythingIsLetGo) {
    Start();
    const std::string base = backups_.Path().string();
    struct Case {
        TSpeedButton* TForm1::*button;
        std::string path;
        const char* message;
    } cases[] = {
        {&TForm1::SpeedButton43, base + "/backup.de", "文件名错误!"},
        {&TForm1::SpeedButton43, base + "/ORDK.DE", "文件名错误!"},
        {&TForm1::SpeedButton43, "ordk.de", "文件名错误!"},
        {&TForm1::SpeedButton43, base + "/no/such/ordk.de", "写入失败，请更换备份文件位置！"},
        {&TForm1::SpeedButton45, base + "/ordk.DE", "文件格式错误!"},
        {&TForm1::SpeedButton45, base + "/missing.de", "没有发现备份文件！"},
    };
    for (const Case& c : cases) {
        if (c.button == &TForm1::SpeedButton45) program_.Dialogs().AnswerMessage();
        program_.Dialogs().AnswerMessage();
        Run(Form1->*c.button, c.path);
        EXPECT_EQ(program_.Dialogs().Messages().back().text, c.message) << c.path;
        EXPECT_EQ(TIniFile(folder_.File("daviz.dba").string()).ReadString("sec1", "dir", ""), c.path);
        EXPECT_TRUE(Form24->Visible()) << c.path;
    }
    EXPECT_EQ(EngineCalls(), std::vector<int>{tkAttach});

    // In LAN mode the share's files are in use on other machines.
    std::ofstream(backups_.Path() / "ordk.de") << "x";
    Form1->Edit21->SetText("server1");
    program_.Dialogs().AnswerMessage().AnswerMessage();  // the warning before the dialog, the refusal
    Run(Form1->SpeedButton45, base + "/ordk.de");
    EXPECT_EQ(program_.Dialogs().Messages().back().text,
              "内网共享模式下不能恢复数据：共享的数据文件正被其他电脑使用，请在存放数据的电脑上恢复！");
    EXPECT_TRUE(program_.Shell().Starts().empty());
}

TEST_F(BackupRestore, RestoreReplacesTheDataFilesAndStartsTheProgramAgain) {
    Start();
    AddOrder("kept");
    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_);
    // What the archive must not bring: a program file, a file in a folder and a data file no
    // backup of the program holds.
    const fs::path extra = backups_.Path() / "extra";
    fs::create_directories(extra / "sub");
    std::ofstream(extra / "qlkdesk") << "not the program";
    std::ofstream(extra / "sub" / "daviz.dba") << "[sec1]\r\ndir=elsewhere\r\n";
    std::ofstream(extra / "extra.dba") << "no database";
    Archiver({"a", "--", archiveAt_, "qlkdesk", "sub", "extra.dba"}, extra);

    AddOrder("after the backup");
    TIniFile(folder_.File("daviz.dba").string()).WriteString("sec1", "marker", "after");
    // Another program has order.dba open and reads it after the restore.
    OtherConnection reader(folder_.OrderDb());
    EXPECT_NE(reader.Numbers().find("after the backup"), std::string::npos);

    program_.Dialogs().AnswerMessage();
    Restore(archiveAt_);
    EXPECT_EQ(program_.Dialogs().Messages().back().text, kRestored);
    EXPECT_EQ(program_.Dialogs().Messages().back().caption, "数据恢复");
    // The check and the switch run beside the window, which tells them.
    EXPECT_TRUE(Showed("  正在恢复数据，请稍等...|正在检查备份的数据")) << testing::PrintToString(captions_);
    ASSERT_EQ(program_.Shell().Starts().size(), 1u);
    EXPECT_EQ(program_.Shell().Starts()[0].program, folder_.File("qlkdesk").string());
    EXPECT_EQ(program_.Shell().Starts()[0].arguments, std::vector<std::string>{"-h"});
    EXPECT_TRUE(qlk::core::EndRequested());
    EXPECT_EQ(
        qlktest::Query(folder_.OrderDb(), "select 订单号 from shou where 订单号 like 'kept' or 订单号 like 'after%'"),
        (qlktest::Rows{{"kept"}}));
    EXPECT_EQ(TIniFile(folder_.File("daviz.dba").string()).ReadString("sec1", "marker", ""), "");
    EXPECT_EQ(TIniFile(folder_.File("daviz.dba").string()).ReadString("sec1", "dir", ""), archiveAt_);
    EXPECT_EQ(Read(folder_.File("qlkdesk")), "\n");
    EXPECT_FALSE(fs::exists(folder_.File("sub")));
    EXPECT_FALSE(fs::exists(folder_.File("extra.dba")));
    EXPECT_EQ(reader.Numbers().find("after the backup"), std::string::npos);
    EXPECT_NE(reader.Numbers().find("kept"), std::string::npos);
}

// In LAN mode the data server's other users read and write the databases: a restore leaves each
// with the mode it had.
TEST_F(BackupRestore, RestoredDatabasesKeepTheModesTheFilesHad) {
    Start();
    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_);
    using fs::perms;
    const perms shared = perms::owner_read | perms::owner_write | perms::group_read | perms::group_write |
                         perms::others_read | perms::others_write;
    const perms groupOnly = perms::owner_read | perms::owner_write | perms::group_read | perms::group_write;
    fs::permissions(folder_.OrderDb(), shared, fs::perm_options::replace);
    fs::permissions(folder_.BackupDb(), groupOnly, fs::perm_options::replace);
    program_.Dialogs().AnswerMessage();
    Restore(archiveAt_);
    ASSERT_EQ(program_.Dialogs().Messages().back().text, kRestored);
    EXPECT_EQ(fs::status(folder_.OrderDb()).permissions(), shared);
    EXPECT_EQ(fs::status(folder_.BackupDb()).permissions(), groupOnly);
}

// 取消 on the busy window while the archiver still reads the backup file ends it: the data is
// taken back unchanged, nothing is staged, the user is told that nothing was restored, and the
// program goes on.
TEST_F(BackupRestore, ACancelWhileTheBackupIsReadChangesNothing) {
    Start();
    AddOrder("current");
    const qlktest::StalledProgram stalled(backups_.Path() / "archiver.pid");
    UseArchiver(stalled.Script(), "120");
    const fs::path backup = backups_.Path() / "ordk.de";
    std::ofstream(backup) << "a backup";
    AnswerRestoreWarnings(backup.string());
    Form1->SpeedButton45->Click();
    Form24->Edit1->SetText(backup.string());
    Form24->SpeedButton6->Click();
    ASSERT_TRUE(Form3->Visible());
    ASSERT_TRUE(Form3->Button2->Visible());
    EXPECT_EQ(Form3->Button2->Caption(), "取消");
    EXPECT_TRUE(stalled.WaitUntilRunning([] { Form24->Timer1Timer(Form24->Timer1); }));
    program_.Dialogs().AnswerMessage();
    Form3->Button2->Click();
    EXPECT_FALSE(Form24->Timer1->Enabled());
    ExpectDataBack();
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select 订单号 from shou"), (qlktest::Rows{{"current"}}));
    EXPECT_TRUE(program_.Shell().Starts().empty());
    ASSERT_EQ(program_.Dialogs().Messages().size(), 3u) << "the warnings, then what the cancel did";
    EXPECT_EQ(program_.Dialogs().Messages()[2].text, "数据恢复已取消，数据未改动。");
    EXPECT_FALSE(fs::exists(folder_.File("restoring")));
    EXPECT_TRUE(stalled.Ended()) << "the archiver still runs";
}

// 取消 on the busy window while the archiver writes the new backup ends it: the set of backups is
// as it was, no new archive is left, the data is taken back and the user is told.
TEST_F(BackupRestore, ACancelWhileTheBackupIsWrittenLeavesTheSetAsItWas) {
    Start();
    const qlktest::StalledProgram stalled(backups_.Path() / "archiver.pid");
    // It has begun the new archive and goes on writing it.
    UseArchiver("for a; do case \"$a\" in *ordk.de.new) echo part > \"$a\";; esac; done; " + stalled.Script(), "120");
    fs::create_directories(fs::path(archiveAt_).parent_path());
    std::ofstream(archiveAt_) << "an earlier backup";
    Form1->SpeedButton43->Click();
    Form24->Edit1->SetText(archiveAt_);
    Form24->SpeedButton6->Click();
    ASSERT_TRUE(Form3->Visible());
    ASSERT_TRUE(Form3->Button2->Visible());
    EXPECT_EQ(Form3->Button2->Caption(), "取消");
    EXPECT_TRUE(stalled.WaitUntilRunning([] { Form24->Timer1Timer(Form24->Timer1); }));
    ASSERT_TRUE(fs::exists(archiveAt_ + ".new"));
    program_.Dialogs().AnswerMessage();
    Form3->Button2->Click();
    EXPECT_FALSE(Form24->Timer1->Enabled());
    ExpectDataBack();
    EXPECT_EQ(program_.Dialogs().MessageTexts(), std::vector<std::string>{"数据备份已取消，原有备份文件未改动。"});
    EXPECT_EQ(Read(archiveAt_), "an earlier backup");
    EXPECT_FALSE(fs::exists(archiveAt_ + ".new"));
    EXPECT_FALSE(fs::exists(fs::path(archiveAt_).parent_path() / "ordk_1.de"));
    EXPECT_TRUE(stalled.Ended()) << "the archiver still runs";
}

TEST_F(BackupRestore, ADamagedOrForeignArchiveChangesNothing) {
    Start();
    const fs::path parts = backups_.Path() / "parts";
    fs::create_directory(parts);
    fs::copy_file(folder_.BackupDb(), parts / "backup.dba");
    std::ofstream(parts / "order.dba") << std::string(8192, 'x');
    const std::string damaged = (backups_.Path() / "damaged.de").string();
    Archiver({"a", "-t7z", "--", damaged, "order.dba", "backup.dba"}, parts);
    const std::string foreign = (backups_.Path() / "foreign.de").string();
    std::ofstream(foreign) << "not an archive";
    AddOrder("current");
    struct Case {
        std::string archive;
        const char* message;
    } cases[] = {
        {damaged, "数据恢复失败：备份文件中的数据库已损坏，数据未改动。"},
        {foreign, "数据恢复失败：文件无法读取，可能已损坏或不是备份文件，数据未改动。"},
    };
    for (const Case& c : cases) {
        program_.Dialogs().AnswerMessage();
        Restore(c.archive);
        EXPECT_EQ(program_.Dialogs().Messages().back().text, c.message) << c.archive;
        EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select count(*) from shou where 订单号='current'"),
                  (qlktest::Rows{{"1"}}));
        EXPECT_TRUE(program_.Shell().Starts().empty());
        ExpectDataBack();
    }
}

// A backup or a restore asked for while this program's import runs is refused as such, and the
// import goes on to its end: neither lets go of the files under the import. The import ends with
// the merge run it starts: a backup or a restore is refused until that run has shown the list.
TEST_F(BackupRestore, ABackupOrARestoreDuringAnImportSaysTheImportRunsAndLeavesItAlone) {
    Start();
    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_);
    const std::string file = (backups_.Path() / "orders.csv").string();
    std::ofstream(file, std::ios::binary) << qlk::gbk::FromUtf8("订单号,收件人,电话\r\nA,甲,13800000001\r\n");
    Form18->Show();
    Form18->RadioButton4->SetChecked(true);
    Form18->Edit2->SetText(file);
    Form18->SpeedButton6->Click();
    if (Form18->SheetReadThread) Form18->SheetReadThread->WaitFor();
    Form21->SpeedButton3->Click();
    ASSERT_TRUE(Form18->ImportRunning());
    const char* const backupRefused = "正在导入订单，请等这次导入完成后再备份数据！";
    const char* const restoreRefused = "正在导入订单，请等这次导入完成后再恢复数据！";
    ExpectBothRefused(backupRefused, restoreRefused, "");

    Form21->Timer2Timer(Form21->Timer2);
    while (Form21->Timer1->Enabled()) Form21->Timer1Timer(Form21->Timer1);
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select 订单号 from shou"), (qlktest::Rows{{"A"}}));
    EXPECT_TRUE(program_.Shell().Starts().empty());
    // The merge run waits for the window's thread, which the test holds.
    ASSERT_NE(Form1->MergeThread, nullptr);
    ASSERT_FALSE(Form1->MergeThread->Finished());
    ExpectBothRefused(backupRefused, restoreRefused, " while the merge runs");
    Form1->MergeThread->WaitFor();
    EXPECT_TRUE(Form1->ADOQuery1->Active());
    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_);
    EXPECT_EQ(program_.Dialogs().Messages().back().text, kBackedUp) << "the import has ended";
}

// The merge run after a 下载 or after 确定 of the order form writes the files as the import's
// does: a backup or a restore asked for meanwhile is refused naming it, and goes once it is over.
TEST_F(BackupRestore, ABackupOrARestoreDuringTheMergeAfterADownloadOrASaveSaysTheMergeRuns) {
    Start();
    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_);
    const struct {
        const char* start;
        std::function<void()> asks;
    } merges[] = {
        {" after 下载", [] {}},
        {" after 确定",
         [] {
             qlk::contents::AskOfNextMerge({{"A"}, [] {}});
         }},
    };
    for (const auto& merge : merges) {
        merge.asks();
        Form1->OrdersChanged = 1;
        Form1->StartMergeRun();
        // The run waits for the window's thread, which the test holds.
        ASSERT_NE(Form1->MergeThread, nullptr);
        ASSERT_FALSE(Form1->MergeThread->Finished());
        ExpectBothRefused("正在合并订单，请等这次合并完成后再备份数据！",
                          "正在合并订单，请等这次合并完成后再恢复数据！", merge.start);
        Form1->MergeThread->WaitFor();
    }
    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_);
    EXPECT_EQ(program_.Dialogs().Messages().back().text, kBackedUp) << "the merge has ended";
}

// A merge asked for while a backup has let go of the data (a 下载 ending meanwhile) waits for the
// backup and runs once the data is open again.
TEST_F(BackupRestore, AMergeAskedForDuringABackupRunsAfterIt) {
    Start();
    TThread* before = Form1->MergeThread;
    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_, [&] {
        Form1->OrdersChanged = 1;
        Form1->StartMergeRun();
        EXPECT_EQ(Form1->MergeThread, before) << "no merge runs on the files the backup copies";
    });
    EXPECT_EQ(program_.Dialogs().Messages().back().text, kBackedUp);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Form1->MergeThread == before && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_NE(Form1->MergeThread, before) << "the merge asked for during the backup was lost";
    Form1->MergeThread->WaitFor();
    EXPECT_EQ(Form1->OrdersChanged, 0) << "the merge ran on the data open again";
    EXPECT_TRUE(Form1->ADOQuery1->Active());
}

// The warning before a restore names the backup time of the archive it offers, and again at 确定
// that of another archive chosen, and says what the restored data no longer holds.
TEST_F(BackupRestore, TheRestoreWarningNamesTheBackupTimeAndWhatTheRestoredDataNoLongerHolds) {
    Start();
    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_);
    const std::string older = (fs::path(archiveAt_).parent_path() / "ordk_1.de").string();
    fs::copy_file(archiveAt_, older);
    auto writtenAt = [](const std::string& file, int day, int hour, int minute) {
        std::tm utc{};
        utc.tm_year = 2026 - 1900;
        utc.tm_mon = 11;
        utc.tm_mday = day;
        utc.tm_hour = hour;
        utc.tm_min = minute;
        const timespec when[2] = {{::timegm(&utc), 0}, {::timegm(&utc), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), when, 0), 0);
    };
    writtenAt(archiveAt_, 14, 2, 0);
    writtenAt(older, 1, 1, 30);
    // The list shows the server's time (UTC+8), here 5 minutes ahead of the machine's clock,
    // whatever zone the machine is set to: the backup time is given by the same clock.
    Form1->Link.ServerClockBase = qlk::core::SystemUnixSeconds() + qlk::core::kServerZoneSeconds + 300 -
                                  static_cast<std::int64_t>(GetTickCount64() / 1000);
    const std::string noLonger =
        "\n恢复后，备份时间之后获取的快递单号、打印和发货都将不复存在，这些订单将显示为未获取单号、未打印、未发货。";
    const std::string words = "请注意原数据库的备份时间，新数据库将完全被原数据库在备份之前的数据替换！";
    program_.Dialogs().AnswerMessage().AnswerMessage().AnswerMessage();
    Run(Form1->SpeedButton45, older);
    const std::vector<std::string> shown = program_.Dialogs().MessageTexts();
    ASSERT_EQ(shown.size(), 4u) << testing::PrintToString(shown);
    EXPECT_EQ(shown[1], words + "\n备份文件“" + archiveAt_ + "”的备份时间：2026-12-14 10:05:00。" + noLonger);
    EXPECT_EQ(shown[2], words + "\n备份文件“" + older + "”的备份时间：2026-12-01 09:35:00。" + noLonger);
    EXPECT_EQ(shown[3], kRestored);
}

// A restore asked for while another program runs on the data is refused at once, before anything
// is read or let go, naming the program and its machine, also while that program holds the
// database (a batch writing).
TEST_F(BackupRestore, ARestoreBesideAnotherRunningProgramIsRefusedAtOnceNamingIt) {
    Start();
    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_);
    AddOrder("after the backup");
    pid_t holder = qlktest::Running();
    const std::string station = qlktest::StationOfThisMachine(holder, "printing");
    const std::string named = "本机的另一个程序（进程号" + std::to_string(holder) + "）";
    qlktest::End(holder);
    holder = qlktest::Running(station, folder_.Path());
    const std::vector<int> engineCalls = EngineCalls();
    {
        OtherConnection batch(folder_.OrderDb());
        batch.Execute("begin immediate; update shou set 快单打印=1");
        program_.Dialogs().AnswerMessage().AnswerMessage();
        Run(Form1->SpeedButton45, archiveAt_);
        batch.Execute("rollback");
    }
    qlktest::End(holder);
    EXPECT_EQ(program_.Dialogs().Messages().back().text,
              "数据恢复失败：" + named +
                  "正在运行；恢复数据时不能有其他程序使用这些数据，请关闭那个程序后重试，数据未改动。");
    EXPECT_EQ(EngineCalls(), engineCalls) << "nothing was let go";
    EXPECT_FALSE(fs::exists(folder_.File("restoring")));
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select count(*) from shou where 订单号='after the backup'")[0][0],
              "1");
}

// A program that may still run on the data (another machine's, whose lock cannot be seen here) is
// named in a question, 否 its default: 否 restores nothing, 是 restores.
TEST_F(BackupRestore, AProgramThatMayStillRunIsAskedAboutAndOnlyYesRestores) {
    Start();
    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_);
    AddOrder("after the backup");
    qlktest::End(qlktest::Running(qlktest::StationOfAnotherMachine(12, "gone"), folder_.Path()));
    const std::string question = "电脑“another-" + qlk::os::HostName() +
                                 "”上的程序（进程号12）可能仍在运行，无法确定那个程序是否已经结束。恢复数据将替换这些"
                                 "数据，那个程序此后写入的数据将会丢失。\n如确定那个程序已经结束，请点“是”继续恢复；"
                                 "否则请点“否”，关闭那个程序后再恢复。";
    for (const int answer : {IDNO, IDYES}) {
        program_.Dialogs().AnswerMessage().AnswerMessage(answer);
        if (answer == IDYES) program_.Dialogs().AnswerMessage();
        Run(Form1->SpeedButton45, archiveAt_);
        const auto& shown = program_.Dialogs().Messages();
        const auto asked =
            std::find_if(shown.rbegin(), shown.rend(), [&](const auto& m) { return m.text == question; });
        ASSERT_NE(asked, shown.rend());
        EXPECT_EQ(asked->flags & MB_DEFBUTTON2, static_cast<unsigned>(MB_DEFBUTTON2)) << "否 is the default";
        EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select count(*) from shou where 订单号='after the backup'")[0][0],
                  answer == IDYES ? "0" : "1");
    }
    EXPECT_EQ(program_.Dialogs().Messages().back().text, kRestored);
}

TEST_F(BackupRestore, ARestoreThatCannotTakeTheSecondDatabaseChangesNothing) {
    Start();
    program_.Dialogs().AnswerMessage();
    Backup(archiveAt_);
    AddOrder("after the backup");
    TIniFile(folder_.File("daviz.dba").string()).WriteString("sec1", "marker", "after");
    // Another program is writing to backup.dba and keeps it.
    OtherConnection holder(folder_.BackupDb());
    holder.Execute("begin immediate; insert into shou(订单号) values('held')");
    const std::string orders = Read(folder_.OrderDb());
    const std::string archive = Read(folder_.BackupDb());

    program_.Dialogs().AnswerMessage();
    Restore(archiveAt_);
    EXPECT_EQ(program_.Dialogs().Messages().back().text,
              "数据恢复失败：数据库无法写入，请关闭其他使用数据的程序后重试，数据未改动。");
    EXPECT_EQ(Read(folder_.OrderDb()), orders);
    EXPECT_EQ(Read(folder_.BackupDb()), archive);
    EXPECT_EQ(TIniFile(folder_.File("daviz.dba").string()).ReadString("sec1", "marker", ""), "after");
    EXPECT_FALSE(fs::exists(folder_.File("restoring")));
    EXPECT_FALSE(fs::exists(folder_.File("restore.plan")));
    EXPECT_TRUE(program_.Shell().Starts().empty());
    ExpectDataBack();
}

// The disk must hold the peak of the restore: the extracted files, and each database grown to its
// restored size beside the journal of its old content.
TEST_F(BackupRestore, AnArchiveLargerThanTheDiskTakesIsRefusedBeforeExtracting) {
    Start();
    const fs::path extracted = backups_.Path() / "extracted";
    std::ofstream(backups_.Path() / "huge.de") << "listed only";
    AddOrder("current");
    const std::uint64_t available = fs::space(folder_.Path()).available;
    struct Case {
        std::uint64_t orders;  // order.dba's listed size
        const char* needed;    // how the message begins
    } cases[] = {
        {9000000000000000, "数据恢复失败：备份文件解压后需要171661377"},
        // Fits beside the old files, but not twice over.
        {available / 10 * 6, "数据恢复失败：备份文件解压后需要"},
    };
    for (const Case& c : cases) {
        UseArchiver(
            "case \"$1\" in\n"
            "l) printf 'Path = huge.de\\nType = 7z\\n\\n----------\\nPath = order.dba\\nSize = " +
                std::to_string(c.orders) +
                "\\nAttributes = A -rw-r--r--\\n\\nPath = backup.dba\\nSize = 8192\\n"
                "Attributes = A -rw-r--r--\\n\\n' ;;\n"
                "*) touch '" +
                extracted.string() + "' ;;\nesac",
            "60");
        program_.Dialogs().AnswerMessage();
        Restore((backups_.Path() / "huge.de").string());
        const std::string message = program_.Dialogs().Messages().back().text;
        EXPECT_TRUE(message.starts_with(c.needed)) << message;
        EXPECT_TRUE(message.ends_with("MB可用，请清理磁盘后重试，数据未改动。")) << message;
        EXPECT_FALSE(fs::exists(extracted)) << "nothing is extracted";
        EXPECT_FALSE(fs::exists(folder_.File("restoring")));
        EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select count(*) from shou where 订单号='current'"),
                  (qlktest::Rows{{"1"}}));
        ExpectDataBack();
    }
}

// 浏览 opens in the folder of the path shown, or the nearest one above it while it does not exist
// yet, with the file name shown; cancelling keeps the path.
TEST_F(BackupRestore, BrowseOpensAtThePathShown) {
    Start();
    const fs::path base = backups_.Path();
    fs::create_directory(base / "旧备份");
    const struct {
        TSpeedButton* TForm1::*button;
        fs::path shown;
        fs::path folder;
    } cases[] = {
        {&TForm1::SpeedButton43, base / "旧备份" / "ordk.de", base / "旧备份"},
        {&TForm1::SpeedButton43, base / "新备份" / "每天" / "ordk.de", base},
        {&TForm1::SpeedButton45, base / "旧备份" / "ordk_1.de", base / "旧备份"},
    };
    for (const auto& c : cases) {
        if (c.button == &TForm1::SpeedButton45) program_.Dialogs().AnswerMessage();
        (Form1->*c.button)->Click();
        Form24->Edit1->SetText(c.shown.string());
        program_.Dialogs().AnswerFile(std::nullopt);
        Form24->SpeedButton1->Click();
        const qlk::vcl::FileRequest& request = program_.Dialogs().FileDialogs().back();
        EXPECT_EQ(request.save, c.button == &TForm1::SpeedButton43) << c.shown;
        EXPECT_EQ(request.initialDir, c.folder.string()) << c.shown;
        EXPECT_EQ(request.fileName, c.shown.filename().string()) << c.shown;
        EXPECT_EQ(Form24->Edit1->Text(), c.shown.string());
        Form24->Hide();
    }
}

// Another program's restore gives the archive a new stamp as it gives the order file one: the
// history's 修改, 删除 and 撤回至订单处理 by the ids and tids they read before it write nothing into
// the restored data.
TEST_F(BackupRestore, HistoryWritesByIdsReadBeforeAnotherProgramsRestoreWriteNothing) {
    qlktest::Execute(folder_.BackupDb(), "insert into shou(订单号,tid,姓名,outb) values('H1','H1','收件人1',2)");
    // The backup holds another archived order under the same id and tid.
    const ProgramFolder parts{ProgramFolder::Empty{}};
    fs::copy(folder_.Path(), parts.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    qlktest::Execute(parts.BackupDb(), "update shou set 订单号='R1', 姓名='恢复1'");
    const std::string archive = (backups_.Path() / "ordk.de").string();
    Archiver({"a", "-t7z", "--", archive, "order.dba", "backup.dba"}, parts.Path());
    Start();
    const Variant id(std::stoi(qlktest::Query(folder_.BackupDb(), "select id from shou where 订单号='H1'")[0][0]));

    const std::string dir = folder_.Path().string() + "/";
    qlk::exchange::RestoreJob restore({.program = "7zz"}, {dir, dir + "order.dba", dir + "backup.dba"}, archive);
    qlk::exchange::JobState state;
    while ((state = restore.Poll()) == qlk::exchange::JobState::Running)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(state, qlk::exchange::JobState::Done) << restore.Failure();
    const qlktest::Rows restored = {{"R1", "恢复1", "", "2"}};
    const auto archived = [&] {
        return qlktest::Query(folder_.BackupDb(), "select 订单号,姓名,coalesce(卖家备注,''),outb from shou");
    };
    ASSERT_EQ(archived(), restored);

    qlk::orders::OrderStore store = qlk::orders::StoreOf(Form1->RunSession());
    const struct {
        const char* command;
        std::function<void()> write;
    } commands[] = {
        {"修改",
         [&] {
             store.WriteArchived(id, {{"卖家备注", Variant("typed")}});
         }},
        {"删除订单", [&] { store.DeleteArchived({.rows = {id}}); }},
        {"撤回至订单处理", [&] { store.TakeBackFromArchive("H1"); }},
    };
    for (const auto& c : commands) {
        EXPECT_THROW(c.write(), EDataSwitched) << c.command;
        EXPECT_EQ(archived(), restored) << c.command;
        EXPECT_TRUE(qlktest::Query(folder_.OrderDb(), "select 1 from shou where tid='H1'").empty()) << c.command;
    }
    // The run takes the restored data and says so once.
    program_.Dialogs().AnswerMessage();
    TThread::CheckSynchronize();
}

TEST_F(BackupRestore, TheRestoreDialogOffersTheArchiveLastUsed) {
    Start();
    const std::string used = (backups_.Path() / "elsewhere" / "ordk.de").string();
    TIniFile(folder_.File("daviz.dba").string()).WriteString("sec1", "dir", used);
    program_.Dialogs().AnswerMessage();  // the warning before the dialog
    Form1->SpeedButton45->Click();
    EXPECT_EQ(Form24->Edit1->Text(), used);
    Form24->Hide();
    Form1->SpeedButton43->Click();
    EXPECT_NE(Form24->Edit1->Text(), used) << "a backup offers the usual place";
}

// ---- the switch of a restore, killed at each of its steps

namespace {

std::string Setting(const fs::path& file) { return TIniFile(file.string()).ReadString("test", "set", ""); }

// The set of data files in `folder`: "old", "new" or "mixed".
std::string DataSet(const fs::path& folder) {
    const auto marker = [](const fs::path& db) {
        return qlktest::Query(db, "select 订单号 from shou where 订单号 like 'set-%'")[0][0].substr(4);
    };
    const std::set<std::string> found = {marker(folder / "order.dba"), marker(folder / "backup.dba"),
                                         Setting(folder / "daviz.dba"), Setting(folder / "rm.dba")};
    return found.size() == 1 ? *found.begin() : "mixed";
}

// What the child restore of the kill test is given.
const char* const kRestoreFolder = "QLK_TEST_RESTORE_FOLDER";
const char* const kRestoreArchive = "QLK_TEST_RESTORE_ARCHIVE";
const char* const kRestoreKilledAt = "QLK_TEST_RESTORE_KILLED_AT";

void MarkSet(const fs::path& folder, const std::string& set) {
    for (const char* db : {"order.dba", "backup.dba"})
        qlktest::Execute(folder / db, "insert into shou(订单号) values('set-" + set + "')");
    for (const char* settings : {"daviz.dba", "rm.dba"})
        TIniFile((folder / settings).string()).WriteString("test", "set", set);
}

}  // namespace

// A program folder with the old set of data files, and an archive of a new set.
class RestoreSwitch : public ::testing::Test {
protected:
    RestoreSwitch() {
        MarkSet(current_.Path(), "old");
        MarkSet(parts_.Path(), "new");
        Archiver({"a", "-t7z", "--", archive_, "order.dba", "backup.dba", "daviz.dba", "rm.dba"}, parts_.Path());
    }
    ProgramFolder current_;
    ProgramFolder parts_;
    ProgramFolder archives_{ProgramFolder::Empty{}};
    const std::string archive_ = (archives_.Path() / "ordk.de").string();
};

TEST_F(RestoreSwitch, AKillAtAnyStepLeavesTheOldOrTheNewSetOnceTheNextStartRecovers) {
    ASSERT_EQ(DataSet(current_.Path()), "old");

    const int steps = 1 + 4 + 1 + 2 + 1;  // plan, two databases copied and unstaged, FinishInstall's
    for (int killAt = 0; killAt <= steps; ++killAt) {
        SCOPED_TRACE("killed after step " + std::to_string(killAt));
        ProgramFolder folder{ProgramFolder::Empty{}};
        fs::copy(current_.Path(), folder.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const std::string dir = folder.Path().string() + "/";
        const int status = qlktest::RunChildTest(
            "RestoreSwitchChild.RestoresUntilKilled",
            {std::string(kRestoreFolder) + "=" + dir, std::string(kRestoreArchive) + "=" + archive_,
             std::string(kRestoreKilledAt) + "=" + std::to_string(killAt)},
            std::chrono::minutes(2));
        EXPECT_TRUE(killAt < steps ? WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL
                                   : WIFEXITED(status) && WEXITSTATUS(status) == 3)
            << "child status " << status;
        EXPECT_EQ(fs::exists(folder.File("restore.plan")), killAt < steps);

        EXPECT_TRUE(qlk::exchange::FinishInterruptedRestore(dir).finished);
        EXPECT_EQ(DataSet(folder.Path()), "new");
        EXPECT_FALSE(fs::exists(folder.File("restoring")) || fs::exists(folder.File("restore.plan")));
        EXPECT_TRUE(qlk::exchange::SoundOrderDatabase(folder.OrderDb().string()));
    }

    // Cut off before its switch was recorded: the next start removes what was staged.
    fs::create_directory(current_.File("restoring"));
    fs::copy_file(parts_.OrderDb(), current_.File("restoring") / "order.dba");
    EXPECT_TRUE(qlk::exchange::FinishInterruptedRestore(current_.Path().string() + "/").finished);
    EXPECT_EQ(DataSet(current_.Path()), "old");
    EXPECT_FALSE(fs::exists(current_.File("restoring")));
}

// Started by the test above: restores the archive into the folder, killed after the step it is
// given; exits with 3 when the restore is done, 4 when it failed.
TEST(RestoreSwitchChild, RestoresUntilKilled) {
    const char* dir = std::getenv(kRestoreFolder);
    const char* archive = std::getenv(kRestoreArchive);
    const char* killedAt = std::getenv(kRestoreKilledAt);
    if (!dir || !archive || !killedAt) GTEST_SKIP() << "started by RestoreSwitch only";
    const int killAt = std::stoi(killedAt);
    qlk::exchange::RestoreJob job({.program = "7zz"},
                                  {dir, std::string(dir) + "order.dba", std::string(dir) + "backup.dba"}, archive,
                                  [killAt](int step) {
                                      if (step == killAt) std::raise(SIGKILL);
                                  });
    qlk::exchange::JobState state;
    while ((state = job.Poll()) == qlk::exchange::JobState::Running)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::_Exit(state == qlk::exchange::JobState::Done ? 3 : 4);
}

// A restore does not switch the files while another program runs on them, whatever it does: a
// print batch or a ship run leaves no record, a number batch its claims. The restore is refused,
// naming the program, its machine and what its records show it doing, and changes nothing. One that
// may still run (another machine's, whose lock cannot be seen here) is refused unless the seller
// said it ended; one proven ended holds nothing.
TEST_F(RestoreSwitch, ARestoreBesideAnotherRunningProgramIsRefusedWhateverItDoes) {
    enum class Program { Running, OtherMachine, Killed };
    const struct {
        const char* what;
        Program program;
        int claims;
        bool toldEnded;
        const char* refusal;  // after the program's name; none when the restore goes ahead
    } cases[] = {
        {"a print batch or a ship run", Program::Running, 0, false,
         "正在运行；恢复数据时不能有其他程序使用这些数据，请关闭那个程序后重试，数据未改动"},
        {"a number batch", Program::Running, 2, false,
         "正在获取快递单号；恢复数据时不能有其他程序使用这些数据，请等其完成并关闭那个程序后重试，数据未改动"},
        {"another machine's number batch", Program::OtherMachine, 1, false,
         "可能仍在获取快递单号，无法确定那个程序是否已经结束；如确定已经结束，请重新恢复并在询问时选择“是”，"
         "数据未改动"},
        {"another machine's, said ended", Program::OtherMachine, 1, true, nullptr},
        {"a killed program's claims", Program::Killed, 3, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder{ProgramFolder::Empty{}};
        fs::copy(current_.Path(), folder.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const std::string dir = folder.Path().string() + "/";
        pid_t holder = 0;
        std::string station = "another-machine:12:token:boot:0:0123456789AB:4026531836";
        std::string named = "电脑“another-machine”上的程序（进程号12）";
        if (c.program != Program::OtherMachine) {
            holder = qlktest::Running();
            station = qlktest::StationOfThisMachine(holder, "numbering");
            named = "本机的另一个程序（进程号" + std::to_string(holder) + "）";
            qlktest::End(holder);
            holder = qlktest::Running(station, folder.Path());
            if (c.program == Program::Killed) qlktest::End(holder);
        }
        const std::string lock = qlktest::IdentityAt(qlk::core::Station::LifeFile(station, folder.Path()));
        for (int claim = 0; claim < c.claims; ++claim)
            qlktest::Execute(folder.OrderDb(), "insert into waybill_claim (order_id,station,time,life_lock) values (" +
                                                   std::to_string(claim + 1) + ",'" + station +
                                                   "','2026-12-14 10:00:00','" + lock + "')");
        qlk::exchange::RestoreJob job({.program = "7zz"}, {dir, dir + "order.dba", dir + "backup.dba"}, archive_);
        if (c.toldEnded) job.TakeAsEnded({station});
        qlk::exchange::JobState state;
        while ((state = job.Poll()) == qlk::exchange::JobState::Running)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (c.program == Program::Running) qlktest::End(holder);
        if (c.refusal) {
            EXPECT_EQ(state, qlk::exchange::JobState::Failed);
            EXPECT_EQ(job.Failure(), "数据恢复失败：" + named + c.refusal + "。");
            EXPECT_EQ(DataSet(folder.Path()), "old");
            EXPECT_EQ(qlktest::Query(folder.OrderDb(), "select count(*) from waybill_claim")[0][0],
                      std::to_string(c.claims));
        } else {
            EXPECT_EQ(state, qlk::exchange::JobState::Done) << job.Failure();
            EXPECT_EQ(DataSet(folder.Path()), "new");
        }
    }
}

// A restore held at the first step of its switch, its plan recorded, until Finish.
class PausedSwitch {
public:
    PausedSwitch(const std::string& dir, const std::string& archive)
        : job_({.program = "7zz"}, {dir, dir + "order.dba", dir + "backup.dba"}, archive, [this](int step) {
              if (step != 0) return;
              std::unique_lock lock(mutex_);
              switching_ = std::this_thread::get_id();
              reached_ = true;
              changed_.notify_all();
              changed_.wait_for(lock, std::chrono::seconds(30), [&] { return released_; });
          }) {}
    // Moves the job on until its switch is paused; false when it never got there.
    bool Reach() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (job_.Poll() == qlk::exchange::JobState::Running && std::chrono::steady_clock::now() < until) {
            std::lock_guard lock(mutex_);
            if (reached_) return true;
        }
        std::lock_guard lock(mutex_);
        return reached_;
    }
    std::thread::id Switching() {
        std::lock_guard lock(mutex_);
        return switching_;
    }
    qlk::exchange::RestoreJob& Job() { return job_; }
    // Lets the switch go on to the job's end.
    qlk::exchange::JobState Finish() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        qlk::exchange::JobState state;
        while ((state = job_.Poll()) == qlk::exchange::JobState::Running)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return state;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false, released_ = false;
    std::thread::id switching_;
    qlk::exchange::RestoreJob job_;
};

// From its last check of the other programs until its switch ends, a restore holds the data: a
// program started meanwhile waits for it (or the seller ends it), and the start of another program
// of the folder leaves the switch and its plan alone. Then the hold goes with its file.
TEST_F(RestoreSwitch, NoProgramStartsOnTheDataWhileItsSwitchGoesOn) {
    const std::string dir = current_.Path().string() + "/";
    PausedSwitch restore(dir, archive_);
    ASSERT_TRUE(restore.Reach());
    EXPECT_TRUE(qlk::core::DataHold::Held(current_.Path()));
    const qlk::exchange::RestoreFinish finish = qlk::exchange::FinishInterruptedRestore(dir);
    EXPECT_FALSE(finish.finished);
    EXPECT_EQ(finish.obstacle,
              "本机的另一个程序（进程号" + std::to_string(::getpid()) + "）正在恢复数据，请等恢复完成");
    EXPECT_TRUE(fs::exists(current_.File("restore.plan")));
    {
        StartedProgram program(current_);
        program.Dialogs().AnswerMessage(IDCANCEL);
        program.Start(false);
        EXPECT_EQ(program.Dialogs().MessageTexts(),
                  std::vector<std::string>{"另一个程序正在恢复数据，请等恢复完成后点击“重试”；点击“取消”将关闭软件。"});
        EXPECT_TRUE(qlk::core::EndRequested());
    }
    const qlk::exchange::JobState state = restore.Finish();
    EXPECT_EQ(state, qlk::exchange::JobState::Done) << restore.Job().Failure();
    EXPECT_EQ(DataSet(current_.Path()), "new");
    EXPECT_FALSE(qlk::core::DataHold::Held(current_.Path()));
    EXPECT_FALSE(fs::exists(current_.File("qlk-restore.lock")));
}

// A restore holds the data before it stages anything: a program started while it extracts and
// checks the archive (however long that takes with a big archive) leaves its staged files alone and
// waits, naming it, and so does another restore; the restore then ends with the archive's data.
TEST_F(RestoreSwitch, AStartDuringAStagedRestoreLeavesItWhole) {
    // The archiver stalls once it has extracted, until the test lets it end.
    const fs::path archiver = archives_.Path() / "archiver";
    const fs::path go = archives_.Path() / "go";
    std::ofstream(archiver) << "#!/bin/sh\n7zz \"$@\" || exit $?\n"
                            << "if [ \"$1\" = x ]; then while [ ! -e '" << go.string()
                            << "' ]; do sleep 0.02; done; fi\n";
    fs::permissions(archiver, fs::perms::owner_all);
    const std::string dir = current_.Path().string() + "/";
    const qlk::exchange::DataFiles files{dir, dir + "order.dba", dir + "backup.dba"};
    qlk::exchange::RestoreJob restore({.program = archiver.string()}, files, archive_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The archiver writes the two files one after the other, in no set order.
    auto staged = [&] {
        return fs::exists(current_.File("restoring") / "backup.dba") &&
               fs::exists(current_.File("restoring") / "order.dba");
    };
    while (!staged() && std::chrono::steady_clock::now() < until) {
        ASSERT_EQ(restore.Poll(), qlk::exchange::JobState::Running) << restore.Failure();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(staged());
    const std::string named = "本机的另一个程序（进程号" + std::to_string(::getpid()) + "）";

    const qlk::exchange::RestoreFinish start = qlk::exchange::FinishInterruptedRestore(dir);
    EXPECT_FALSE(start.finished);
    EXPECT_EQ(start.obstacle, named + "正在恢复数据，请等恢复完成");
    qlk::exchange::RestoreJob another({.program = "7zz"}, files, archive_);
    EXPECT_EQ(another.Poll(), qlk::exchange::JobState::Failed);
    EXPECT_EQ(another.Failure(), "数据恢复失败：" + named + "正在恢复数据，请等其完成后重试，数据未改动。");
    EXPECT_TRUE(fs::exists(current_.File("restoring") / "order.dba")) << "the staged files were removed";
    EXPECT_TRUE(fs::exists(current_.File("restoring") / "backup.dba")) << "the staged files were removed";

    std::ofstream(go).put('\n');
    qlk::exchange::JobState state;
    while ((state = restore.Poll()) == qlk::exchange::JobState::Running)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(state, qlk::exchange::JobState::Done) << restore.Failure();
    EXPECT_EQ(DataSet(current_.Path()), "new");
}

// Something other than a lock file at the hold's name (a folder a user or a tool made) keeps a
// start from the staged files and the plan, and keeps a restore from beginning: neither can hold
// the data against the other.
TEST_F(RestoreSwitch, AHoldThatCannotBeTakenKeepsTheStartAndTheRestoreBack) {
    const std::string dir = current_.Path().string() + "/";
    fs::create_directory(current_.File("qlk-restore.lock"));
    fs::create_directory(current_.File("restoring"));
    fs::copy_file(parts_.OrderDb(), current_.File("restoring") / "order.dba");
    const char* const refusal = "软件文件夹中的“qlk-restore.lock”无法建立，请检查软件所在的文件夹";
    const qlk::exchange::RestoreFinish start = qlk::exchange::FinishInterruptedRestore(dir);
    EXPECT_FALSE(start.finished);
    EXPECT_EQ(start.obstacle, refusal);
    EXPECT_TRUE(fs::exists(current_.File("restoring") / "order.dba"));
    qlk::exchange::RestoreJob restore({.program = "7zz"}, {dir, dir + "order.dba", dir + "backup.dba"}, archive_);
    EXPECT_EQ(restore.Poll(), qlk::exchange::JobState::Failed);
    EXPECT_EQ(restore.Failure(), "数据恢复失败：" + std::string(refusal) + "，数据未改动。");
    EXPECT_EQ(DataSet(current_.Path()), "old");
}

// Until its switch is recorded a restore may be cancelled, which changes nothing; the switch runs
// beside the caller, says how far it is, and once begun goes to its end.
TEST_F(RestoreSwitch, TheSwitchRunsBesideTheCallerAndIsNoLongerCancellable) {
    PausedSwitch restore(current_.Path().string() + "/", archive_);
    EXPECT_TRUE(restore.Job().Cancellable());
    ASSERT_TRUE(restore.Reach());
    EXPECT_NE(restore.Switching(), std::this_thread::get_id());
    EXPECT_FALSE(restore.Job().Cancellable());
    EXPECT_EQ(restore.Job().Progress().rfind("正在写入数据", 0), 0u) << restore.Job().Progress();
    const qlk::exchange::JobState state = restore.Finish();
    EXPECT_EQ(state, qlk::exchange::JobState::Done) << restore.Job().Failure();
    EXPECT_EQ(DataSet(current_.Path()), "new");
}

// The disk is full once the archive is extracted: the restored data's new stamp, the first write
// after it, cannot be written, and the restore says the disk is full, with nothing changed.
TEST_F(RestoreSwitch, AFullDiskAfterTheExtractionSaysSoAndChangesNothing) {
    // The archiver leaves the program that started it no room for a byte once it has extracted.
    const fs::path archiver = archives_.Path() / "archiver";
    std::ofstream(archiver) << "#!/bin/sh\n7zz \"$@\" || exit $?\n"
                            << "if [ \"$1\" = x ]; then prlimit --pid $PPID --fsize=1: || exit 9; fi\n";
    fs::permissions(archiver, fs::perms::owner_all);
    const std::string dir = current_.Path().string() + "/";
    qlk::exchange::JobState state;
    std::string failure;
    {
        // Puts the room back afterwards; a write past it meanwhile fails instead of ending the test.
        qlktest::FileSizeLimit room(RLIM_INFINITY);
        qlk::exchange::RestoreJob job({.program = archiver.string()}, {dir, dir + "order.dba", dir + "backup.dba"},
                                      archive_);
        while ((state = job.Poll()) == qlk::exchange::JobState::Running)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        failure = job.Failure();
    }
    EXPECT_EQ(state, qlk::exchange::JobState::Failed);
    EXPECT_EQ(failure, "数据恢复失败：恢复的数据无法写入：磁盘空间不足，请清理磁盘后重试，数据未改动。");
    EXPECT_FALSE(fs::exists(current_.File("restore.plan")));
    EXPECT_TRUE(qlk::exchange::FinishInterruptedRestore(dir).finished);
    EXPECT_EQ(DataSet(current_.Path()), "old");
}

// ---- a switch that cannot be finished

// The switch of a restore stopped at its second database, by a full disk or by another program
// holding the file: the next start opens no database and says why until the switch is finished,
// and then every order of the archive is there.
TEST(RestorePending, TheNextStartOpensNoDataUntilTheSwitchIsFinished) {
    ProgramFolder parts;
    MarkSet(parts.Path(), "new");
    for (int n = 1; n <= 50; ++n)
        qlktest::Execute(parts.OrderDb(), "insert into shou(订单号,快递单号) values('P" + std::to_string(n) + "','YT" +
                                              std::to_string(n) + "')");
    // An archive larger than what the full disk below leaves.
    static constexpr unsigned long kLeft = 2 << 20;
    qlktest::Execute(parts.BackupDb(), "insert into shou(订单号,卖家备注) values('archived', zeroblob(3000000))");
    ProgramFolder archives{ProgramFolder::Empty{}};
    const std::string archive = (archives.Path() / "ordk.de").string();
    Archiver({"a", "-t7z", "--", archive, "order.dba", "backup.dba", "daviz.dba", "rm.dba"}, parts.Path());
    const auto numbers = [](const fs::path& db) {
        return qlktest::Query(db, "select 订单号 from shou order by 订单号");
    };

    struct Case {
        const char* what;
        std::function<std::shared_ptr<void>(const fs::path& folder)> obstruct;
        const char* named;
    } cases[] = {
        {"a full disk", [](const fs::path&) { return std::make_shared<qlktest::FileSizeLimit>(kLeft); },
         "backup.dba无法写入：磁盘空间不足"},
        {"another program writing",
         [](const fs::path& folder) {
             auto holder = std::make_shared<OtherConnection>(folder / "backup.dba");
             holder->Execute("begin immediate; insert into shou(订单号) values('held')");
             return holder;
         },
         "backup.dba正被其他程序使用"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder folder;
        MarkSet(folder.Path(), "old");
        ASSERT_LT(fs::file_size(folder.BackupDb()), kLeft);
        qlktest::LogCapture log(folder.Path());
        const std::string dir = folder.Path().string() + "/";
        std::shared_ptr<void> obstacle;
        {
            // The obstacle comes once order.dba is copied and its staged copy gone.
            qlk::exchange::RestoreJob job({.program = "7zz"}, {dir, dir + "order.dba", dir + "backup.dba"}, archive,
                                          [&](int step) {
                                              if (step == 2) obstacle = c.obstruct(folder.Path());
                                          });
            qlk::exchange::JobState state;
            while ((state = job.Poll()) == qlk::exchange::JobState::Running)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(state, qlk::exchange::JobState::Failed);
            EXPECT_TRUE(job.FinishesAtNextStart());
            EXPECT_NE(job.Failure().find(c.named), std::string::npos) << job.Failure();
        }
        ASSERT_TRUE(fs::exists(folder.File("restore.plan")));

        qlk::os::InstanceLock::SetLockFolder(folder.Path().string());
        qlk::os::SetProgramFile(folder.File("qlkdesk").string());
        qlktest::FakeServices services(folder.Path());
        qlktest::ScriptStartupExchange(services.Server());
        qlktest::RecordedShell shell;
        // Each start meets the pending restore first; `answer` is the button pressed. `opened`: the
        // run reached its windows.
        bool opened = false;
        const auto start = [&](const char* answer, const std::function<void()>& before = {}) {
            qlktest::ScriptedDialogs dialogs;
            std::string said;
            dialogs.AnswerModal([&](TCustomForm& form) {
                ASSERT_EQ(form.Name(), "RestorePending");
                auto& reason = dynamic_cast<TLabel&>(*form.FindComponent("Label1"));
                said = reason.Caption();
                // The whole reason shows: within the dialog, above its buttons.
                EXPECT_LE(reason.Left() + reason.Width(), form.ClientWidth());
                EXPECT_GE(dynamic_cast<TControl&>(*form.FindComponent("Button1")).Top(),
                          reason.Top() + reason.Height());
                if (before) before();
                dynamic_cast<TButton&>(*form.FindComponent(answer)).Click();
            });
            if (std::string(answer) == "Button1") dialogs.AnswerModal(qlktest::LogIn);
            opened = false;
            EXPECT_EQ(qlk::app::RunProgram([&] { opened = Form1 != nullptr; }), 0);
            return said;
        };

        // 退出 while the obstacle stays: nothing was opened on the mixed set.
        const std::string said = start("Button2");
        EXPECT_TRUE(said.starts_with("上次的数据恢复尚未完成：")) << said;
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_FALSE(opened);
        qlk::app::DestroyForms();
        EXPECT_TRUE(fs::exists(folder.File("restore.plan")));
        EXPECT_EQ(qlktest::Query(folder.BackupDb(), "select count(*) from shou where 订单号='archived'"),
                  (qlktest::Rows{{"0"}}));

        // The obstacle goes while the program waits, and 重试 finishes the switch.
        start("Button1", [&] { obstacle.reset(); });
        EXPECT_TRUE(opened);
        qlk::app::DestroyForms();
        EXPECT_EQ(DataSet(folder.Path()), "new");
        EXPECT_EQ(numbers(folder.OrderDb()), numbers(parts.OrderDb()));
        EXPECT_EQ(numbers(folder.BackupDb()), numbers(parts.BackupDb()));
        EXPECT_FALSE(fs::exists(folder.File("restore.plan")) || fs::exists(folder.File("restoring")));
        for (const char* line : {"restore: order.dba copied into place", "restore: backup.dba not copied into place",
                                 "restore: an interrupted restore is still not finished",
                                 "restore: the program ends at start with the restore still pending",
                                 "restore: an interrupted restore was finished at start"})
            EXPECT_TRUE(log.Contains(line)) << line;
        qlk::os::SetProgramFile("");
    }
}

// A backup ended while it copies the databases (the program's exit) stops the copy where it is: no
// archive is started and nothing of the copy is left.
TEST(BackupCopy, AJobEndedWhileItCopiesLeavesNothing) {
    ProgramFolder folder;
    ProgramFolder backups{ProgramFolder::Empty{}};
    qlktest::Execute(folder.OrderDb(),
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<20000)"
                     " INSERT INTO shou (订单号, 地址) SELECT 'C'||i, hex(zeroblob(500)) FROM n");
    const std::string dir = folder.Path().string() + "/";
    for (int wait : {0, 1, 5, 20}) {
        SCOPED_TRACE(wait);
        {
            qlk::exchange::BackupJob job({.program = "/nonexistent/archiver"},
                                         {dir, dir + "order.dba", dir + "backup.dba"}, backups.Path().string() + "/");
            EXPECT_TRUE(job.Copying());
            EXPECT_GT(job.BytesToCopy(), 10u << 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        EXPECT_TRUE(fs::is_empty(backups.Path()));
    }
    EXPECT_EQ(qlktest::Query(folder.OrderDb(), "select count(*) from shou"), (qlktest::Rows{{"20000"}}));
}

namespace {

// What the child backup of the kill test is given.
const char* const kBackupFolder = "QLK_TEST_BACKUP_FOLDER";
const char* const kBackupArchives = "QLK_TEST_BACKUP_ARCHIVES";
const char* const kBackupArchiver = "QLK_TEST_BACKUP_ARCHIVER";

}  // namespace

// Started by the test below: backs the folder up and is killed once its archive is begun.
TEST(KilledBackupChild, BacksUpUntilItsArchiveIsBegun) {
    const char* dir = std::getenv(kBackupFolder);
    const char* archives = std::getenv(kBackupArchives);
    const char* archiver = std::getenv(kBackupArchiver);
    if (!dir || !archives || !archiver) GTEST_SKIP() << "started by KilledBackup only";
    qlk::exchange::BackupJob job({.program = archiver},
                                 {dir, std::string(dir) + "order.dba", std::string(dir) + "backup.dba"}, archives);
    const fs::path begun = fs::path(archives) / "ordk.de.new";
    while (!fs::exists(begun) && job.Poll() == qlk::exchange::JobState::Running)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::raise(SIGKILL);
}

// A backup killed while its archiver writes leaves its new archive beside the archive and its copies
// of the databases in the temporary folder; the next start removes both. A private folder still in
// use, one that is not known to be the program's, and the archive itself stay.
TEST(KilledBackup, TheNextStartRemovesWhatItLeftAndNothingInUse) {
    ProgramFolder folder;
    ProgramFolder backups{ProgramFolder::Empty{}};
    ProgramFolder temporary{ProgramFolder::Empty{}};
    const char* const previous = std::getenv("TMPDIR");
    const std::string previousTemporary = previous ? previous : "";
    ::setenv("TMPDIR", temporary.Path().c_str(), 1);
    struct Restored {
        const std::string& value;
        bool had;
        ~Restored() { had ? ::setenv("TMPDIR", value.c_str(), 1) : ::unsetenv("TMPDIR"); }
    } restored{previousTemporary, previous != nullptr};

    const fs::path archive = backups.File("ordk.de");
    std::ofstream(archive) << "an earlier backup";
    TIniFile(folder.File("daviz.dba").string()).WriteString("sec1", "dir", archive.string());
    // An archiver that has begun its archive and goes on writing it.
    const fs::path archiver = backups.File("archiver");
    std::ofstream(archiver) << "#!/bin/sh\nfor a; do case \"$a\" in *ordk.de.new) echo part > \"$a\";; esac; done\n"
                               "exec sleep 2\n";
    fs::permissions(archiver, fs::perms::owner_all);
    const std::string dir = folder.Path().string() + "/";
    const int status = qlktest::RunChildTest(
        "KilledBackupChild.BacksUpUntilItsArchiveIsBegun",
        {std::string(kBackupFolder) + "=" + dir, std::string(kBackupArchives) + "=" + backups.Path().string() + "/",
         std::string(kBackupArchiver) + "=" + archiver.string()},
        std::chrono::minutes(2));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    auto privateFolders = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(temporary.Path()))
            if (entry.path().filename().string().starts_with("qlk-")) names.insert(entry.path().filename().string());
        return names;
    };
    ASSERT_TRUE(fs::exists(backups.File("ordk.de.new")));
    const std::set<std::string> killed = privateFolders();
    ASSERT_EQ(killed.size(), 1u) << "the killed job's copies";
    ASSERT_FALSE(fs::is_empty(temporary.Path() / *killed.begin()));
    const qlk::exchange::PrivateFolder inUse;
    ASSERT_TRUE(inUse.Valid());
    fs::create_directory(temporary.File("qlk-other1"));
    std::ofstream(temporary.File("qlk-other1") / "kept").put('x');

    // The start, before it opens the data.
    EXPECT_TRUE(qlk::exchange::FinishRestoreAtStart(dir));
    EXPECT_FALSE(fs::exists(backups.File("ordk.de.new")));
    EXPECT_FALSE(fs::exists(backups.File("ordk.de.new.lock")));
    EXPECT_EQ(Read(archive), "an earlier backup");
    EXPECT_EQ(privateFolders(),
              (std::set<std::string>{fs::path(inUse.Path()).parent_path().filename().string(), "qlk-other1"}));
}

// A long run is bounded by its progress: an archiver that keeps writing goes on past the limit,
// one that stops writing is stopped once the limit passes without growth.
// What the archiver says when a write of it fails, as 7-Zip 26.02 said it: a full disk (a small
// tmpfs), a file size the system does not allow, a user's quota; and failures that are none of
// these.
TEST(ArchiverRuns, AFullDiskIsToldByTheSystemErrorTheArchiverNames) {
    const struct {
        const char* output;
        bool full;
    } cases[] = {
        {"Creating archive: /mnt/small/ordk.de.new\n\nAdd new data to archive: 1 file, 3000000 bytes (2930 "
         "KiB)\n\n\nSystem ERROR:\nerrno=28 : No space left on device\n",
         true},
        {"Add new data to archive: 1 file, 3000000 bytes (2930 KiB)\n\nSystem ERROR:\nerrno=27 : File too large\n",
         true},
        {"System ERROR:\nDisk quota exceeded\n", true},
        {"System ERROR:\nerrno=13 : Permission denied\n", false},
        {"ERROR: CRC Failed : order.dba\n\nSub items Errors: 1\n", false},
        {"ERROR: ordk.de\nCan not open the file as archive\n", false},
        {"Everything is Ok\n\nFiles: 5\nSize:       409600\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(qlk::exchange::ArchiverFoundDiskFull(c.output), c.full) << c.output;
}

TEST(ArchiverRuns, ABackupRunsAsLongAsItsArchiveGrows) {
    ProgramFolder folder;
    ProgramFolder backups{ProgramFolder::Empty{}};
    const fs::path script = backups.Path() / "archiver";
    // Appends to the archive (the argument after "--") for a while, then hangs.
    std::ofstream(script) << "#!/bin/sh\n"
                             "while [ \"$1\" != -- ]; do shift; done\n"
                             "i=0; while [ $i -lt 25 ]; do printf x >> \"$2\"; sleep 0.05; i=$((i+1)); done\n"
                             "exec sleep 30\n";
    fs::permissions(script, fs::perms::owner_all);
    qlktest::FakeTicks clock;
    const std::string dir = folder.Path().string() + "/";
    qlk::exchange::BackupJob job({.program = script.string(), .timeoutMs = 2000},
                                 {dir, dir + "order.dba", dir + "backup.dba"}, backups.Path().string() + "/");
    std::uint64_t elapsed = 0, lastWritten = 0;
    qlk::exchange::JobState state = qlk::exchange::JobState::Running;
    while (state == qlk::exchange::JobState::Running) {
        ASSERT_LT(elapsed, 120'000u) << "never stopped";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        clock.Advance(500);
        elapsed += 500;
        state = job.Poll();
        if (job.BytesWritten() > lastWritten) lastWritten = job.BytesWritten();
    }
    EXPECT_EQ(job.Failure(), "数据备份失败：压缩程序超时未完成，已停止。原有备份文件未改动。");
    EXPECT_EQ(lastWritten, 25u) << "progress shown while it grew";
    EXPECT_GT(elapsed, 4000u) << "a run that writes is not cut at the limit";
    EXPECT_FALSE(fs::exists(backups.Path() / "ordk.de.new"));
}

// The test of a new backup reads the whole archive: it goes on as long as it reports progress.
TEST(ArchiverRuns, ABackupsTestRunsAsLongAsItReportsProgress) {
    ProgramFolder folder;
    ProgramFolder backups{ProgramFolder::Empty{}};
    const fs::path script = backups.Path() / "archiver";
    // Packs the names into the archive as its listing; tests for three seconds, with a progress
    // line every 50 ms when asked for them as 7-Zip's -bsp1 does.
    std::ofstream(script)
        << "#!/bin/sh\n"
           "command=$1; progress=; for a; do [ \"$a\" = -bsp1 ] && progress=1; done\n"
           "while [ \"$1\" != -- ]; do shift; done; archive=$2; shift 2\n"
           "case $command in\n"
           "a) { echo ----------; for n; do printf 'Path = %s\\nSize = 1\\n\\n' \"$n\"; done; } > \"$archive\" ;;\n"
           "t) i=0; while [ $i -lt 60 ]; do [ -n \"$progress\" ] && printf '%d%%\\b\\b' $i; "
           "sleep 0.05; i=$((i+1)); done ;;\n"
           "l) cat \"$archive\" ;;\n"
           "esac\n";
    fs::permissions(script, fs::perms::owner_all);
    qlktest::FakeTicks clock;
    const std::string dir = folder.Path().string() + "/";
    qlk::exchange::BackupJob job({.program = script.string(), .timeoutMs = 5000},
                                 {dir, dir + "order.dba", dir + "backup.dba"}, backups.Path().string() + "/");
    qlk::exchange::JobState state = qlk::exchange::JobState::Running;
    for (int polls = 0; state == qlk::exchange::JobState::Running; ++polls) {
        ASSERT_LT(polls, 600) << "never ended";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        clock.Advance(500);
        state = job.Poll();
    }
    EXPECT_EQ(state, qlk::exchange::JobState::Done) << job.Failure();
    EXPECT_TRUE(fs::exists(backups.Path() / "ordk.de"));
}

}  // namespace
