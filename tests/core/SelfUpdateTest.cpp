// The self-update: which package, its signed manifest, the download on a worker, the fallback
// address, unpacking with the real archiver into a staging folder, the recorded install plan, the
// hand-over to the staged updater, and every way it ends.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "MakerStartup.h"
#include "core/SelfUpdate.h"
#include "core/Unit1.h"
#include "core/Unit22.h"
#include "core/Unit3.h"
#include "platform/net/Base64.h"
#include "platform/net/Deploy.h"
#include "platform/os/StagedInstall.h"
#include "platform/text/PackageManifest.h"
#include "platform/text/Signature.h"
#include "support/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using qlktest::FakeReply;

// A file that cannot be opened gives an empty string rather than an exception, because copying
// from the unopened buffer inserts nothing. A comparison with a package's bytes then fails as an
// ordinary expectation. Binary mode keeps the bytes exactly as they are on disk.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The parent folders come first, so a name such as "help/a.txt" works in a fresh folder. The
// stream is a temporary that closes at the end of the statement, so the bytes are on disk before
// the caller's next step; an existing file is overwritten.
void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The manifest devserver publishes for `package`.
std::string Manifest(const std::string& package, const std::string& version = "780") {
    // The digest is taken from the argument, not from what the server hands out. Passing other
    // bytes here therefore gives a well-formed manifest that does not fit the served package,
    // which the fallback and refusal tests use.
    return qlk::secure::ManifestText({.version = version, .sha256 = qlk::secure::Sha256Hex(package)});
}

// A zip package made by the archiver itself.
std::string Package(const std::map<std::string, std::string>& files) {
    // The archive is built in a folder of its own, so its sources never mix with the program
    // folder under test. The names are passed relative to the working directory, which makes
    // "help/a.txt" an entry of that name in the zip instead of an absolute path.
    qlktest::ProgramFolder work{qlktest::ProgramFolder::Empty{}};
    QStringList arguments{"a", "-tzip", "-bso0", "-bsp0", "package.zip"};
    for (const auto& [name, bytes] : files) {
        WriteFile(work.File(name), bytes);
        arguments << QString::fromStdString(name);
    }
    QProcess archiver;
    archiver.setWorkingDirectory(QString::fromStdString(work.Path().string()));
    archiver.start("7zz", arguments);
    // A 7zz that cannot be started also ends here, since waitForFinished then returns false.
    // ADD_FAILURE marks the test failed but lets it run on, so the caller may go on with an empty
    // or partial package.
    if (!archiver.waitForFinished(30000) || archiver.exitCode() != 0) ADD_FAILURE() << "7zz could not pack";
    return ReadFile(work.File("package.zip"));
}

// Program starts are recorded; the archiver's command runs at once, so each timer tick sees
// what the real one would see once the archiver is done.
class UnpackingShell {
public:
    UnpackingShell() {
        // Setting a starter returns the one it replaces, which is kept so that the destructor can
        // put it back. The lambda holds this object's address, so the object must stay where it is
        // and alive for as long as its starter is installed.
        previous_ = qlk::os::SetProgramStarter([this](const qlk::os::ProgramStart& start) {
            starts_.push_back(start);
            // Other programs are recorded and reported as started without running. The staged
            // updater therefore never runs in a test; the start-up test calls FinishInstall itself
            // for that part.
            if (start.program != "/bin/sh") return true;
            QProcess shell;
            shell.setWorkingDirectory(QString::fromStdString(start.workingDir));
            QStringList arguments;
            for (const auto& a : start.arguments) arguments << QString::fromStdString(a);
            shell.start("/bin/sh", arguments);
            // The wait blocks for up to 30 seconds and its outcome is dropped: the starter reports
            // success even when the command failed. A bad archive must therefore show up through
            // what lies in the staging folder, as it would with a real start.
            shell.waitForFinished(30000);
            return true;
        });
    }
    ~UnpackingShell() { qlk::os::SetProgramStarter(previous_); }
    const std::vector<qlk::os::ProgramStart>& Starts() const { return starts_; }

private:
    std::vector<qlk::os::ProgramStart> starts_;
    qlk::os::ProgramStarter previous_;
};

const std::string kUpdater = "#!/bin/sh\n";

class SelfUpdate : public ::testing::Test {
protected:
    // The engine file exists before start-up, so each test can tell whether the update left it,
    // renamed it to printold.dll or brought it back.
    SelfUpdate() { WriteFile(folder_.File("print.dll"), "engine"); }

    // Start-up with the latest version `latest`, the version check answering `reply`.
    void StartWith(const std::string& latest, const std::string& reply = "0") {
        // Both replies must be scripted before Start, because start-up itself asks for them. Tests
        // that go through the button keep the default reply "0", so that start-up does not begin
        // the update for them.
        run_.Script("startup.jsp", makertest::ClockReply(latest));
        run_.Script("noticea.jsp", reply);
        run_.Start();
    }
    // Serves a manifest naming `version` and the digest of `package`, signed with the key the
    // tests' deploy.ini names.
    void ServeManifest(const std::string& path, const std::string& package, const std::string& version = "780") {
        // The signature covers the manifest text alone. The package is tied to it only through the
        // digest inside, so signature and digest can be broken separately: a changed package keeps
        // a good signature, and a changed key leaves the digest right.
        const std::string manifest = Manifest(package, version);
        Server().Script(path + ".manifest", manifest);
        Server().Script(path + ".manifest.sig", qlktest::DevelopmentSignature(manifest));
    }
    void Serve(const std::string& path, const std::string& package, const std::string& version = "780") {
        Server().Script(path, FakeReply{.body = package, .contentType = "application/zip"});
        ServeManifest(path, package, version);
    }
    // A tick of the download timer, and the download it starts on its worker run to its end.
    void TickDownload() {
        // The timer's handler is called directly, so no real interval has to pass. ProcessMessages
        // in the loop lets the worker's result reach this thread. The ten seconds are real time,
        // not the test's own tick count, so a stuck download fails instead of hanging. A tick that
        // starts no download skips the loop.
        Form3->Timer2Timer(Form3->Timer2);
        QElapsedTimer clock;
        clock.start();
        while (qlk::core::UpdateDownloadRunning() && clock.elapsed() < 10000) Application->ProcessMessages();
        EXPECT_FALSE(qlk::core::UpdateDownloadRunning()) << "the download did not end";
    }
    void TickUpdater() { Form3->Timer1Timer(Form3->Timer1); }
    bool Exists(const std::string& name) { return fs::exists(folder_.File(name)); }
    // The staged updater started to finish the recorded plan once this program has ended.
    bool HandedToTheUpdater() {
        // The most recent start has to be the updater inside staging, not a copy in the program
        // folder, with this process's id to wait for and the install plan still pending. After the
        // tick that only unpacks, the last entry is /bin/sh, so the answer is false. An empty list
        // is ruled out before back() is called.
        const auto& starts = shell_.Starts();
        const std::string dir = folder_.Path().string() + "/";
        return !starts.empty() && starts.back().program == folder_.File("staging/qlkup").string() &&
               starts.back().arguments == std::vector<std::string>{"3603", "--dir", dir, "--pid",
                                                                   std::to_string(qlk::os::CurrentProcessId())} &&
               starts.back().workingDir == dir && qlk::os::InstallPlanPending(folder_.Path());
    }
    bool ReleasedThePrintEngine() {
        // The cast to a reference throws std::bad_cast when the program runs with another kind of
        // engine, so a wrong set-up ends the test loudly rather than reading as "not released".
        for (const auto& call : dynamic_cast<RecordingPrintEngine&>(*Form1->PrintEngine).Calls())
            if (call.code == tkRelease) return true;
        return false;
    }
    std::string FailureMessage() {
        return "下载更新包失败，请打开网址" + Deploy().DownloadPage() + "下载软件重新安装！";
    }
    qlktest::FakeHttpServer& Server() { return run_.Server(); }

    // The order of these members matters. The folder exists before the program built over it, and
    // shell_ comes last, so its starter is installed after run_ is constructed and taken back
    // before run_ and the folder go away.
    qlktest::ProgramFolder folder_;
    makertest::MakerStartup run_{folder_};
    UnpackingShell shell_;
};

TEST_F(SelfUpdate, StartUpInstallsAVerifiedPackageAndHandsOverToTheUpdater) {
    for (const char* leftover : {"printold.dll", "qlkup", "update"}) WriteFile(folder_.File(leftover), "old");
    // Each entry stands for one rule of the install: "update" has to be renamed to qlkup, the
    // settings file must not replace the user's own, and the nested help file shows that folders
    // are carried over.
    const std::string package =
        Package({{"update", kUpdater}, {"daviz.dba", "[secna]\npday=1\n"}, {"help/a.txt", "new"}});
    Serve("/files/app.zip", package);
    StartWith("780", "2");

    EXPECT_EQ(Form3->UpdateMode, 1);
    EXPECT_EQ(Form3->UpdateReply, "2");
    EXPECT_TRUE(Form3->Visible());
    EXPECT_EQ(Form3->Caption(), "正在做必要的下载更新，请耐心等待...");
    EXPECT_EQ(Form22->UpdatePending, 1);
    EXPECT_FALSE(Form22->Visible());
    EXPECT_FALSE(Form22->Timer1->Enabled());
    EXPECT_FALSE(Exists("printold.dll") || Exists("qlkup") || Exists("update"));
    EXPECT_TRUE(Form3->Timer2->Enabled());

    // The settings are read after start-up, so whatever start-up itself wrote is part of the
    // comparison made once the install is finished.
    const std::string settings = ReadFile(folder_.File("daviz.dba"));
    TickDownload();
    EXPECT_TRUE(Exists("print.dll")) << "a reply other than \"1\" leaves the engine in place";
    EXPECT_FALSE(Form3->Timer2->Enabled());
    EXPECT_TRUE(Form3->Timer1->Enabled());
    EXPECT_EQ(ReadFile(folder_.File("app.zip")), package);
    // With the updater packed under the name "update", this tick ends with the renamed file in
    // staging and no hand-over; the next tick hands over. A package that already holds qlkup needs
    // a single tick, as PackageChoice shows.
    TickUpdater();
    EXPECT_TRUE(Exists("staging/qlkup")) << "update gets the updater's name";
    EXPECT_FALSE(Exists("help/a.txt")) << "nothing moves while the program runs";
    EXPECT_FALSE(HandedToTheUpdater());
    TickUpdater();
    EXPECT_TRUE(HandedToTheUpdater());
    EXPECT_FALSE(Form3->Timer1->Enabled());
    EXPECT_TRUE(ReleasedThePrintEngine());
    EXPECT_TRUE(run_.App().Terminated());

    // What the updater does once the program has ended.
    EXPECT_TRUE(qlk::os::FinishInstall(folder_.Path()).failures.empty());
    EXPECT_EQ(ReadFile(folder_.File("help/a.txt")), "new");
    EXPECT_EQ(ReadFile(folder_.File("qlkup")), kUpdater);
    EXPECT_EQ(ReadFile(folder_.File("daviz.dba")), settings) << "the user's settings are never replaced";
    EXPECT_FALSE(Exists("staging") || Exists("update.plan"));
}

struct PackageCase {
    const char* name;
    std::string reply;  // empty: the 软件升级 button
    std::string package;
    bool engineMovedAside;
};

class PackageChoice : public SelfUpdate, public ::testing::WithParamInterface<PackageCase> {};

TEST_P(PackageChoice, FollowsTheReplyOrTheButton) {
    const PackageCase& c = GetParam();
    const std::string package = Package({{"qlkup", kUpdater}});
    // Both addresses serve the same bytes, so the content cannot tell which was taken; the
    // server's request log does.
    Serve("/files/app.zip", package);
    Serve("/files/appt.zip", package);
    if (c.reply.empty()) {
        // 771 is one above 770, the version for which the button refuses, so this is the smallest
        // step that still counts as newer.
        StartWith("771");
        Form1->SpeedButton35->Click();
        EXPECT_EQ(Form3->UpdateMode, 2);
        EXPECT_EQ(Form3->Caption(), "正在下载，请耐心等待...");
        EXPECT_TRUE(Form3->Visible());
    } else {
        StartWith("780", c.reply);
    }
    TickDownload();
    EXPECT_EQ(Server().RequestsTo(c.package).size(), 1u);
    EXPECT_EQ(ReadFile(folder_.File("app.zip")), package) << "the package always lands as app.zip";
    // Moving aside is a rename, so exactly one of the two names must exist: printold.dll when the
    // engine was moved, print.dll when it was not.
    EXPECT_EQ(Exists("printold.dll"), c.engineMovedAside);
    EXPECT_EQ(Exists("print.dll"), !c.engineMovedAside);
    TickUpdater();
    EXPECT_TRUE(HandedToTheUpdater());
    EXPECT_TRUE(run_.App().Terminated());
}

INSTANTIATE_TEST_SUITE_P(Table, PackageChoice,
                         ::testing::Values(PackageCase{"ReplyOne", "1", "/files/appt.zip", true},
                                           PackageCase{"OtherReply", "2", "/files/app.zip", false},
                                           PackageCase{"Button", "", "/files/appt.zip", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelfUpdate, TheButtonRefusesWhenNoNewerVersionIsKnown) {
    StartWith("770");
    // The answer is queued before the click, because the message box is raised and answered while
    // the click is still being handled.
    run_.Dialogs().AnswerMessage(IDOK);
    Form1->SpeedButton35->Click();
    ASSERT_EQ(run_.Dialogs().Messages().size(), 1u);
    EXPECT_EQ(run_.Dialogs().Messages()[0].text, "已是最新版本，无需升级！");
    EXPECT_EQ(run_.Dialogs().Messages()[0].caption, "提示");
    EXPECT_FALSE(Form3->Timer2->Enabled());
    EXPECT_TRUE(Exists("print.dll"));
}

TEST_F(SelfUpdate, APackageNotMatchingItsSignatureIsReplacedByTheFallbackAddress) {
    const std::string package = Package({{"qlkup", kUpdater}});
    Server().Script("/files/app.zip", FakeReply{.body = package, .contentType = "application/zip"});
    // This manifest is properly signed but carries the digest of other bytes, so the first address
    // fails at the digest. The mirror's files agree with each other, which leaves the switch of
    // address as the only way to succeed.
    ServeManifest("/files/app.zip", "something else");
    Serve("/mirror/app.zip", package);
    // The address comes wrapped in line breaks, so the reply has to be trimmed before it can be
    // used as an address.
    Server().Script("/noticeb.htm", "\r\n" + Server().Url("/mirror/app.zip") + "\r\n");
    StartWith("780", "2");
    TickDownload();
    const auto fallback = Server().RequestsTo("/noticeb.htm");
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback[0].Header("Host"), Deploy().ServiceAddress());
    EXPECT_EQ(fallback[0].body, "");
    EXPECT_EQ(ReadFile(folder_.File("app.zip")), package);
    TickUpdater();
    EXPECT_TRUE(HandedToTheUpdater());
}

// Each value spoils one condition of an otherwise good update: the package bytes, the key, a
// version below or equal to the running one, or the manifest being there at all.
enum class Fault { TamperedPackage, WrongKey, ReplayedOlderVersion, SameVersion, NoPackage };

struct RefusalCase {
    const char* name;
    Fault fault;
    const char* messageStart;
};

class Refusal : public SelfUpdate, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, EndsTheUpdateWithAMessageAndNothingUnpacked) {
    const RefusalCase& c = GetParam();
    const std::string package = Package({{"qlkup", kUpdater}});
    switch (c.fault) {
    case Fault::TamperedPackage:
        // The manifest describes the package without the added bytes, so the served file has
        // another digest although the signature itself verifies.
        Server().Script("/files/appt.zip", FakeReply{.body = package + "tampered"});
        ServeManifest("/files/appt.zip", package);
        break;
    // The served files are those of a good update; only the key that checks them changes. The
    // settings are replaced before StartWith, so start-up already works with the new key.
    case Fault::WrongKey: {
        Serve("/files/appt.zip", package);
        DeploySettings settings = Deploy();
        settings.SetValue("update", "publickey", Base64Encode(std::string(32, 'k')));
        SetDeploy(settings);
        break;
    }
    // Signature and digest both fit here, so the version is the one reason left to refuse: 769
    // lies below the running 770, and the next case equals it.
    case Fault::ReplayedOlderVersion: Serve("/files/appt.zip", package, "769"); break;
    case Fault::SameVersion: Serve("/files/appt.zip", package, "770"); break;
    case Fault::NoPackage: Server().Script("/files/appt.zip.manifest", FakeReply{.status = 404}); break;
    }
    // Reply "1" is chosen because it moves the engine aside, which lets the checks below prove
    // that a refusal brings it back. No fallback address is scripted in this test.
    StartWith("780", "1");
    run_.Dialogs().AnswerMessage(IDOK);
    TickDownload();
    const std::string page = Deploy().DownloadPage();
    EXPECT_EQ(run_.Dialogs().MessageTexts(), std::vector<std::string>{c.messageStart + page + "下载软件重新安装！"});
    EXPECT_EQ(run_.Shell().Opened(), std::vector<std::string>{page});
    EXPECT_FALSE(Exists("app.zip"));
    EXPECT_TRUE(shell_.Starts().empty()) << "no archiver, no updater";
    EXPECT_TRUE(Exists("print.dll")) << "the engine moved aside is back";
    EXPECT_FALSE(Form3->Visible());
    EXPECT_FALSE(Form3->Timer1->Enabled() || Form3->Timer2->Enabled());
    EXPECT_TRUE(run_.App().Terminated()) << "at start-up the login waits for the update: the program ends";
    EXPECT_TRUE(ReleasedThePrintEngine());
}

// Only the beginnings are kept here, as the download page comes from the deploy settings at run
// time; the test joins beginning, page and closing words.
const char* const kSignatureRefused = "下载的更新包未通过签名校验，已拒绝安装。请打开网址";
const char* const kVersionRefused = "下载的更新包不比正在使用的版本新，已拒绝安装。请打开网址";

INSTANTIATE_TEST_SUITE_P(Table, Refusal,
                         ::testing::Values(RefusalCase{"TamperedPackage", Fault::TamperedPackage, kSignatureRefused},
                                           RefusalCase{"WrongKey", Fault::WrongKey, kSignatureRefused},
                                           RefusalCase{"ReplayedOlderVersion", Fault::ReplayedOlderVersion,
                                                       kVersionRefused},
                                           RefusalCase{"SameVersion", Fault::SameVersion, kVersionRefused},
                                           RefusalCase{"NoPackage", Fault::NoPackage, "下载更新包失败，请打开网址"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelfUpdate, WithoutAPublisherKeyNothingIsFetchedAndTheProgramStarts) {
    // The settings and the log capture have to be in place before StartWith, since the decision
    // not to update is taken and logged during start-up.
    DeploySettings settings = Deploy();
    settings.SetValue("update", "publickey", "");
    SetDeploy(settings);
    qlktest::LogCapture log(folder_.Path());
    StartWith("780", "2");
    // The version check may go to either of two paths, so the counts are added: one request to one
    // of them is enough.
    EXPECT_TRUE(
        Server().RequestsTo("/qlkdata/noticea.jsp").size() + Server().RequestsTo("/qlkdata/qk/noticea.jsp").size() > 0)
        << "the version check still asks the maker's server";
    EXPECT_FALSE(Form3->Visible());
    EXPECT_FALSE(Form3->Timer2->Enabled());
    EXPECT_EQ(Form22->UpdatePending, 0) << "the login is not held back";
    EXPECT_FALSE(run_.App().Terminated());
    EXPECT_TRUE(log.Contains("the version check answered 2: no update is installed, no publisher key in deploy.ini"))
        << log.Text();

    run_.Dialogs().AnswerMessage(IDOK);
    Form1->SpeedButton35->Click();
    EXPECT_EQ(run_.Dialogs().MessageTexts(),
              std::vector<std::string>{"本软件没有设置升级签名公钥，不能自动升级。请打开网址" +
                                       Deploy().DownloadPage() + "下载软件重新安装！"});
    EXPECT_FALSE(Form3->Timer2->Enabled());
    EXPECT_TRUE(Exists("print.dll"));
    // Not even the manifest is asked for, so the button's refusal comes before any traffic to the
    // update address.
    EXPECT_TRUE(Server().RequestsTo("/files/appt.zip.manifest").empty());
}

TEST_F(SelfUpdate, TheDownloadRunsOffTheUiThreadAndShowsTheBytesReceived) {
    // Random bytes hardly compress, so the zip stays near 2 << 20 = 2,097,152 bytes and the
    // caption can read 2.0 MB; a run of zeros would shrink to almost nothing. The fixed seed gives
    // the same package in each run.
    std::string noise(2 << 20, '\0');
    std::mt19937 random(7);
    for (char& byte : noise) byte = static_cast<char>(random());
    const std::string package = Package({{"qlkup", kUpdater}, {"help/big.bin", noise}});
    // The reply is held back for 300 ms, so the download is still under way when the next lines
    // look. TickDownload is not used here because it waits for the end.
    Server().Script(
        "/files/app.zip",
        FakeReply{.body = package, .contentType = "application/zip", .delay = std::chrono::milliseconds(300)});
    ServeManifest("/files/app.zip", package);
    StartWith("780", "2");
    Form3->Timer2Timer(Form3->Timer2);
    EXPECT_TRUE(qlk::core::UpdateDownloadRunning()) << "the tick returned while the download goes on";
    EXPECT_FALSE(Exists("app.zip"));
    while (qlk::core::UpdateDownloadRunning()) Application->ProcessMessages();
    // The back-reference demands the same figure on both sides of the slash, so the last progress
    // shown must equal the full size.
    EXPECT_TRUE(
        std::regex_match(Form3->Caption(), std::regex("正在做必要的下载更新，请耐心等待... 已下载 (2\\.0 MB) / \\1")))
        << Form3->Caption();
    EXPECT_EQ(ReadFile(folder_.File("app.zip")), package);
    EXPECT_TRUE(Form3->Timer1->Enabled());
}

TEST_F(SelfUpdate, WaitsForFilesOnlyForABoundedTime) {
    Serve("/files/appt.zip", Package({{"qlkup", kUpdater}}));
    StartWith("780", "1");
    // The engine cannot be moved aside: its new name is taken by a folder.
    fs::create_directory(folder_.File("printold.dll"));
    // Time is moved by hand: the first tick starts the wait, at 29 seconds it still goes on, and
    // at 31 seconds it ends with the failure message. The limit thus lies between the two. Nothing
    // is downloaded meanwhile, because the engine must be out of the way first.
    TickDownload();
    run_.Ticks().Advance(29'000);
    TickDownload();
    EXPECT_TRUE(Form3->Timer2->Enabled());
    EXPECT_TRUE(Server().RequestsTo("/files/appt.zip").empty());
    run_.Dialogs().AnswerMessage(IDOK);
    run_.Ticks().Advance(2'000);
    TickDownload();
    EXPECT_EQ(run_.Dialogs().MessageTexts(), std::vector<std::string>{FailureMessage()});
    EXPECT_FALSE(Form3->Timer2->Enabled());
}

TEST_F(SelfUpdate, APackageThatCannotBeUnpackedEndsTheWait) {
    const std::string broken = "PK not really a zip";
    // The manifest is made from these very bytes, so signature and digest pass and the failure can
    // only come from the archiver.
    Serve("/files/app.zip", broken);
    StartWith("780", "2");
    TickDownload();
    TickUpdater();
    EXPECT_TRUE(Form3->Timer1->Enabled());
    run_.Dialogs().AnswerMessage(IDOK);
    // The first tick leaves the timer running, as an unfinished unpacking looks the same as a
    // failed one. After 121 seconds on the test's clock the wait is over and the failure is
    // reported.
    run_.Ticks().Advance(121'000);
    TickUpdater();
    EXPECT_EQ(run_.Dialogs().MessageTexts(), std::vector<std::string>{FailureMessage()});
    EXPECT_FALSE(HandedToTheUpdater());
}

}  // namespace
