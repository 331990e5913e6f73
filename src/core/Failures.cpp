#include "core/Failures.h"

#include <functional>

#include "core/Databases.h"
#include "core/Startup.h"
#include "platform/data/DataSet.h"
#include "platform/data/KnownData.h"
#include "platform/net/Deploy.h"
#include "platform/net/IdHTTP.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/os/Threads.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace qlk::core {

namespace {

// Any byte of a multi-byte UTF-8 character: the text was written for the user.
bool SpeaksToTheUser(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return true;
    return false;
}

bool& SettingsFailureShown() {
    static bool shown = false;
    return shown;
}

void SaySettingsAreNotKept() {
    // A program that is already ending has said why; this would only follow it.
    if (SettingsFailureShown() || EndRequested()) return;
    SettingsFailureShown() = true;
    ShowMessage(
        "软件所在文件夹无法写入，本次的设置将不会被保存，软件可以继续使用。"
        "如需保存设置，请检查文件夹的权限或把软件装到可以写入的位置。");
}

// A file the desktop has no program for: where it is, so it can be opened once there is one.
void SayNoProgramOpens(const std::string& path) {
    ShowMessage("本机没有可以打开这个文件的程序，文件已保存在：\n" + path + "\n请安装能打开它的程序后再打开！");
}

// Reports may come from a worker: the message waits for the UI thread then.
void SayOnUiThread(const std::function<void()>& say) {
    if (TThread::InMainThread())
        say();
    else
        TThread::Queue(say);
}

void ShowFailure(TObject*, const std::exception& error) {
    Application->MessageBox(InOwnWords(error), Application->Title(), MB_OK | MB_ICONERROR);
}

}  // namespace

std::string InOwnWords(const std::exception& error) {
    if (auto* missing = dynamic_cast<const ESchemaMissing*>(&error))
        return "数据库" + missing->Description() + "，请重新打开软件完成升级，或与售后联系！";
    const std::string text = error.what();
    if (SpeaksToTheUser(text)) return text;
    if (dynamic_cast<const EIniFileError*>(&error))
        return "软件所在文件夹无法写入，设置将不会被保存。请检查文件夹的权限。";
    if (dynamic_cast<const EIdException*>(&error)) return "网络连接失败，请检查网络是否已连接后重试！";
    if (dynamic_cast<const EDataSwitched*>(&error))
        return "订单数据已被另一个程序恢复为备份中的数据，本次操作没有写入任何订单，请在订单列表重新读取后核对重试！";
    if (dynamic_cast<const EDatabaseError*>(&error)) {
        if (Contains(text, "locked") || Contains(text, "busy")) return "数据库正被其他电脑或程序使用，请稍后再试！";
        if (Contains(text, "readonly") || Contains(text, "read-only") || Contains(text, "unable to open"))
            return "数据文件所在的文件夹无法写入，订单无法保存。请检查文件夹的权限，或把软件装到可以写入的位置！";
        if (Contains(text, "not a database") || Contains(text, "malformed"))
            return "文件遭到破坏，请联系售后进行修复或者换一个位置重新安装软件！" +
                   Deploy().Value("service", "support");
        return "数据库操作未能完成，请重试；详细原因已记入软件文件夹中的qlkdesk.log。";
    }
    return "操作未能完成，请重试；详细原因已记入软件文件夹中的qlkdesk.log，如仍不行请与售后联系。";
}

void ReportSettingsNotWritable(const std::string& file, const std::string& error) {
    qlk::os::Log("settings not written to " + file + ": " + error);
    SayOnUiThread(SaySettingsAreNotKept);
}

void InstallFailureReporting() {
    SettingsFailureShown() = false;  // a fresh run
    TIniFile::SetWriteFailureHandler(ReportSettingsNotWritable);
    qlk::os::SetUnopenedFileReport([](const std::string& path) { SayOnUiThread([path] { SayNoProgramOpens(path); }); });
    Application->OnException = ShowFailure;
}

}  // namespace qlk::core
