// The databases at start-up: LAN mode, the server button, compaction and the schema probes.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/FileFaults.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "core/Startup.h"
#include "core/Unit1.h"
#include "platform/net/Deploy.h"
#include "platform/os/IniFiles.h"

namespace {

namespace fs = std::filesystem;
using qlktest::ProgramFolder;
using qlktest::Query;
using qlktest::StartedProgram;

// Folder name that holds a server's two data files. ServeShare builds it and the path expectations
// repeat it, so it has to match the name the program looks for below the server's name.
const char* const kShare = "Quillark打印";
// Shown when order.dba is gone with nothing to restore it from, and also when backup.dba is gone.
// Both tests compare the whole text.
const char* const kMissing = "文件缺失，请重新安装程序！";

// Holds three folders apart: folder_ is the installation being started, dataSource_ supplies
// intact databases to copy, and lanRoot_ stands in for the network. A test arranges files and
// settings first and only then calls program_.Start(), because the behaviour under test happens
// inside that call.
class Databases : public ::testing::Test {
protected:
    // Redirects LAN lookups before any start: with lan/root set, the server name "srv1" leads to a
    // folder srv1 below lanRoot_ instead of a real machine.
    Databases() : program_(folder_) {
        DeploySettings deploy = Deploy();
        deploy.SetValue("lan", "root", lanRoot_.Path().string());
        SetDeploy(deploy);
    }
    // Opens the same daviz.dba the program uses, so a test can plant a setting before the start
    // and read back what was stored afterwards.
    TIniFile Settings() { return TIniFile(folder_.File("daviz.dba").string()); }
    // A data server whose share holds a copy of a fresh installation.
    fs::path ServeShare(const std::string& server) {
        // For "srv1" this gives lanRoot_/srv1/Quillark打印.
        const fs::path share = lanRoot_.Path() / server / kShare;
        fs::create_directories(share);
        // The copies come from dataSource_, not folder_, so the share has files of its own and a
        // connection path tells clearly which side was opened. copy_file throws if the target
        // exists, so a server name can be served only once per test.
        fs::copy_file(dataSource_.OrderDb(), share / "order.dba");
        fs::copy_file(dataSource_.BackupDb(), share / "backup.dba");
        return share;
    }
    void PlaceUpdater() { std::ofstream(folder_.File("qlkup")).put('\n'); }
    bool HandedOver() { return qlktest::HandedOver(program_.Shell(), folder_); }

    ProgramFolder folder_;
    ProgramFolder dataSource_;
    // Starts out empty, so a server exists only if the test has called ServeShare for it;
    // "nosuchhost" relies on that.
    ProgramFolder lanRoot_{ProgramFolder::Empty{}};
    // Declared last on purpose: it is built from folder_, and members are destroyed in reverse
    // order, so the program is gone before the folders it uses.
    StartedProgram program_;
};

// The fallback covers one run only: both connections go to the local files and the server box is
// blank, while the stored name stays as it was.
TEST_F(Databases, UnreachableServerFallsBackToTheLocalFilesForThisRun) {
    Settings().WriteString("rname", "id", "nosuchhost");
    // The reply has to be queued before Start(), since the message appears while Start() is still
    // running.
    program_.Dialogs().AnswerMessage(IDOK);
    program_.Start();
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              std::vector<std::string>{"内网共享数据无法连接，已设置为从本电脑读取，如需连接另一台电脑请重新设置！"});
    EXPECT_EQ(Form1->Edit21->Text(), "");
    EXPECT_EQ(Form1->ADOConnection2->DatabaseFile(), folder_.OrderDb());
    EXPECT_EQ(Form1->ADOConnection1->DatabaseFile(), folder_.BackupDb());
    EXPECT_EQ(Settings().ReadString("rname", "id", ""), "nosuchhost") << "the next start tries the server again";
    // The cast to a reference throws std::bad_cast if the program holds another kind of engine,
    // which fails the test instead of reading a wrong object.
    auto& engine = dynamic_cast<RecordingPrintEngine&>(*Form1->PrintEngine);
    // The first engine call carries the server name in use: empty after the fallback, "srv1" in
    // the test below.
    EXPECT_EQ(engine.Calls().at(0).args.text, "");
}

// With the share in place no reply is queued, and both connections must point into it, not just
// the one for the orders.
TEST_F(Databases, ReachableServerServesBothFiles) {
    const fs::path share = ServeShare("srv1");
    Settings().WriteString("rname", "id", "srv1");
    program_.Start();
    EXPECT_EQ(Form1->ADOConnection2->DatabaseFile(), share / "order.dba");
    EXPECT_EQ(Form1->ADOConnection1->DatabaseFile(), share / "backup.dba");
    auto& engine = dynamic_cast<RecordingPrintEngine&>(*Form1->PrintEngine);
    EXPECT_EQ(engine.Calls().at(0).args.text, "srv1");
}

// One press of the server button: the name typed, whether its share exists, the message expected
// and the name found in the settings afterwards.
struct ServerCase {
    const char* typed;
    bool served;
    const char* message;  // empty: none
    const char* stored;
};

class ServerButton : public Databases, public ::testing::WithParamInterface<ServerCase> {};

// Each case starts connected to "old". For "srv2" the press stores the new name, yet the open
// connection still points to old's order.dba, since the change takes effect at the next start. A
// name without a share leaves "old" stored.
TEST_P(ServerButton, TestsTheShareBeforeStoringTheName) {
    const ServerCase c = GetParam();
    Settings().WriteString("rname", "id", "old");
    // Without this share the start itself would fall back to the local files with a message, and
    // the checks on messages and on the connection path would fail.
    ServeShare("old");
    if (c.served) ServeShare(c.typed);
    program_.Start();
    // Tests the first character, so an empty string means that no message is expected and no reply
    // is queued.
    if (*c.message) program_.Dialogs().AnswerMessage(IDOK);
    Form1->Edit21->SetText(c.typed);
    Form1->SpeedButton62->Click();
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    // The default "?" separates a missing key from a name stored as empty, which the case with
    // blanks expects.
    EXPECT_EQ(Settings().ReadString("rname", "id", "?"), c.stored);
    EXPECT_EQ(Form1->ADOConnection2->DatabaseFile(), lanRoot_.Path() / "old" / kShare / "order.dba")
        << "the running program keeps its connections";
    // ServeShare creates no temp.ini, so finding the typed name there shows that the button wrote
    // into the share and did not merely look for it.
    if (c.served) {
        EXPECT_EQ(TIniFile((lanRoot_.Path() / c.typed / kShare / "temp.ini").string()).ReadString("rname", "id", ""),
                  c.typed);
    }
}

// The entry of two blanks counts as no server: "old" is replaced by an empty name without any
// message. "../srv2" is refused like an unknown host.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerButton,
    ::testing::Values(ServerCase{"srv2", true, "服务器连接设置成功，重新启动软件后生效！", "srv2"},
                      ServerCase{"nosuchhost", false, "服务器连接设置错误,请检查服务器名称和网络设置！", "old"},
                      ServerCase{"../srv2", false, "服务器连接设置错误,请检查服务器名称和网络设置！", "old"},
                      ServerCase{"  ", false, "", ""}));

// What start-up finds of the working file and what an interrupted compaction left beside it.
struct CompactionCase {
    // Becomes the end of the test's name, so it may hold only letters and digits.
    const char* name;
    // Whether order.dba is still in place when the program starts.
    bool orderFile;
    const char* leftOver;  // file left beside it, empty for none
    // False where start-up must stop with the missing-file message.
    bool started;
};

class Compaction : public Databases, public ::testing::WithParamInterface<CompactionCase> {};

// A marker row is followed through the start. It has to survive whether order.dba is there, or
// only item.de is left; with neither, the start must stop rather than go on with an empty
// database.
TEST_P(Compaction, NeverLosesTheOrders) {
    const CompactionCase c = GetParam();
    // Comes before the copy below, so the leftover file holds the row too. When order.dba is then
    // removed, 'kept' can only come back out of item.de.
    qlktest::Execute(folder_.OrderDb(), "insert into shou (tid) values ('kept')");
    if (*c.leftOver) fs::copy_file(folder_.OrderDb(), folder_.File(c.leftOver));
    if (!c.orderFile) fs::remove(folder_.OrderDb());
    if (!c.started) program_.Dialogs().AnswerMessage(IDOK);
    program_.Start(c.started);
    if (!c.started) {
        EXPECT_EQ(program_.Dialogs().MessageTexts(), std::vector<std::string>{kMissing});
        EXPECT_FALSE(Form1->PrintEngine) << "the create handler stopped";
        // The remaining checks would query an order.dba that does not exist in this case.
        return;
    }
    EXPECT_TRUE(program_.Dialogs().Messages().empty());
    // Compares the complete result, so a doubled row fails as well as a lost one.
    EXPECT_EQ(Query(folder_.OrderDb(), "select tid from shou"), (qlktest::Rows{{"kept"}}));
    // The leftover must be gone after every successful start, whether it was needed or not.
    EXPECT_FALSE(fs::exists(folder_.File("item.de")));
}

INSTANTIATE_TEST_SUITE_P(Cases, Compaction,
                         ::testing::Values(CompactionCase{"Plain", true, "", true},
                                           CompactionCase{"OldTargetBesideTheFile", true, "item.de", true},
                                           CompactionCase{"OldTargetIsTheOnlyCopy", false, "item.de", true},
                                           CompactionCase{"NothingLeft", false, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Another instance or a LAN client has the working file open while this start compacts it.
class CompactionBesideAnotherConnection : public Databases, public ::testing::WithParamInterface<bool> {};

// The parameter says whether the other connection is merely open or holds a read transaction when
// the start begins. In both cases a row it writes later must reach the program.
TEST_P(CompactionBesideAnotherConnection, LosesNothingTheOtherWritesAfterwards) {
    const bool inReadTransaction = GetParam();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(folder_.OrderDb().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Waits up to five seconds for a lock instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(other, 5000);
    // Opening alone reads nothing from the database; this query makes the connection load it
    // before the program starts.
    ASSERT_EQ(sqlite3_exec(other, "select count(*) from shou", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread reader;
    // A plain begin takes no lock; the select after it does, which is why both are sent together.
    if (inReadTransaction) {
        // Held through the compaction's first attempts, let go before start-up writes.
        ASSERT_EQ(sqlite3_exec(other, "begin; select count(*) from shou", nullptr, nullptr, nullptr), SQLITE_OK);
        // Runs while the main thread is inside Start(), and is the only user of the connection
        // until it is joined.
        reader = std::thread([other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
        });
    }
    program_.Start();
    // Needed before the main thread uses the connection again, and because destroying a joinable
    // std::thread terminates the process.
    if (reader.joinable()) reader.join();
    EXPECT_TRUE(program_.Dialogs().Messages().empty());
    // If compaction had put a new file in place under this connection, the insert would fail or
    // its row would end up in a file the program no longer reads.
    ASSERT_EQ(sqlite3_exec(other, "insert into shou (tid) values ('from the other')", nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);
    // Reads through the program's own connection, since the writer would see its row in any case.
    TADOQuery seen;
    seen.SetConnection(Form1->ADOConnection2);
    seen.SQL()->SetText("select tid from shou where tid='from the other'");
    seen.Open();
    EXPECT_EQ(seen.RecordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompactionBesideAnotherConnection, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "InReadTransaction" : "Idle"; });

// Schema damage that needs the updater, with and without the updater beside the program.
struct ProbeCase {
    const char* name;
    const char* damage;  // statements on order.dba
    bool updater;
    bool handedOver;
};

// Damages the schema of order.dba before the start and watches whether the program hands over to
// the updater.
class SchemaProbe : public Databases, public ::testing::WithParamInterface<ProbeCase> {};

// Without the updater the same damage must neither stop the start nor show a message, so the user
// can still work.
TEST_P(SchemaProbe, HandsOverOnlyWhenTheUpdaterIsThere) {
    const ProbeCase c = GetParam();
    qlktest::Execute(folder_.OrderDb(), c.damage);
    if (c.updater) PlaceUpdater();
    // A start that hands over does not run to its end, hence the negation.
    program_.Start(!c.handedOver);
    EXPECT_EQ(HandedOver(), c.handedOver);
    EXPECT_EQ(Form1->UpdaterStarted, c.handedOver ? 1 : 0);
    EXPECT_TRUE(program_.Dialogs().Messages().empty());
    if (!c.handedOver) {
        EXPECT_TRUE(Form1->ADOQuerya->Active()) << "start-up goes on";
    }
}

// A missing tbid column is enough by itself to hand over. A missing recent table counts only with
// ver=2 in tuser: NoRecentForOthers has the updater in place and still goes on. "select 1" changes
// nothing and gives the intact schema.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchemaProbe,
    ::testing::Values(
        ProbeCase{"NoTbidWithUpdater", "alter table tuser drop column tbid", true, true},
        ProbeCase{"NoTbidWithoutUpdater", "alter table tuser drop column tbid", false, false},
        ProbeCase{"NoRecentForPinduoduoWithUpdater", "update tuser set ver=2; drop table recent", true, true},
        ProbeCase{"NoRecentForPinduoduoWithoutUpdater", "update tuser set ver=2; drop table recent", false, false},
        ProbeCase{"NoRecentForOthers", "drop table recent", true, false},
        ProbeCase{"CompleteWithUpdater", "select 1", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Databases, DamagedWorkingFileShowsTheMessageAndEndsWithoutHandingOver) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the start. It lacks the header SQLite expects.
    std::ofstream(folder_.OrderDb(), std::ios::trunc) << "this is no database, but it is long enough to look like one";
    // With the updater present, the empty list of starts below is a decision of the program and
    // not a lack of anything to start.
    PlaceUpdater();
    program_.Dialogs().AnswerMessage(IDOK);
    program_.Start(false);
    ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
    // rfind with position 0 matches only at the beginning, so the message may go on after this
    // sentence.
    EXPECT_EQ(
        program_.Dialogs().Messages()[0].text.rfind("文件遭到破坏请与售后联系进行修复或者换一个位置重新安装！", 0), 0u);
    EXPECT_EQ(Form1->DbOpenFailed, 1);
    EXPECT_TRUE(program_.Shell().Starts().empty()) << "the updater cannot mend a damaged file";
    EXPECT_TRUE(fs::exists(folder_.File("qlkdesk")));
    EXPECT_TRUE(qlk::core::EndRequested());
}

// order.dba is intact here; the loss of backup.dba alone must end the start.
TEST_F(Databases, MissingArchiveEndsStartUp) {
    fs::remove(folder_.BackupDb());
    program_.Dialogs().AnswerMessage(IDOK);
    program_.Start(false);
    EXPECT_EQ(program_.Dialogs().MessageTexts(), std::vector<std::string>{kMissing});
    EXPECT_FALSE(Form1->PrintEngine) << "the create handler stopped before the print engine";
}

TEST_F(Databases, AReadOnlyProgramFolderEndsWithOneMessageInTheProgramsWords) {
    // A local object, so it is destroyed before the fixture's folder_ is.
    qlktest::ReadOnlyFolder readOnly(folder_.Path());
    program_.Dialogs().AnswerMessage(IDOK);
    program_.Start(false);
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              std::vector<std::string>{"数据文件所在的文件夹无法写入，订单无法保存，软件将关闭。"
                                       "请检查文件夹的权限，或把软件装到可以写入的位置后重新打开！"});
    EXPECT_TRUE(qlk::core::EndRequested());
    EXPECT_TRUE(program_.Shell().Starts().empty());
}

TEST_F(Databases, SettingsThatCannotBeWrittenAreSaidOnceAndTheProgramGoesOn) {
    // Something that is no file stands where the settings file belongs.
    fs::create_directory(folder_.File("daviz.dba"));
    program_.Dialogs().AnswerMessage(IDOK);
    program_.Start();
    EXPECT_EQ(program_.Dialogs().MessageTexts(),
              std::vector<std::string>{"软件所在文件夹无法写入，本次的设置将不会被保存，软件可以继续使用。"
                                       "如需保存设置，请检查文件夹的权限或把软件装到可以写入的位置。"});
    // A second failing write in the same run; the count must stay at the one message from the
    // start.
    TIniFile(folder_.File("daviz.dba").string()).WriteString("secna", "lcomi", "admin");
    EXPECT_EQ(program_.Dialogs().Messages().size(), 1u) << "said once";
    EXPECT_TRUE(Form1->MemTableEh1->Active()) << "the main window's list is open";
}

}  // namespace
