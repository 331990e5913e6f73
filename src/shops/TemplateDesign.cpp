// Designing and previewing the current express template, the help panel and its tutorials.
#include <QUrl>

#include <filesystem>

#include "core/Unit1.h"
#include "platform/net/Deploy.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/printengine/PrintEngine.h"
#include "platform/web/WebBrowser.h"
#include "shops/CurrentOrder.h"
#include "shops/Unit2.h"
#include "shops/Unit9.h"

namespace {

// Sites of the Cainiao cloud print and of the Taobao open platform's documents: deployment
// values, by default the maker's site (the stand-in server answers there).
std::string SiteOf(const char* key) {
    const std::string site = Deploy().Value("service", key);
    return site.empty() ? Deploy().WebSite() : site;
}

// A page that does not open leaves only a log line; the user sees no message.
void OpenInDefaultBrowser(const std::string& address) {
    if (!qlk::os::OpenDocument(address)) qlk::os::Log("default browser did not open " + address);
}

}  // namespace

// Component templates are edited on the cloud print site in the default browser, and only in
// provider mode 1. Other templates go to the designer as a task of the main form.
void TForm2::SpeedButton6Click(TObject*) {
    if (!MemTableEh1->Active() || MemTableEh1->IsEmpty()) return;
    qlk::core::Session& session = Form1->RunSession();
    // Set before ComponentTemplateRule is asked, since that rule goes by the template file: id 12
    // gives "12.rmf".
    session.TemplateFile = TemplateId() + ".rmf";
    if (ComponentTemplateRule()) {
        if (session.ProviderMode != 1) {
            ShowMessage(
                "非淘宝菜鸟和拼多多打印组件暂未提供模板编辑功能！默认模板自定义区已包含商品信息、买家留言、卖家备注和买家ID、"
                "打印序号及基础设置中的自定义内容，如不能满足要求可使用自有打印组件或淘宝接口，也可以要求定制。");
            return;
        }
        // The editor pages are the application's: without its key nothing is asked or opened.
        const std::string appKey = Deploy().RequiredKey("TaobaoAppKey");
        if (Application->MessageBox(
                "现有模板已经具备商品信息、买家留言、卖家备注、买家ID、打印序号和基础设置中的自定义内容，是否继续？",
                "提示", MB_YESNO) != IDYES)
            return;
        // When this fails nothing is opened and neither flag below is set.
        if (!mystd(1)) return;
        ShowMessage(
            "确定后将进入菜鸟模板编辑页面，修改后请点击保存和发布按钮，然后点击屏幕右下角菜鸟打印组件在工具菜单中清除缓存！");
        // CustomAreaEdited makes the next preview in provider mode 1 run mystd(0) first; Modified
        // makes confirming save and closing ask.
        CustomAreaEdited = 1;
        Modified = 1;
        const std::string site = SiteOf("cloudprint") + "cloudprint/";
        const std::string seller = "?identity=seller&appKey=" + appKey;
        const std::string cmid = MemTableEh1->FieldByName("cmid")->AsString();
        // Without a "cmid" there is no single template to open, so the template list is shown.
        // Otherwise the id is percent-encoded to stay one query value: "a&b" becomes "a%26b".
        if (cmid.empty())
            OpenInDefaultBrowser(site + "templates.htm" + seller);
        else
            OpenInDefaultBrowser(site + "editor.htm" + seller +
                                 "&id=" + QUrl::toPercentEncoding(QString::fromStdString(cmid)).toStdString() +
                                 "&resource_type=2");
        return;
    }
    // A template that could not be fetched ends the action before a design task is made.
    if (!FetchTemplateFirstTime()) return;
    const std::string order = qlk::shops::CurrentOrderFirstRowId(session.ListQuery(), session.ListBuffer());
    TADOTable& shop = session.ShopTable();
    // The task carries record numbers and an order id, not the tables themselves, so it describes
    // the state at the click. A closed shop table is passed as row 0.
    Form1->TaskKeys(tkDesignWaybill, {.row = MemTableEh1->RecNo(),
                                      .id = order,
                                      .text = "",
                                      .shopRow = shop.Active() ? shop.RecNo() : 0,
                                      .dpiIndex = Form1->DpiIndex});
}

// The preview flag is set before the main form's button handler runs, since that handler does the
// actual work. The custom area is refreshed only if the editor was opened from here, sparing other
// previews the call.
void TForm2::SpeedButton7Click(TObject*) {
    qlk::core::Session& session = Form1->RunSession();
    session.TemplatePreview = 1;
    if (ComponentTemplateRule() && session.ProviderMode == 1 && CustomAreaEdited == 1) mystd(0);
    Form1->SpeedButton8Click(Form1);
}

// Centres the help panel anew each time, so it suits the window's present size: 900 wide with a
// panel of 500 puts the left edge at 200.
void TForm2::SpeedButton12Click(TObject*) {
    Panel1->SetLeft((Width() - Panel1->Width()) / 2);
    Panel1->SetTop((Height() - Panel1->Height()) / 2);
    Panel1->BringToFront();
    Panel1->Show();
}

void TForm2::Button1Click(TObject*) { Panel1->Hide(); }

void TForm2::OpenTutorial(const std::string& page) { Form9->OpenPage(qlk::web::HelpPageAddress(page)); }

void TForm2::Label9Click(TObject*) { OpenTutorial("demo3.html"); }
void TForm2::Label10Click(TObject*) { OpenTutorial("demo8.html"); }
void TForm2::Label6Click(TObject*) { OpenTutorial("demo6.html"); }
void TForm2::Label7Click(TObject*) { OpenTutorial("demo7.html"); }

// The program's own embedded browser is always a recent one.
void TForm2::Label8Click(TObject*) { Form9->OpenPage(SiteOf("opendoc") + "doc.htm?docId=108078&docType=1"); }

// Writes the designer's window and grid settings into its settings file. Failure is only logged,
// whether of the folder or of the file, so the caller goes on without the presets.
void TForm2::PresetDesigner() {
    const std::filesystem::path file = DesignerSettingsFile();
    std::error_code failed;
    // A folder that already exists is no error here, so the call can be repeated.
    std::filesystem::create_directories(file.parent_path(), failed);
    if (failed) {
        qlk::os::Log("designer settings folder not made: " + failed.message());
        return;
    }
    // Keeps the field and inspector windows on narrow screens: a width of 1280 gives 985, while
    // 800 gives 800 - 208 = 592. At exactly 985 the second case applies and gives 777.
    const std::string x = Screen->Width() > 985 ? "985" : std::to_string(Screen->Width() - 208);
    struct Preset {
        const char* section;
        const char* key;
        std::string value;
    };
    const Preset presets[] = {
        {"DesignerForm", "GridAlign", "0"},         {"DesignerForm", "GridShow", "0"},
        {"DesignerForm", "ShowDropDownField", "0"}, {"DesignerForm", "LocalizedPropertyName", "1"},
        {"InsertFieldsForm", "isVisible", "0"},     {"InsertFieldsForm", "Maximized", "0"},
        {"InsertFieldsForm", "XPosition", x},       {"InspectorForm", "isVisible", "1"},
        {"InspectorForm", "Maximized", "0"},        {"InspectorForm", "YPosition", "165"},
        {"InspectorForm", "XPosition", x},
    };
    try {
        TIniFile settings(file.string());
        // The presets are written as one group, which UpdateFile ends; an exception before that
        // skips it.
        settings.BeginUpdate();
        for (const Preset& preset : presets) settings.WriteString(preset.section, preset.key, preset.value);
        settings.UpdateFile();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("designer settings not preset", e);
    }
}
