#include "core/SelfUpdate.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/Databases.h"
#include "core/domain/Housekeeping.h"
#include "core/MakerServer.h"
#include "core/Startup.h"
#include "core/Unit1.h"
#include "core/Unit22.h"
#include "core/Unit3.h"
#include "core/domain/UpdateTrust.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/os/StagedInstall.h"
#include "platform/os/System.h"
#include "platform/os/Threads.h"
#include "platform/vcl/Dialogs.h"

namespace qlk::core {

namespace {

namespace fs = std::filesystem;

const char* const kPrintEngine = "print.dll";
const char* const kPrintEngineAside = "printold.dll";
const char* const kAlternateUpdater = "update";
const char* const kPackage = "app.zip";
const char* const kStagingPart = "staging.part";
const char* const kUpdaterName = "qlkup";

// Files that stay the user's whatever a package brings.
const std::vector<std::string> kKeptFiles = {"order.dba",  "backup.dba", "daviz.dba",   "rm.dba",
                                             "notice.ini", "deploy.ini", "qlkdesk.log", kPackage};

constexpr std::uint64_t kFilesGoneLimitMs = 30'000;
constexpr std::uint64_t kUnpackLimitMs = 120'000;

// "$0" is the archiver, passed as an argument so its path is never parsed as shell text; the
// staging folder appears under its final name only once everything is unpacked.
const char* const kUnpackScript = "\"$0\" x app.zip -y -bso0 -bsp0 -ostaging.part && mv staging.part staging";

std::string Dir() { return Form1->AppDir; }

// Package "appt.zip" replaces the print engine too, so the engine is moved aside first.
bool ReplacesPrintEngine(const TForm3& busy) { return busy.UpdateReply == "1" || busy.UpdateMode == 2; }

void DeleteUpdaters() {
    DeleteFile(UpdaterFile(Dir()));
    DeleteFile(Dir() + kAlternateUpdater);
}

// What an earlier update left: the old updaters and the engine moved aside.
void ClearUpdateLeftovers() {
    DeleteFile(Dir() + kPrintEngineAside);
    DeleteUpdaters();
}

bool WaitedLongerThan(const TForm3& busy, std::uint64_t limitMs) {
    return GetTickCount64() - busy.UpdateWaitSince > limitMs;
}

void StartWaiting(TForm3& busy, TTimer* timer) {
    busy.UpdateWaitSince = GetTickCount64();
    timer->SetEnabled(true);
}

void BeginUpdate(TForm3& busy, int mode, const std::string& caption) {
    busy.UpdateMode = mode;
    busy.SetCaption(caption);
    busy.Show();
    busy.Repaint();
}

// The engine moved aside for a package that never came goes back into use.
void RestorePrintEngine() {
    if (!FileExists(Dir() + kPrintEngine)) RenameFile(Dir() + kPrintEngineAside, Dir() + kPrintEngine);
}

enum class Failure { Download, Signature, NotNewer };

std::string FailureMessage(Failure failure, const std::string& page) {
    switch (failure) {
    case Failure::Signature: return "下载的更新包未通过签名校验，已拒绝安装。请打开网址" + page + "下载软件重新安装！";
    case Failure::NotNewer:
        return "下载的更新包不比正在使用的版本新，已拒绝安装。请打开网址" + page + "下载软件重新安装！";
    case Failure::Download: break;
    }
    return "下载更新包失败，请打开网址" + page + "下载软件重新安装！";
}

// Ends the update with the way to a manual installation. At start-up the login is held back
// while an update runs, so the program ends; from the button the program goes on. Whatever was
// staged goes: nothing of an abandoned update is installed later.
void AbandonUpdate(TForm3& busy, Failure failure = Failure::Download) {
    busy.Timer1->SetEnabled(false);
    busy.Timer2->SetEnabled(false);
    qlk::os::DiscardInstall(Dir());
    const std::string page = Deploy().DownloadPage();
    ShowMessage(FailureMessage(failure, page));
    qlk::os::OpenDocument(page);
    RestorePrintEngine();
    busy.Hide();
    if (busy.UpdateMode == 1) {
        Form1->ReleasePrintEngine();
        EndProgram();
    }
}

// What the download worker needs, taken on the UI thread before it starts.
struct PackageSource {
    std::string url;
    // Answers with a fallback package address when the first download fails.
    std::string fallbackService;
    std::string publicKey;   // the publisher's key, raw bytes
    std::string ownVersion;  // only a newer version is installed
    TIdHTTPSettings client;
    std::string caption;  // the busy window's, to which the bytes received are added
};

std::atomic<bool> downloadRunning{false};

// "12 KB" under a megabyte, "3.4 MB" above.
std::string Amount(std::int64_t bytes) {
    char text[32];
    if (bytes < (1 << 20))
        std::snprintf(text, sizeof text, "%lld KB", static_cast<long long>((bytes + 1023) / 1024));
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
    return text;
}

// Downloads the signed manifest and the package off the UI thread, which stays free to paint
// the busy window with the bytes received so far.
class PackageDownload : public TThread {
public:
    explicit PackageDownload(PackageSource source) : TThread(true), source_(std::move(source)) {
        http_.SetSettings(source_.client);
    }
    // Set once the thread has finished: the verified package, or why there is none (a refusal
    // outweighs a failed download).
    std::optional<std::string> package;
    Failure failure = Failure::Download;

protected:
    void Execute() override {
        package = DownloadVerified(source_.url);
        if (package) return;
        std::string fallback;
        try {
            fallback = MakerServerPost(http_, source_.fallbackService, "");
        } catch (const std::exception& e) {
            // No fallback address: the second download fails as well.
            qlk::os::LogSwallowed("fallback package address not fetched", e);
        }
        package = DownloadVerified(fallback);
    }

private:
    // The manifest is checked before the package is fetched: a refused one costs no download.
    std::optional<std::string> DownloadVerified(const std::string& url) {
        std::string manifestText, signature, bytes;
        try {
            manifestText = http_.Get(url + ".manifest");
            signature = http_.Get(url + ".manifest.sig");
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("update manifest not downloaded", e);
            return std::nullopt;
        }
        qlk::secure::PackageManifest manifest;
        switch (CheckManifest(manifestText, signature, source_.publicKey, source_.ownVersion, manifest)) {
        case ManifestCheck::Accepted: break;
        case ManifestCheck::BadSignature:
            qlk::os::Log("update refused: the manifest's signature does not match the publisher's key");
            failure = Failure::Signature;
            return std::nullopt;
        case ManifestCheck::NotNewer:
            qlk::os::Log("update refused: the manifest names no version above the running " + source_.ownVersion);
            if (failure != Failure::Signature) failure = Failure::NotNewer;
            return std::nullopt;
        }
        try {
            http_.OnWork = [this](std::int64_t received, std::int64_t expected) { ShowReceived(received, expected); };
            bytes = http_.Get(url);
            http_.OnWork = nullptr;
        } catch (const std::exception& e) {
            http_.OnWork = nullptr;
            qlk::os::LogSwallowed("update package not downloaded", e);
            return std::nullopt;
        }
        if (PackageMatches(manifest, bytes)) return bytes;
        qlk::os::Log("update refused: the package is not the one its signed manifest names");
        failure = Failure::Signature;
        return std::nullopt;
    }

    void ShowReceived(std::int64_t received, std::int64_t expected) {
        const auto now = std::chrono::steady_clock::now();
        if (received != expected && now - lastShown_ < std::chrono::milliseconds(200)) return;
        lastShown_ = now;
        const std::string caption =
            source_.caption + " 已下载 " + Amount(received) + (expected > 0 ? " / " + Amount(expected) : std::string());
        TThread::Queue([caption] {
            if (Form3) Form3->SetCaption(caption);
        });
    }

    PackageSource source_;
    TIdHTTP http_;
    std::chrono::steady_clock::time_point lastShown_{};
};

void FinishUpdateDownload(const PackageDownload& download);

void StartUpdateDownload(TForm3& busy) {
    const char* name = ReplacesPrintEngine(busy) ? "/files/appt.zip" : "/files/app.zip";
    Form1->IdHTTP1->Disconnect();
    PackageSource source{"http://" + Deploy().DownloadHost() + name,
                         "http://" + Deploy().ServiceAddress() + "/noticeb.htm",
                         TrustedUpdateKey(Deploy()).publicKey,
                         busy.OwnVersion,
                         Form1->IdHTTP1->Settings(),
                         busy.Caption()};
    auto* download = new PackageDownload(std::move(source));
    download->SetFreeOnTerminate(true);
    download->OnTerminate = [](TObject* sender) { FinishUpdateDownload(*static_cast<PackageDownload*>(sender)); };
    downloadRunning = true;
    download->Start();
}

void SavePackage(const std::string& package) {
    std::ofstream out(fs::path(Dir()) / kPackage, std::ios::binary | std::ios::trunc);
    out.write(package.data(), static_cast<std::streamsize>(package.size()));
    if (!out.flush()) throw Exception("cannot save the update package");
}

bool StartUnpacking() {
    std::error_code ignored;
    for (const char* folder : {qlk::os::kStagingFolder, kStagingPart})
        fs::remove_all(fs::path(Dir()) / folder, ignored);
    const std::string archiver = Deploy().Value("update", "archiver", "7zz");
    return qlk::os::StartProgram({"/bin/sh", {"-c", kUnpackScript, archiver}, Dir()});
}

// The staged updater moves the staged files into place once this program has ended, then
// upgrades the databases and starts the new program.
bool StartUpdater(const fs::path& updater) {
    std::error_code ignored;
    fs::permissions(updater, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ignored);
    return qlk::os::StartProgram(
        {updater.string(), {"3603", "--dir", Dir(), "--pid", std::to_string(qlk::os::CurrentProcessId())}, Dir()});
}

}  // namespace

bool UpdatesInstallable(const std::string& why) {
    const UpdateKey key = TrustedUpdateKey(Deploy());
    if (!key.Usable()) qlk::os::Log(why + ": no update is installed, " + key.whyNone);
    return key.Usable();
}

bool FinishInterruptedUpdate(const std::string& appDir) {
    const qlk::os::InstallOutcome outcome = qlk::os::FinishInstall(appDir);
    for (const std::string& failure : outcome.failures) qlk::os::Log("interrupted update: " + failure);
    if (!outcome.planFound) return false;
    qlk::os::Log("an interrupted update was finished at start: " + std::to_string(outcome.moved) + " files moved");
    // The updater upgrades the databases and starts the new program, as after an update that
    // ran through; a program it started itself goes on instead of handing over again.
    if (StartedByUpdater()) return false;
    const std::string updater = UpdaterFile(appDir);
    if (qlk::os::StartProgram({updater, {"3603", "--pid", std::to_string(qlk::os::CurrentProcessId())}, appDir}))
        return true;
    qlk::os::Log("the updater could not be started after the interrupted update");
    return false;
}

void BeginStartupUpdate(TForm3& busy, const std::string& reply) {
    busy.UpdateReply = reply;
    BeginUpdate(busy, 1, "正在做必要的下载更新，请耐心等待...");
    if (Form22) {
        Form22->Hide();
        Form22->Timer1->SetEnabled(false);
    }
    ClearUpdateLeftovers();
    StartWaiting(busy, busy.Timer2);
}

bool UpdateDownloadRunning() { return downloadRunning; }

namespace {

// On the UI thread once the download worker is done: an unverified package is never saved.
void FinishUpdateDownload(const PackageDownload& download) {
    downloadRunning = false;
    if (!Form3) return;  // the windows are gone: the program is ending
    try {
        if (!download.package) throw Exception("no verified package");
        SavePackage(*download.package);
        if (!StartUnpacking()) throw Exception("the archiver did not start");
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("update abandoned", e);
        AbandonUpdate(*Form3, download.package ? Failure::Download : download.failure);
        return;
    }
    StartWaiting(*Form3, Form3->Timer1);
}

}  // namespace

}  // namespace qlk::core

void TForm3::Timer2Timer(TObject*) {
    using namespace qlk::core;
    const std::string dir = Form1->AppDir;
    if (UpdateReply == "1") RenameFile(dir + kPrintEngine, dir + kPrintEngineAside);
    // An updater still running from an earlier attempt may have kept its file: try again.
    DeleteUpdaters();
    const bool filesGone = !FileExists(UpdaterFile(dir)) && !FileExists(dir + kAlternateUpdater) &&
                           !(ReplacesPrintEngine(*this) && FileExists(dir + kPrintEngine));
    if (!filesGone) {
        if (WaitedLongerThan(*this, kFilesGoneLimitMs)) AbandonUpdate(*this);
        return;
    }
    Timer2->SetEnabled(false);
    StartUpdateDownload(*this);
}

void TForm3::Timer1Timer(TObject*) {
    using namespace qlk::core;
    const fs::path staging = fs::path(Form1->AppDir) / qlk::os::kStagingFolder;
    const fs::path updater = staging / kUpdaterName;
    std::error_code ignored;
    if (!fs::is_regular_file(updater, ignored)) {
        // An updater delivered under another name gets the updater's name in a tick of its own.
        if (fs::is_regular_file(staging / kAlternateUpdater, ignored)) {
            fs::rename(staging / kAlternateUpdater, updater, ignored);
            return;
        }
        if (WaitedLongerThan(*this, kUnpackLimitMs)) AbandonUpdate(*this);
        return;
    }
    Timer1->SetEnabled(false);
    try {
        qlk::os::RecordInstallPlan(Form1->AppDir, kKeptFiles);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("update not installed", e);
        AbandonUpdate(*this);
        return;
    }
    if (!StartUpdater(updater)) {
        qlk::os::Log("the staged updater could not be started");
        AbandonUpdate(*this);
        return;
    }
    Form1->ReleasePrintEngine();
    if (UpdateMode == 2)
        Form1->Close();
    else
        EndProgram();
}

void TForm1::SpeedButton35Click(TObject*) {
    using namespace qlk::core;
    Panel38->Hide();
    if (!IsOlderVersion(Form3->OwnVersion, Form3->LatestVersion)) {
        Application->MessageBox("已是最新版本，无需升级！", "提示", MB_OK);
        return;
    }
    if (!UpdatesInstallable("the update button")) {
        const std::string page = Deploy().DownloadPage();
        ShowMessage("本软件没有设置升级签名公钥，不能自动升级。请打开网址" + page + "下载软件重新安装！");
        qlk::os::OpenDocument(page);
        return;
    }
    BeginUpdate(*Form3, 2, "正在下载，请耐心等待...");
    ClearUpdateLeftovers();
    RenameFile(AppDir + kPrintEngine, AppDir + kPrintEngineAside);
    StartWaiting(*Form3, Form3->Timer2);
}
