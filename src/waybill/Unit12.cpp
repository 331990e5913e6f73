/*
 * Builds the waybill dialog, writes numbers left by earlier runs into their orders when the form
 * is created, and answers the branch list, the application link and the freight toggle. Form1's
 * ProviderMode steers the handlers: it picks the page to open or copy, the keys a branch is read
 * by, and whether a branch is read at all. Label6 is both display and state: a chosen branch sets
 * its caption, ApplyUnlimitedRule may override it, and FormShow reads it back to decide which rows
 * are visible. Form1 has to exist before the create event.
 */
#include "waybill/Unit12.h"

#include "core/FormBuild.h"
#include "core/TitleStrip.h"
#include "core/Unit1.h"
#include "waybill/BranchChoice.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "waybill/FreightPanel.h"
#include "shops/GrantPages.h"
#include "shops/Unit2.h"
#include "shops/Unit6.h"
#include "waybill/WaybillSteps.h"

TForm12* Form12 = nullptr;

using qlk::core::Make;
using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

const char* const kNoSubscription = "未申请此快递电子面单或尚未审核，点此申请或确定后关联其它店铺";

// The application page the notice opens for a provider; empty where there is none.
std::string ApplicationPage(int providerMode, const std::string& accountType) {
    using namespace qlk::shops;
    const GrantHosts hosts = GrantHosts::FromDeploy();
    switch (providerMode) {
    case 1: return TaobaoActivationOpened(hosts);
    case 2: return CainiaoActivationOpened(hosts);
    case 4:
        // An account of another type, or none at all (AccountType then gives an empty text), gets
        // the logistics page. The path is appended as it is, so pddWaybill must bring its own
        // trailing slash.
        return accountType == "PIN_DUO_DUO" ? PddActivationAddress(hosts) : hosts.pddWaybill + "logistics/open-service";
    // Mode 3 ends here too; Label7Click then opens nothing.
    default: return {};
    }
}

// The address the copy button puts on the clipboard; empty where there is none.
std::string CopiedPage(int providerMode) {
    using namespace qlk::shops;
    const GrantHosts hosts = GrantHosts::FromDeploy();
    switch (providerMode) {
    case 1: return TaobaoActivationPage(hosts);
    case 2: return CainiaoActivationCopied(hosts);
    // The account type plays no part here, so in mode 4 the copied page can differ from the one
    // Label7 opens.
    case 4: return PddActivationAddress(hosts);
    default: return {};
    }
}

std::string AccountType() {
    TDataSet* account = Form1->ADOTable1;
    // Active is tested first, so a closed table is asked neither for its row count nor for a
    // field.
    return account->Active() && !account->IsEmpty() ? account->FieldByName("type")->AsString() : std::string();
}

}  // namespace

TForm12::TForm12(TComponent* owner) : TForm(owner) {
    SetName("Form12");
    SetCaption("获取单号");
    const qlk::core::TitleStrip strip =
        qlk::core::PlaceTitleStrip(this, 398, "获取单号", "Image1", "Label8", "SpeedButton3");
    qlk::core::SetDesignSize(this, 398, 358);
    Image1 = strip.image;
    Label8 = strip.caption;
    SpeedButton3 = strip.close;
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };

    // The strip takes the top 25 of the 358 design units, which leaves 333 for the panel.
    Panel1 = Place<TPanel>(this, this, "Panel1", 0, 25, 398, 333);
    Panel1->SetAlign(alClient);
    Label1 = PlaceCaptioned<TLabel>(this, Panel1, "Label1", "已选快递：", 20, 14, 70, 16);
    Label4 = PlaceCaptioned<TLabel>(this, Panel1, "Label4", "已选快递", 92, 14, 280, 16);
    Label4->Font()->SetColor(clRed);
    Label2 = PlaceCaptioned<TLabel>(this, Panel1, "Label2", "网点名称：", 20, 44, 70, 16);
    ComboBox1 = Place<TComboBox>(this, Panel1, "ComboBox1", 92, 40, 286, 24);
    ComboBox1->SetStyle(csDropDownList);
    ComboBox1->OnChange = [this](TObject* s) { ComboBox1Change(s); };
    Label3 = PlaceCaptioned<TLabel>(this, Panel1, "Label3", "可用数量：", 20, 74, 70, 16);
    Label6 = Place<TLabel>(this, Panel1, "Label6", 92, 74, 200, 16);
    Label7 = Place<TLabel>(this, Panel1, "Label7", 20, 94, 320, 30);
    // With a fixed size the long notice wraps inside its 320 by 30 box instead of growing into the
    // copy button at 348.
    Label7->SetAutoSize(false);
    Label7->SetWordWrap(true);
    Label7->SetCaption(kNoSubscription);
    Label7->Font()->SetColor(clBlue);
    Label7->Font()->SetStyle(fsUnderline);
    Label7->SetCursor(crHandPoint);
    Label7->OnClick = [this](TObject* s) { Label7Click(s); };
    SpeedButton12 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton12", "复制", 348, 97, 40, 24);
    SpeedButton12->SetHint("复制链接地址");
    SpeedButton12->SetShowHint(true);
    SpeedButton12->OnClick = [this](TObject* s) { SpeedButton12Click(s); };

    SpeedButton2 =
        PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton2", qlk::waybill::kFreightOpen, 16, 126, 110, 22);
    SpeedButton2->SetFlat(true);
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    Label24 = PlaceHidden<TLabel>(this, Panel1, "Label24", 132, 130, 260, 16);
    Label24->SetCaption("以下仅用于快运公司，普通快递一般无需设置");
    GroupBox2 = Place<TGroupBox>(this, Panel1, "GroupBox2", 8, 152, 382, 140);
    qlk::waybill::PlaceFreightControls(*this, GroupBox2);

    SpeedButton5 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton5", "确定", 220, 296, 80, 28);
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton1", "取消", 306, 296, 80, 28);
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
    Timer2 = Make<TTimer>(this, "Timer2");
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };
    // Off until StartRun has a batch ready; a tick without a run would only switch it off again.
    // The interval of 1 lets the next slice follow the last almost at once.
    Timer2->SetEnabled(false);
    Timer2->SetInterval(1);
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

void TForm12::FormCreate(TObject*) {
    qlk::waybill::CollapseFreightPanel(SpeedButton2);
    // Numbers a killed or stopped run could not write go into their orders before anything else.
    TForm1& main = *Form1;
    // Recovery writes into the orders, so it needs an open order database and is left out once the
    // updater has started.
    if (main.DbOpenFailed == 1 || main.UpdaterStarted == 1 || !main.ADOConnection2->Connected()) return;
    // Numbers asked for the orders of other data went into none: the seller may give them back.
    auto tellRetired = [](const std::optional<qlk::waybill::RecoveryReport>& recovered) {
        if (!recovered) return;
        if (const std::string retired = qlk::waybill::RetiredNumbersText(recovered->kept); !retired.empty())
            ShowMessage(retired);
    };
    try {
        // The first pass leaves alone what a program that may still be running could own, and only
        // counts it. The second pass, with AlsoUnproven, takes that too and runs only after a Yes.
        const std::optional<qlk::waybill::RecoveryReport> recovered =
            qlk::waybill::RecoverNumbers(main.RunSession(), main.WaybillWindowPart().handOverToUpdater);
        tellRetired(recovered);
        // Either count alone is enough to ask: no journals but two claims still brings up the
        // question.
        if (!recovered || (recovered->journalsPerhapsInUse == 0 && recovered->claimsPerhapsInUse == 0)) return;
        // Only the seller knows that program ended; until then its numbers and claims are kept where they are.
        if (Application->MessageBox(qlk::waybill::NumbersPerhapsInUseQuestion(*recovered), "提示信息",
                                    MB_YESNO | MB_DEFBUTTON2) != IDYES) {
            // No is the default button, so a hasty Enter ends here and the second pass does not
            // run.
            qlk::os::Log("waybill number journals and claims of programs that may still run kept at start-up");
            return;
        }
        tellRetired(qlk::waybill::RecoverNumbers(main.RunSession(), main.WaybillWindowPart().handOverToUpdater,
                                                 qlk::waybill::OthersToTake::AlsoUnproven));
    } catch (const std::exception& e) {
        // The next run tries again; the numbers stay in the journal until then.
        qlk::os::LogSwallowed("waybill numbers at start-up", e);
    }
}

void TForm12::FormShow(TObject*) {
    // The caption tells whether the panel is open; a height test would misread scaled screens.
    qlk::waybill::CollapseFreightPanel(SpeedButton2);
    // Must come before Label6 is read below, since it may replace a number with the unlimited text
    // and so change which rows show.
    ApplyUnlimitedRule();
    if (Form1->HideBranchChoice == 1) {
        for (TControl* c : std::initializer_list<TControl*>{Label1, Label4, Label2, ComboBox1}) c->Hide();
        return;
    }
    // An earlier showing may have hidden these. Label2 is missing here because the quantity
    // decides about it below.
    for (TControl* c : std::initializer_list<TControl*>{Label1, Label4, ComboBox1}) c->Show();
    const std::string quantity = Label6->Caption();
    if (quantity == qlk::waybill::kUnlimited || quantity == "未知") {
        Label2->Hide();
        if (quantity == "未知") {
            Label3->Hide();
            // Label6 itself stays visible, so its text is cleared along with hiding its heading.
            // BalanceLine treats an empty caption like 未知.
            Label6->SetCaption("");
        } else {
            Label3->Show();
        }
        return;
    }
    for (TControl* c : std::initializer_list<TControl*>{Label2, ComboBox1, Label3}) c->Show();
}

void TForm12::ApplyUnlimitedRule() {
    // Depends on the current BrandCode, so ComboBox1Change calls it after settling the brand. It
    // overwrites a quantity but never brings one back.
    if (qlk::waybill::IsUnlimitedCourier(Label4->Caption()) && !qlk::waybill::KeepsQuantity(Form1->BrandCode))
        Label6->SetCaption(qlk::waybill::kUnlimited);
}

void TForm12::ComboBox1Change(TObject*) {
    using namespace qlk::waybill;
    TForm1& main = *Form1;
    // An express-data account's list holds the template's branch alone: nothing to read.
    if (main.ProviderMode != 3 && ComboBox1->ItemIndex() >= 0) {
        // The list position picks the branch out of the stored reply, so the items must keep the
        // order in which ReadChosenBranch counts the branches.
        const std::optional<ChosenBranch> branch =
            ReadChosenBranch(SubscriptionJson, ComboBox1->ItemIndex(), KeysFor(main.ProviderMode));
        if (branch && branch->values.brand) main.BrandCode = *branch->values.brand;
        // Runs whether or not the branch named a brand: without one, the previous BrandCode is
        // what gets adjusted.
        main.BrandCode =
            AdjustedBrandCode(main.BrandCode, Form2->MemTableEh1->FieldByName("id")->AsString(), Label4->Caption());
        if (branch && branch->values.quantity) Label6->SetCaption(*branch->values.quantity);
        // Called even when no branch could be read; the empty optional is handed on together with
        // the visible text.
        WriteChosenBranch(*main.ADOTable1, branch, ComboBox1->Text());
        main.RefreshShopList();
    }
    // Comes last so that it wins over the branch's quantity: a branch with 120 left ends up
    // showing the unlimited text if the courier has no quota and the brand does not keep the
    // quantity. It also runs in mode 3.
    ApplyUnlimitedRule();
}

void TForm12::Label7Click(TObject*) {
    const std::string page = ApplicationPage(Form1->ProviderMode, AccountType());
    // A page that fails to open is only logged; the user sees no message.
    if (!page.empty() && !qlk::os::OpenDocument(page)) qlk::os::Log("the application page did not open: " + page);
}

void TForm12::SpeedButton12Click(TObject*) {
    const std::string page = CopiedPage(Form1->ProviderMode);
    if (page.empty()) return;
    // Form6's edit box serves as the way to the clipboard and loses its former text.
    // CopyToClipboard takes only the selection, hence SelectAll first.
    TEdit* carrier = Form6->Edit1;
    carrier->SetText(page);
    carrier->SelectAll();
    carrier->CopyToClipboard();
    ShowMessage("链接已复制，请粘贴到一个常用浏览器中打开！");
}

void TForm12::SpeedButton2Click(TObject*) {
    // 296 and 358 repeat the button top and the design height set in the constructor, so a change
    // of layout there has to be made here as well.
    qlk::waybill::ToggleFreightPanel({SpeedButton2,
                                      GroupBox2,
                                      Label24,
                                      {SpeedButton5, SpeedButton1},
                                      296,
                                      169,
                                      358,
                                      230,
                                      "如已获取单号新设置参数无效，如需改变请先取消单号！"},
                                     this);
}

// Closes the window only; it does not itself switch Timer2 off or end a batch run.
void TForm12::SpeedButton1Click(TObject*) { Close(); }

void TForm12::SpeedButton3Click(TObject*) { Close(); }
