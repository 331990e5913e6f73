#include "core/Databases.h"

#include <filesystem>

#include "core/Settings.h"
#include "core/Startup.h"
#include "core/Unit1.h"
#include "platform/data/Compact.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"

namespace qlk::core {

namespace {

const char* const kShareName = "Quillark打印";
const char* const kMissingFiles = "文件缺失，请重新安装程序！";
// How long start-up waits for other connections' locks before it skips the compaction.
constexpr int kCompactWaitMs = 2000;

// The maker's support contact that ends the damaged-file messages.
std::string WithSupportContact(const std::string& message) {
    return message + Deploy().Value("service", "support", "");
}

bool IsPlainServerName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c <= ' ' || c == '/' || c == '\\') return false;
    return true;
}

bool HasColumn(TDataSet& dataset, const char* name) { return dataset.FindField(name) != nullptr; }

}  // namespace

std::string LanShareDir(const std::string& server) {
    if (!IsPlainServerName(server)) return {};
    return IncludeTrailingPathDelimiter(Deploy().Value("lan", "root", "/mnt")) + server + "/" + kShareName + "/";
}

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

bool CompactWorkingFile(TForm1& form) {
    const std::string orderFile = form.AppDir + "order.dba";
    // item.de was the compaction target of earlier versions: when the working file is missing it
    // holds the only copy of the data.
    const std::string leftOver = form.AppDir + "item.de";
    if (FileExists(leftOver)) {
        if (FileExists(orderFile))
            DeleteFile(leftOver);
        else
            RenameFile(leftOver, orderFile);
    }
    if (FileExists(orderFile)) {
        try {
            // Another instance or a LAN client holding the file keeps its lock: skipped this time.
            CompactDatabase(orderFile, kCompactWaitMs);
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

void ConnectOrderDatabase(TForm1& form) {
    const std::string server = form.Edit21->Text();
    if (!server.empty()) {
        const std::string share = LanShareDir(server);
        if (!share.empty() && ConnectDatabase(*form.ADOConnection2, share + "order.dba")) return;
        form.Edit21->SetText("");
        ShowMessage("内网共享数据无法连接，已设置为从本电脑读取，如需连接另一台电脑请重新设置！");
    }
    if (ConnectDatabase(*form.ADOConnection2, form.AppDir + "order.dba")) return;
    form.DbOpenFailed = 1;
    ShowMessage(WithSupportContact("文件遭到破坏请与售后联系进行修复或者换一个位置重新安装！"));
    EndProgram();
}

bool OpenShopTable(TForm1& form) {
    form.UpdaterStarted = 0;
    const bool updaterPresent = FileExists(UpdaterFile(form.AppDir));
    TADOTable& shops = *form.ADOTable1;
    try {
        shops.Open();
    } catch (const std::exception& e) {
        if (!updaterPresent) throw;
        qlk::os::LogSwallowed("shop table not opened, handed to the updater", e);
        form.UpdaterHandOver();
        return false;
    }
    bool recentMissing = false;
    shops.First();
    if (!shops.IsEmpty() && shops.FieldByName("ver")->AsInteger() == 2) {
        try {
            form.ADOConnection2->Execute("select tid from recent limit 1");
        } catch (const std::exception&) {
            recentMissing = true;
        }
    }
    if (updaterPresent &&
        (recentMissing || !HasColumn(shops, "down") || !HasColumn(shops, "sort") || !HasColumn(shops, "tbid"))) {
        form.UpdaterHandOver();
        return false;
    }
    shops.Close();
    form.ADOConnection2->Execute("update tuser set down=0 where down=1");
    shops.Open();
    form.ADOQuerya->Open();
    return true;
}

bool ConnectArchiveDatabase(TForm1& form) {
    const std::string dir = DataDir(form.AppDir, form.Edit21->Text());
    if (!ConnectDatabase(*form.ADOConnection1, dir + "backup.dba")) {
        if (FileExists(form.AppDir + "backup.dba"))
            ShowMessage(WithSupportContact("文件遭到破坏，请联系售后进行修复或者换一个位置重新安装软件！"));
        else
            ShowMessage(kMissingFiles);
        EndProgram();
        return false;
    }
    try {
        form.ADOQuery4->Open();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("archive query not opened", e);
        if (form.DbOpenFailed != 1 && FileExists(UpdaterFile(form.AppDir))) {
            form.UpdaterHandOver();
            return false;
        }
    }
    return true;
}

}  // namespace qlk::core

void TForm1::UpdaterHandOver(bool releasePrintEngine) {
    UpdaterStarted = 1;
    if (handedOver_) return;
    handedOver_ = true;
    const std::string parked = AppDir + "qlkdesk.dll";
    DeleteFile(parked);
    RenameFile(qlk::os::ProgramFile(), parked);
    qlk::os::StartProgram({qlk::core::UpdaterFile(AppDir), {"3283"}, AppDir});
    if (releasePrintEngine) ReleasePrintEngine();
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
