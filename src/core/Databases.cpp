#include "core/Databases.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/OrderJobs.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "core/domain/StartupProbes.h"
#include "core/domain/Station.h"
#include "core/Unit1.h"
#include "platform/data/ADO.h"
#include "platform/data/Compact.h"
#include "platform/data/SqliteStatement.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"

namespace qlk::core {

namespace {

const char* const kMissingFiles = "文件缺失，请重新安装程序！";
// How long start-up waits for other connections' locks before it skips the compaction.
constexpr int kCompactWaitMs = 2000;

// The maker's support contact that ends the damaged-file messages.
std::string WithSupportContact(const std::string& message) {
    return message + Deploy().Value("service", "support", "");
}

// SQLite writes its journal beside the file, so the folder must take new files as well.
bool Writable(TADOConnection& connection) {
    return !connection.ReadOnly() && qlk::os::FolderWritable(ExtractFilePath(connection.DatabaseFile().string()));
}

// Orders that could not be saved would be lost: the program says so and ends.
bool EndUnlessWritable(Session& session, TADOConnection& connection) {
    if (Writable(connection)) return true;
    qlk::os::Log("database not writable: " + connection.DatabaseFile().string());
    session.DbOpenFailed = 1;
    ShowMessage(
        "数据文件所在的文件夹无法写入，订单无法保存，软件将关闭。"
        "请检查文件夹的权限，或把软件装到可以写入的位置后重新打开！");
    EndProgram();
    return false;
}

// The run takes its place on the data, then waits while another program's restore switches it,
// and knows the data as it is from then on; the seller may end the program instead of waiting.
void TakeData(Session& session) {
    session.TakePlaceOnData();
    const std::filesystem::path folder = session.OrderConnection().DatabaseFile().parent_path();
    while (DataHold::Held(folder)) {
        qlk::os::Log("start: another program restores the data");
        if (Application->MessageBox("另一个程序正在恢复数据，请等恢复完成后点击“重试”；点击“取消”将关闭软件。",
                                    "数据恢复", MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) {
            session.DbOpenFailed = 1;
            EndProgram();
            return;
        }
    }
    session.KnowData();
    WatchForSwitchedData();
}

// The program cannot go on without what is missing: it says what; the caller ends the program.
void SayMissing(const ESchemaMissing& missing) {
    ShowMessage(WithSupportContact("数据库" + missing.Description() + "，软件无法运行，请与售后联系！"));
}

}  // namespace

bool StartedByUpdater() {
    const char* value = std::getenv(kUpgradedVariable);
    return value && *value;
}

std::string LanShareDir(const std::string& server) { return LanShareFolder(server); }

std::string DataDir(const std::string& appDir, const std::string& server) {
    return server.empty() ? appDir : LanShareDir(server);
}

std::string UpdaterFile(const std::string& appDir) { return appDir + "qlkup"; }

bool ConnectDatabase(TADOConnection& connection, const std::string& file) {
    connection.Close();
    connection.SetConnectionString("Data Source=" + file);
    try {
        connection.Open();
        connection.Execute("select count(*) from sqlite_master");
        return true;
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("database " + file + " not connected", e);
        connection.Close();
        return false;
    }
}

bool CompactWorkingFile(const std::string& appDir) {
    const std::string orderFile = appDir + "order.dba";
    // item.de was the compaction target of earlier versions: when the working file is missing it
    // holds the only copy of the data.
    const std::string leftOver = appDir + "item.de";
    if (FileExists(leftOver)) {
        if (FileExists(orderFile))
            DeleteFile(leftOver);
        else
            RenameFile(leftOver, orderFile);
    }
    if (FileExists(orderFile)) {
        try {
            // A file of an earlier version is rewritten once to keep its free pages at its end;
            // from then on they go back after the window is up (StartupCleanup). Another instance or
            // a LAN client holding the file keeps its lock: skipped this time.
            KeepFreePagesAtEnd(orderFile, kCompactWaitMs);
        } catch (const std::exception& e) {
            // Unreadable: connecting the file below reports it.
            qlk::os::LogSwallowed("compaction of order.dba skipped", e);
        }
    }
    if (FileExists(orderFile)) return true;
    ShowMessage(kMissingFiles);
    EndProgram();
    return false;
}

void ConnectOrderDatabase(Session& session, TEdit& lanServer) {
    TADOConnection& orders = session.OrderConnection();
    const std::string server = lanServer.Text();
    if (!server.empty()) {
        const std::string share = LanShareDir(server);
        if (!share.empty() && ConnectDatabase(orders, share + "order.dba")) {
            if (EndUnlessWritable(session, orders)) TakeData(session);
            return;
        }
        lanServer.SetText("");
        ShowMessage("内网共享数据无法连接，已设置为从本电脑读取，如需连接另一台电脑请重新设置！");
    }
    if (ConnectDatabase(orders, session.AppDir + "order.dba")) {
        if (EndUnlessWritable(session, orders)) TakeData(session);
        return;
    }
    session.DbOpenFailed = 1;
    ShowMessage(WithSupportContact("文件遭到破坏请与售后联系进行修复或者换一个位置重新安装！"));
    EndProgram();
}

bool OpenShopTable(Session& session, TADOQuery& shopList, const HandOver& handOver) {
    session.UpdaterStarted = 0;
    // A damaged file is no schema fault: its message is shown and the program ends.
    if (session.DbOpenFailed == 1) return false;
    TADOConnection& orders = session.OrderConnection();
    TADOTable& shops = session.ShopTable();
    if (const std::optional<ESchemaMissing> missing = ProbeShopTable(orders, shops)) {
        qlk::os::LogSwallowed("shop table probe", *missing);
        switch (AnswerToMissing(*missing, FileExists(UpdaterFile(session.AppDir)))) {
        case MissingAnswer::HandOver: handOver(*missing); return false;
        case MissingAnswer::End:
            SayMissing(*missing);
            EndProgram();
            return false;
        case MissingAnswer::GoOn: break;
        }
    }
    ClearDownloadMarks(orders, shops);
    shopList.Open();
    return true;
}

bool ConnectArchiveDatabase(Session& session, const std::string& lanServer, TADOQuery& goods,
                            const HandOver& handOver) {
    TADOConnection& archive = session.BackupConnection();
    if (!ConnectDatabase(archive, DataDir(session.AppDir, lanServer) + "backup.dba")) {
        if (FileExists(session.AppDir + "backup.dba"))
            ShowMessage(WithSupportContact("文件遭到破坏，请联系售后进行修复或者换一个位置重新安装软件！"));
        else
            ShowMessage(kMissingFiles);
        EndProgram();
        return false;
    }
    if (!EndUnlessWritable(session, archive)) return false;
    session.KnowArchive();
    try {
        goods.Open();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("goods query not opened", e);
        try {
            RequireGoodsTable(archive);
        } catch (const ESchemaMissing& missing) {
            if (AnswerToMissing(missing, FileExists(UpdaterFile(session.AppDir))) == MissingAnswer::HandOver) {
                handOver(missing);
                return false;
            }
            qlk::os::LogSwallowed("goods table needs the updater, which is missing", missing);
        }
    }
    return true;
}

}  // namespace qlk::core

void TForm1::UpdaterHandOver(bool releasePrintEngine) {
    UpdaterHandOver(qlk::core::ESchemaMissing(""), releasePrintEngine);
}

void TForm1::UpdaterHandOver(const qlk::core::ESchemaMissing& missing, bool releasePrintEngine) {
    UpdaterStarted = 1;
    if (handedOver_) return;
    handedOver_ = true;
    // A damaged file has had its message; the updater cannot mend it.
    if (DbOpenFailed == 1) {
        qlk::core::EndProgram();
        return;
    }
    if (qlk::core::StartedByUpdater()) {
        qlk::os::Log("still missing after the upgrade: " + std::string(missing.what()));
        qlk::core::SayMissing(missing);
        if (releasePrintEngine) ReleasePrintEngine();
        qlk::core::EndProgram();
        return;
    }
    const std::string program = qlk::os::ProgramFile();
    const std::string parked = AppDir + "qlkdesk.dll";
    DeleteFile(parked);
    RenameFile(program, parked);
    const std::string dataDir = qlk::core::DataDir(AppDir, Edit21->Text());
    const bool started =
        qlk::os::StartProgram({qlk::core::UpdaterFile(AppDir),
                               {"3283", "--databases", dataDir, "--pid", std::to_string(qlk::os::CurrentProcessId())},
                               AppDir});
    if (releasePrintEngine) ReleasePrintEngine();
    if (!started) {
        // The folder must not be left without its program.
        RenameFile(parked, program);
        qlk::os::Log("the updater could not be started");
        ShowMessage("无法启动升级程序，请重新安装软件后再试！");
    }
    qlk::core::EndProgram();
}

void TForm1::SpeedButton62Click(TObject*) {
    const std::string server = Edit21->Text();
    TIniFile settings(qlk::core::SettingsFile(AppDir));
    if (Trim(server).empty()) {
        settings.WriteString("rname", "id", "");
        return;
    }
    const char* const failed = "服务器连接设置错误,请检查服务器名称和网络设置！";
    const std::string share = qlk::core::LanShareDir(server);
    std::string echoed;
    try {
        if (share.empty() || !DirectoryExists(share)) throw Exception("no share");
        TIniFile probe(share + "temp.ini");
        probe.WriteString("rname", "id", server);
        echoed = probe.ReadString("rname", "id", "");
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("LAN share not usable", e);
        ShowMessage(failed);
        return;
    }
    if (echoed != server) {
        ShowMessage(failed);
        return;
    }
    settings.WriteString("rname", "id", server);
    ShowMessage("服务器连接设置成功，重新启动软件后生效！");
}
