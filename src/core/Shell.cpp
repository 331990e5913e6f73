// The main window's shell: the page buttons and their marker, the save prompts, the two views
// of the order page, the layout that follows the window's size, the side panel, the help pages,
// the download mode, the ship prompt box, backup and restore, import and shop management.
#include "core/Settings.h"
#include "core/ServerClock.h"
#include "core/Unit1.h"
#include "core/Unit16.h"
#include "core/Unit3.h"
#include "core/Users.h"
#include "core/WindowLinks.h"
#include "core/domain/UpdateTrust.h"
#include "platform/net/Base64.h"
#include "platform/net/Deploy.h"
#include "platform/os/Files.h"
#include "platform/os/IniFiles.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/text/Signature.h"
#include "platform/vcl/ScrollPosition.h"
#include "platform/web/WebBrowser.h"

namespace {

const TRect kMarkerStrip = Rect(51, 28, 125, 30);

struct HelpFile {
    const char* page;     // below the help folder
    const char* archive;  // below /help/ on the maker's web site
};
// help.html comes as it is; each demo page comes packed and is fetched only when missing.
const HelpFile kHelpFiles[] = {{"help.html", "help.zip"},   {"demo.html", "demo.zip"},   {"demo1.html", "demo1.zip"},
                               {"demo2.html", "demo2.zip"}, {"demo3.html", "demo3.zip"}, {"demo4.html", "demo4.zip"},
                               {"demo6.html", "demo6.zip"}, {"demo7.html", "demo7.zip"}, {"demo8.html", "demo8.zip"}};

// Unpacks into a private folder inside the help folder, drops links, then copies what remains:
// nothing of an archive lands outside the help folder. "$0" is the archiver, "$1" the archive.
const char* const kUnpackHelpScript =
    "part=\".$1.part\" && rm -rf \"$part\" && \"$0\" x \"$1\" -y -bso0 -bsp0 -o\"$part\" && "
    "find \"$part\" -type l -delete && cp -R \"$part\"/. . && rm -rf \"$part\"";

}  // namespace

// ---- page buttons

void TForm1::MarkActivePage(TSpeedButton* active) {
    const struct {
        TSpeedButton* button;
        TImage* picture;
    } pages[] = {{SpeedButton1, Image1},  {SpeedButton78, Image8}, {SpeedButton3, Image3}, {SpeedButton2, Image2},
                 {SpeedButton44, Image4}, {SpeedButton21, Image5}, {SpeedButton26, Image6}};
    // The white strip moves under the active page's button.
    for (const auto& page : pages) {
        if (page.button->Tag() != 1 || page.button == active) continue;
        TImage* plain = page.picture == Image1 ? Image2 : Image1;
        page.picture->Canvas()->CopyRect(kMarkerStrip, plain->Canvas(), kMarkerStrip);
        page.button->SetTag(0);
    }
    for (const auto& page : pages) {
        if (page.button != active) continue;
        page.button->SetTag(1);
        TCanvas* canvas = page.picture->Canvas();
        canvas->Brush()->Color = clWhite;
        canvas->FillRect(kMarkerStrip);
    }
}

// Every shop box shows the shop the program works on; the goods box too, or its 刷新 would act on
// another shop than the one it shows.
void TForm1::SelectShop(const std::string& shop) {
    DBLookupComboBox2->SetKeyValue(shop);
    DBLookupComboBox1->SetKeyValue(shop);
    DBLookupComboboxEh1->SetKeyValue(shop);
}

std::string TForm1::SelectedShop() const { return DBLookupComboboxEh1->KeyValue().ToString(); }

// Runs the list of one view: the status box's clause, then `shopClause`, under the plain head.
void TForm1::ReopenViewList(const SqlFragment& shopClause) {
    List.StatusFilter = ListStatusClause();
    Form3->ShowBusy("请稍等...");
    List.StatusFilter += shopClause;
    OpenOrderList(List.ComposePlain());
    Form3->Hide();
}

// Asks about unsaved sender details and goods; `goods` tells whether the goods list counts.
void TForm1::SavePrompts(bool goods) {
    if (SenderEdited > 0) {
        if (Application->MessageBox("寄件信息已更改，是否保存？", "提示", MB_YESNO) == IDYES)
            SpeedButton9->Click();
        else
            SenderEdited = 0;
    }
    if (goods && GoodsListChanged > 0) {
        GoodsListChanged = 0;
        if (Application->MessageBox("库存商品信息已更改，是否保存？", "提示", MB_YESNO) == IDYES)
            SpeedButton18->Click();
    }
}

void TForm1::SpeedButton1Click(TObject*) {
    SavePrompts(SpeedButton2->Tag() == 1);
    const bool fromLocalView = SpeedButton78->Tag() == 1;
    MarkActivePage(SpeedButton1);
    PageControl1->SetActivePageIndex(0);
    const bool severalShops = ADOQuerya->Active() && ADOQuerya->RecordCount() > 1;
    if (SelectedShop() == "admin" && severalShops && fromLocalView) {
        ShowDownloadControls(true);
        if (LastPlatformShop.empty()) LastPlatformShop = SelectedShop();
        SelectShop(LastPlatformShop);
        if (LastPlatformShop == "admin") return;
        ReopenViewList(ListShopClause());
    }
    SpeedButton78->SetTag(0);
    const bool localShopWithoutService = LocalShopWithoutService();
    const std::string status = ComboBox5->Text();
    ShowDownloadControls(!localShopWithoutService);
    if (localShopWithoutService && ComboBox5->Text() != status) ReopenViewList(ListShopClause());
}

void TForm1::SpeedButton78Click(TObject*) {
    SavePrompts(true);
    const bool fromShopView = SpeedButton1->Tag() == 1;
    MarkActivePage(SpeedButton78);
    PageControl1->SetActivePageIndex(0);
    if (SelectedShop() != "admin" && fromShopView) {
        LastPlatformShop = SelectedShop();
        ShowDownloadControls(false);
        SelectShop("admin");
        ReopenViewList(" and 店铺 is null");
    }
    SpeedButton1->SetTag(0);
}

void TForm1::SpeedButton3Click(TObject*) {
    MarkActivePage(SpeedButton3);
    PageControl1->SetActivePageIndex(1);
}

void TForm1::SpeedButton2Click(TObject*) {
    if (!CheckRight("sysedit")) return;
    // Either order view may have changed the shop: the goods list follows it.
    const bool fromOrders = SpeedButton1->Tag() == 1 || SpeedButton78->Tag() == 1;
    MarkActivePage(SpeedButton2);
    PageControl1->SetActivePageIndex(2);
    if (ADOConnection1->Connected() && (fromOrders || !ADOQuery4->Active())) {
        // The on-sale list's own click loads it when another list was shown.
        const auto& reloadGoodsList = qlk::core::Links().reloadGoodsList;
        if (!RadioButton1->Checked())
            RadioButton1->SetChecked(true);
        else if (reloadGoodsList)
            reloadGoodsList();
    }
    GoodsListChanged = 0;
}

void TForm1::SpeedButton44Click(TObject*) {
    MarkActivePage(SpeedButton44);
    PageControl1->SetActivePageIndex(3);
    if (const auto& openStatisticsPage = qlk::core::Links().openStatisticsPage) openStatisticsPage();
}

void TForm1::SpeedButton21Click(TObject*) {
    MarkActivePage(SpeedButton21);
    PageControl1->SetActivePageIndex(4);
    const std::string shop =
        ADOQuerya->Active() && !ADOQuerya->IsEmpty() ? ADOQuerya->FieldByName("用户名")->AsString() : "";
    if (!shop.empty() && shop != "admin") Edit18->SetText(shop);
}

bool TForm1::LocalShopWithoutService() const {
    return SelectedShop() == "admin" && ADOQuerya->Active() && !ADOQuerya->IsEmpty() &&
           ADOQuerya->FieldByName("ver")->AsInteger() == 0;
}

void TForm1::ShowDownloadControls(bool show) {
    for (TControl* control : std::initializer_list<TControl*>{Label6, ComboBox5, SpeedButton10, SpeedButton70})
        control->SetVisible(show);
    // A hidden status box would filter the list by a status the seller can neither see nor
    // change: the local shop's list shows its waiting orders.
    if (!show) ComboBox5->SetItemIndex(0);
}

// ---- help pages

namespace {

// With a publisher key configured, a help file is taken only with its signature (".sig" beside
// it on the host) made with that key.
std::string FetchSigned(TIdHTTP& http, const std::string& url, const qlk::core::UpdateKey& key) {
    http.Disconnect();
    std::string bytes = http.Get(url);
    if (qlk::core::HelpFileTrustOf(key) == qlk::core::HelpFileTrust::Unsigned) return bytes;
    http.Disconnect();
    const std::string signature = Base64Decode(Trim(http.Get(url + ".sig")));
    if (!qlk::secure::VerifyEd25519(bytes, signature, key.publicKey))
        throw Exception("its signature does not match the publisher's key");
    return bytes;
}

enum class HelpFetch { Fetched, Failed, Unverifiable };

// Fetches the help pages that are missing. Failed when the help page itself could not be had.
HelpFetch FetchHelpFiles(const std::string& appDir) {
    const std::string folder = appDir + "help/";
    ForceDirectories(folder);
    const auto& helpClient = qlk::core::Links().helpClient;
    TIdHTTP* client = helpClient ? helpClient() : nullptr;
    if (!client) return HelpFetch::Failed;
    TIdHTTP& http = *client;
    const std::string site = Deploy().WebSite() + "help/";
    const std::string archiver = Deploy().Value("update", "archiver", "7zz");
    const qlk::core::UpdateKey key = qlk::core::TrustedUpdateKey(Deploy());
    if (qlk::core::HelpFileTrustOf(key) == qlk::core::HelpFileTrust::Refused) {
        qlk::os::Log("help files not fetched: they could not be checked, " + key.whyNone);
        return HelpFetch::Unverifiable;
    }
    bool first = true;
    for (const HelpFile& file : kHelpFiles) {
        const bool always = first;
        first = false;
        if (!always && FileExists(folder + file.page)) continue;
        try {
            const std::string bytes = FetchSigned(http, site + file.archive, key);
            if (always) {
                if (auto error = qlk::os::ReplaceFileContents(folder + file.page, bytes)) throw Exception(*error);
                continue;
            }
            const std::string archive = ChangeFileExt(file.page, ".7z");
            if (auto error = qlk::os::ReplaceFileContents(folder + archive, bytes)) throw Exception(*error);
            if (!qlk::os::StartProgram({"/bin/sh", {"-c", kUnpackHelpScript, archiver, archive}, folder}))
                qlk::os::Log("help archive not unpacked: the archiver did not start");
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed(std::string("help file not fetched: ") + file.archive, e);
            if (always) return HelpFetch::Failed;
        }
    }
    return HelpFetch::Fetched;
}

}  // namespace

void TForm1::SpeedButton26Click(TObject*) {
    MarkActivePage(SpeedButton26);
    PageControl1->SetActivePageIndex(5);
    if (!FileExists(AppDir + "help/help.html")) {
        Form3->ShowBusy("文件正在更新...");
        const HelpFetch fetched = FetchHelpFiles(AppDir);
        Form3->Hide();
        Form3->SetCaption("，请稍等...");
        if (fetched == HelpFetch::Unverifiable) {
            ShowMessage("帮助文件无法验证来源，没有下载。请联系软件提供商。");
            return;
        }
        if (fetched == HelpFetch::Failed) {
            ShowMessage("帮助文件下载失败，请检查网络是否已连接？");
            return;
        }
    }
    CppWebBrowser1->Navigate(qlk::web::HelpPageAddress("help.html"));
}

// ---- layout

void TForm1::FormResize(TObject*) {
    if (!Panel4 || !Panel62 || !ScrollBox1) return;
    for (TControl* hinted : std::initializer_list<TControl*>{Edit22, SortButton})
        if (hinted) hinted->SetShowHint(Width() < s(1033));
    if (Panel2->Width() > s(802)) Panel4->SetLeft(Panel1->Width() - Panel4->Width() - Panel62->Width() - s(10));
    // The print buttons never slide over the shop group.
    if (Panel61->Left() + Panel61->Width() > Panel4->Left()) Panel4->SetLeft(Panel61->Left() + Panel61->Width());
    ScrollBox1->SetWidth(Panel4->Left() - ScrollBox1->Left() - s(18));
    if (ScrollBox1->Width() < s(150)) {
        ScrollBox1->SetWidth(s(150));
        Panel4->SetLeft(s(18) + ScrollBox1->Width() + ScrollBox1->Left());
    }
    TabControl1->SetWidth(ScrollBox1->Width() - s(16));
    Panel22->SetLeft(Panel4->Left());
    ScrollBox2->SetWidth(ScrollBox1->Width());
    FitTemplateStrip();
    Panel62->SetLeft(s(10) + Panel4->Left() + Panel4->Width());
}

void TForm1::FitTemplateStrip() {
    const int row = TabControl1->Tabs()->Count() > 0 ? TabControl1->TabHeight() : s(23);
    TabControl1->SetHeight(std::max(1, TabControl1->RowCount()) * row);
    const int box = BoxHeightForView(*ScrollBox1, row);
    ScrollBox1->SetBounds(ScrollBox1->Left(), std::max(0, (s(40) - box) / 2), ScrollBox1->Width(), box);
    SetVertScrollStep(*ScrollBox1, row);
    // The chosen row in sight again in the box's new height.
    TabControl1->SetTabIndex(TabControl1->TabIndex());
}

void TForm1::SidePanelButtonClick(TObject*) {
    const bool open = Panel8->Width() > s(8);
    Panel8->SetWidth(open ? s(8) : s(210));
    SidePanelButton->SetCaption(open ? " >" : " <");
}

// ---- settings page

void TForm1::RadioGroup1Click(TObject*) {
    const int index = RadioGroup1->ItemIndex();
    if (Label65->Caption() != Label61->Caption()) {
        const bool localShopWithoutService =
            ADOQuerya->Active() && !ADOQuerya->IsEmpty() && ADOQuerya->FieldByName("ver")->AsInteger() == 0;
        const auto& shopsShown = qlk::core::Links().shopsWindowShown;
        if (index > 0 && Visible() && localShopWithoutService && !(shopsShown && shopsShown())) {
            ShowMessage("用接口下载订单需在店铺管理中添加店铺！");
            if (SpeedButton32) SpeedButton32->Click();
        }
        return;
    }
    if (index == 0 && Visible()) {
        ShowMessage("普通抓取已停用！");
        RadioGroup1->SetItemIndex(2);
        RadioGroup1->SetFocus();
    }
    Download.DownloadMode = RadioGroup1->ItemIndex() - 1;
    if (RadioGroup1->ItemIndex() == 0 || RadioGroup1->ItemIndex() == 1) {
        SpeedButton10->SetCaption("下载");
        SpeedButton10->SetHint("订单同步下载");
    }
}

void TForm1::EndFirstRunHighlight() {
    if (FirstRun != 1) return;
    FirstRun = 0;
    Panel52->SetColor(16376272);
    SpeedButton5->Font()->SetColor(clBlack);
    SpeedButton10->Font()->SetColor(clBlack);
    Timer1->SetInterval(1800000);
}

void TForm1::CheckBox48Click(TObject*) {
    try {
        TIniFile(qlk::core::SettingsFile(AppDir)).WriteInteger("pacid", "f1ck48", CheckBox48->Checked() ? 1 : 0);
    } catch (const EIniFileError& e) {
        qlk::os::LogSwallowed("ship prompt choice not written", e);
    }
    const auto& shipPromptChanged = qlk::core::Links().shipPromptChanged;
    if (ShipPromptLinked == 1 && shipPromptChanged) shipPromptChanged(!CheckBox48->Checked());
}

// ---- 功能扩展 and the order page's commands

void TForm1::OpenBackupDialog(const char* caption, bool restore) {
    Panel38->Hide();
    if (const auto& open = qlk::core::Links().openBackup) open(caption, restore);
}

void TForm1::SpeedButton43Click(TObject*) { OpenBackupDialog("数据备份", false); }

void TForm1::SpeedButton45Click(TObject*) {
    ShowMessage(
        qlk::core::RestoreWarning(qlk::core::OfferedRestoreArchive(AppDir), qlk::core::ServerAheadOfUnixSeconds(Link)));
    OpenBackupDialog("数据恢复", true);
}

void TForm1::SpeedButton57Click(TObject*) {
    qlk::core::SetProgramDateFormats();
    const bool mainAccount = Form16->LoginIsMainAccount();
    if (!mainAccount && !(Form16->RightGranted("odedit") && Form16->RightGranted("exledit"))) {
        ShowMessage(qlk::core::kRefused);
        return;
    }
    if (const auto& open = qlk::core::Links().openImport) open();
}

void TForm1::SpeedButton76Click(TObject*) {
    if (const auto& open = qlk::core::Links().openShops) open();
}
