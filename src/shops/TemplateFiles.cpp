// Template files (rept/<id>.rmf with the pristine copy .rmo) and the custom-area refresh.
#include "shops/TemplateFiles.h"

#include <json/json.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>

#include "core/Settings.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "core/domain/JsonParse.h"
#include "platform/data/SameRow.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "shops/Unit2.h"
#include "shops/domain/ShopTable.h"

namespace qlk::shops {

namespace {

// Shared by the three callers that report a failed download to the user: the print fetch, the
// update button and the first-time fetch. DownloadTemplate itself only logs.
const char* const kDownloadFailed = "模板下载失败！请检查网络是否已连接？";

// Ids come from the catalogue; only plain ones may name a file or a download.
bool PlainId(const std::string& id) {
    // The loop below accepts an empty text, which would then address rept/.zip and a file named
    // just .rmf.
    if (id.empty()) return false;
    // The bytes are read as unsigned char because std::isalnum is undefined for negative values,
    // which the bytes of Chinese text can be. "12cn-1" passes; "../12" fails at its first dot.
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

// Binary mode keeps the bytes as they are on disk, without line-end translation. An existing but
// empty file gives an empty string; nothing is returned only when the file can't be opened.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The busy window for the length of a download; afterwards it rests at `resting`, the template
// window's caption unless a print's fetch gives its own.
class BusyWindow {
public:
    explicit BusyWindow(const std::string& caption, std::string resting = "正在处理中，请稍等...")
        : resting_(std::move(resting)) {
        if (!Form14) return;
        Form14->SetCaption(caption);
        Form14->Show();
        // The caller goes straight on to a blocking download, so the window has to paint itself
        // now and not wait for the message loop.
        Form14->Repaint();
    }
    // Runs on every way out of the caller's scope, early returns and exceptions included, so the
    // window can't stay up after the work has ended.
    ~BusyWindow() {
        if (!Form14) return;
        Form14->Hide();
        Form14->SetCaption(resting_);
    }
    // A copy would hide the window in its own destructor while the first object's work is still
    // going on.
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

private:
    std::string resting_;
};

}  // namespace

std::string TemplateFolder(const std::string& appDir) { return appDir + "rept/"; }

std::string TemplatePath(const std::string& appDir, const std::string& id, const char* extension) {
    return TemplateFolder(appDir) + id + extension;
}

// False covers three cases: the target exists, the source can't be read, or the write failed. The
// last one alone is logged.
bool CopyIfMissing(const std::string& from, const std::string& to) {
    if (FileExists(to)) return false;
    std::optional<std::string> bytes = ReadWholeFile(from);
    if (!bytes) return false;
    if (auto failure = qlk::os::ReplaceFileContents(to, *bytes)) {
        qlk::os::Log("template copy " + to + " not written: " + *failure);
        return false;
    }
    return true;
}

// The source is read completely before the target is touched, so a missing source leaves the
// target as it was.
bool CopyOver(const std::string& from, const std::string& to) {
    std::optional<std::string> bytes = ReadWholeFile(from);
    if (!bytes) return false;
    if (auto failure = qlk::os::ReplaceFileContents(to, *bytes)) {
        qlk::os::Log("template " + to + " not restored: " + *failure);
        return false;
    }
    return true;
}

// Runs in the order check the id, fetch, store. Each failure before the final write leaves the
// present .rmf alone, and the result tells the caller which message to show.
TemplateDownload DownloadTemplate(TIdHTTP& http, const std::string& appDir, const std::string& id) {
    if (!PlainId(id)) {
        qlk::os::Log("template id refused for a download: " + id);
        return TemplateDownload::Failed;
    }
    const std::string address = Deploy().WebSite() + "rept/" + id + ".zip";
    std::string body;
    try {
        // The HTTP object is reused between downloads. Dropping its old connection makes Get open
        // a new one.
        http.Disconnect();
        body = http.Get(address);
    } catch (const EIdHTTPProtocolException& e) {
        qlk::os::LogSwallowed("template " + id + " download", e);
        // A 404 is kept apart because the callers read it differently: the update button takes it
        // as nothing newer to fetch, the first-time fetch as a template the site doesn't have, and
        // the print fetch as a plain failure.
        return e.ErrorCode() == 404 ? TemplateDownload::NotFound : TemplateDownload::Failed;
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("template " + id + " download", e);
        return TemplateDownload::Failed;
    }
    // A reply without a body raises no exception; stored, it would replace a working layout with
    // an empty file.
    if (body.empty()) {
        qlk::os::Log("template " + id + " download was empty");
        return TemplateDownload::Failed;
    }
    ForceDirectories(TemplateFolder(appDir));
    // The reply is stored byte for byte under the .rmf name. The address ends in .zip, but nothing
    // is unpacked here.
    if (auto failure = qlk::os::ReplaceFileContents(TemplatePath(appDir, id, ".rmf"), body)) {
        qlk::os::Log("template " + id + " not stored: " + *failure);
        return TemplateDownload::Failed;
    }
    return TemplateDownload::Stored;
}

bool FetchTemplateForPrint(TIdHTTP& http, const std::string& appDir, const std::string& id) {
    if (FileExists(TemplatePath(appDir, id, ".rmf"))) return true;
    TemplateDownload fetched = TemplateDownload::Failed;
    {
        // The inner block ends the busy window's life before the failure message below is shown.
        BusyWindow busy("首次打开模板下载中...", "处理中，请稍等...");
        fetched = DownloadTemplate(http, appDir, id);
    }
    if (fetched == TemplateDownload::Stored) return true;
    ShowMessage(kDownloadFailed);
    return false;
}

namespace {

// The reply's JSON object from its first brace on, read strictly.
std::optional<Json::Value> ReplyObject(const std::string& text) {
    std::optional<Json::Value> root = qlk::core::ParseJson(text, qlk::core::JsonExtra::Refused);
    // An array or a bare value is valid JSON too, but member names can be listed only for an
    // object.
    if (!root || !root->isObject()) return std::nullopt;
    return root;
}

// Drops whatever the server sent ahead of the object, such as blank lines. A reply without a brace
// becomes an empty text.
std::string FromFirstBrace(const std::string& reply) {
    const size_t start = reply.find('{');
    return start == std::string::npos ? std::string() : reply.substr(start);
}

}  // namespace

std::optional<std::map<std::string, std::string>> ParseCustomAreas(const std::string& reply) {
    // The text stays in a variable because number offsets count from its start. In {"12":345} the
    // value begins at 6 and ends before 9, so the substring is "345".
    const std::string text = FromFirstBrace(reply);
    const std::optional<Json::Value> parsed = ReplyObject(text);
    if (!parsed) return std::nullopt;
    const Json::Value& root = *parsed;
    std::map<std::string, std::string> areas;
    for (const std::string& key : root.getMemberNames()) {
        const Json::Value& value = root[key];
        if (value.isString()) {
            areas[key] = value.asString();
        } else if (value.isNumeric()) {
            // The number as the reply wrote it: ids longer than a double holds stay exact.
            areas[key] = text.substr(value.getOffsetStart(), value.getOffsetLimit() - value.getOffsetStart());
        } else {
            // One value of another kind rejects the whole reply. That is how
            // {"error_response":{…}} fails here, after which mystd asks CustomAreaRefusal about
            // it.
            return std::nullopt;
        }
    }
    // An empty object ends here as an empty map, which callers see as success.
    return areas;
}

// An empty text and no value differ: the first is a refusal without usable words, the second is no
// refusal at all.
std::optional<std::string> CustomAreaRefusal(const std::string& reply) {
    const std::optional<Json::Value> root = ReplyObject(FromFirstBrace(reply));
    if (!root || !(*root)["error_response"].isObject()) return std::nullopt;
    const Json::Value& error = (*root)["error_response"];
    // The first non-empty text wins, so "msg" is used only when "sub_msg" is missing, empty or no
    // string.
    for (const char* name : {"sub_msg", "msg"})
        if (error[name].isString() && !error[name].asString().empty()) return error[name].asString();
    return std::string();
}

}  // namespace qlk::shops

using qlk::shops::TemplateDownload;
using qlk::shops::TemplatePath;

void TForm2::SpeedButton10Click(TObject*) {
    if (!MemTableEh1->Active() || MemTableEh1->IsEmpty()) return;
    const std::string& appDir = Form1->AppDir;
    const std::string name = MemTableEh1->FieldByName("name")->AsString();
    const std::string id = TemplateId();
    if (Application->MessageBox("模板-" + name + "将从网上下载更新为最新版，如有自行添加内容需要重新编辑，是否继续？",
                                "", MB_YESNO) != IDYES)
        return;
    qlk::shops::BusyWindow busy("模板下载中...");
    // The layout before the first update stays as the pristine copy.
    qlk::shops::CopyIfMissing(TemplatePath(appDir, id, ".rmf"), TemplatePath(appDir, id, ".rmo"));
    switch (qlk::shops::DownloadTemplate(*IdHTTP1, appDir, id)) {
    case TemplateDownload::NotFound: ShowMessage("已经是最新版，无需更新！"); return;
    case TemplateDownload::Failed: ShowMessage(qlk::shops::kDownloadFailed); return;
    case TemplateDownload::Stored: break;
    }
    // Reached only after a stored download, since the other outcomes have returned. The test looks
    // for a 0 anywhere in the id: "10-1" writes -1 under the section 10-1.rmf, "12-1" writes
    // nothing.
    if (id.find('0') != std::string::npos)
        TIniFile(qlk::core::PrintSettingsFile(appDir)).WriteInteger(id + ".rmf", "clrbz", -1);
}

// True means that the working .rmf is on disk. A file already there skips the download and the
// busy window.
bool TForm2::FetchTemplateFirstTime() {
    const std::string& appDir = Form1->AppDir;
    const std::string id = TemplateId();
    const std::string working = TemplatePath(appDir, id, ".rmf");
    if (!FileExists(working)) {
        qlk::shops::BusyWindow busy("首次打开模板下载中...");
        switch (qlk::shops::DownloadTemplate(*IdHTTP1, appDir, id)) {
        case TemplateDownload::NotFound: ShowMessage("网站上没有此模板文件，暂时无法编辑！"); return false;
        case TemplateDownload::Failed: ShowMessage(qlk::shops::kDownloadFailed); return false;
        case TemplateDownload::Stored: break;
        }
    }
    // Also runs when the working file was there before, so a missing .rmo is made from the layout
    // as it stands now. The result is ignored because an existing .rmo is the usual case.
    qlk::shops::CopyIfMissing(working, TemplatePath(appDir, id, ".rmo"));
    return true;
}

// Restores in one of two ways: where ComponentTemplateRule holds, the template's cmid is cleared
// and no file changes; otherwise the .rmo is copied back over the .rmf.
void TForm2::SpeedButton8Click(TObject*) {
    if (!MemTableEh1->Active() || MemTableEh1->IsEmpty()) return;
    const std::string name = MemTableEh1->FieldByName("name")->AsString();
    if (Application->MessageBox("模板-" + name + "将被恢复到初始状态，是否继续？", "", MB_YESNO) != IDYES) return;
    if (ComponentTemplateRule()) {
        if (Form1->ProviderMode != 1 && Form1->ProviderMode != 4) return;
        CustomAreaEdited = 0;
        MemTableEh1->Edit();
        MemTableEh1->FieldByName("cmid")->SetAsString("");
        MemTableEh1->Post();
        // The query has its own cursor. Without this step the edit below would clear cmid on
        // whichever row it stood on.
        if (!qlk::data::LocateSameRow(*ADOQuery1, *MemTableEh1, "name")) return;
        ADOQuery1->Edit();
        ADOQuery1->FieldByName("cmid")->SetAsString("");
        ADOQuery1->Post();
        return;
    }
    const std::string& appDir = Form1->AppDir;
    const std::string id = TemplateId();
    qlk::shops::CopyOver(TemplatePath(appDir, id, ".rmo"), TemplatePath(appDir, id, ".rmf"));
}

// The query is reopened before the table, because the table takes its rows from it through the
// driver. Reopening loses the current row, so its number is kept across both steps and the query
// is then set to the same template.
void TForm2::ReloadTemplates() {
    const int recNo = MemTableEh1->RecNo();
    ADOQuery1->Close();
    ADOQuery1->Open();
    MemTableEh1->Close();
    MemTableEh1->Open();
    MemTableEh1->SetRecNo(recNo);
    qlk::data::LocateSameRow(*ADOQuery1, *MemTableEh1, "name");
}

bool TForm2::mystd(int mode) {
    qlk::core::Session& session = Form1->RunSession();
    TADOTable& shop = session.ShopTable();
    const std::string sess = shop.Active() ? shop.FieldByName("sess")->AsString() : "";
    // Only mode 1 insists on an authorised account. Other modes send the request even with an
    // empty sess.
    if (mode == 1 && sess.empty()) {
        CustomAreaEdited = 0;
        ShowMessage("电子面单模板需要在基础设置中获取授权后才能编辑！");
        return false;
    }
    // These two carry the outcome out of the try block: areas set is success, refusal set is a
    // server refusal, and neither set, as after an exception, leads to the connection message.
    std::optional<std::map<std::string, std::string>> areas;
    std::optional<std::string> refusal;
    try {
        const std::string reply = Form1->MakerServerRequest(Form1->Label61, "mystd.jsp", "sess=" + sess);
        areas = qlk::shops::ParseCustomAreas(reply);
        if (!areas) refusal = qlk::shops::CustomAreaRefusal(reply);
        if (!areas) qlk::os::Log("custom-area reply is no JSON object of ids: " + reply.substr(0, 300));
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("custom-area request", e);
    }
    // A refusal is no network fault: the user learns what the server said and what to do.
    if (refusal) {
        const std::string said = refusal->empty() ? std::string() : "（" + *refusal + "）";
        Application->MessageBox("服务器拒绝了获取自定义区的请求" + said + "，请在基础设置中重新获取店铺授权后再试！",
                                "提示信息", MB_OK);
        return false;
    }
    if (!areas) {
        Application->MessageBox("数据获取失败！请检查网络是否已连接？", "提示信息", MB_OK);
        return false;
    }
    // The ids are written before the reload, so that the window's copy is read again afterwards.
    qlk::shops::StoreCustomAreas(session.OrderConnection(), *areas);
    ReloadTemplates();
    return true;
}
