// The main window's controls and handlers that the application core owns beyond the frame that
// the window's constructor lays out: the top panel, the page pictures, the feedback panel, the
// command column of 功能扩展, the help page and the settings page's shell controls.
#include "core/FormBuild.h"
#include "core/Notices.h"
#include "core/Unit1.h"
#include "platform/os/System.h"

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

namespace {

// The page buttons' pictures: a bar in the window's colour whose strip at the bottom marks the
// active page. Drawn at the pictures' design size; the images stretch them.
constexpr TColor kPageBarColor = 0xB86E2F;  // B,G,R
void DrawPagePicture(TImage* picture) {
    TBitmap* bitmap = picture->Picture()->Bitmap();
    bitmap->SetSize(136, 36);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->Color = kPageBarColor;
    canvas->FillRect(Rect(0, 0, 136, 36));
    canvas->Brush()->Color = RGB(0x3a, 0x7c, 0xc8);
    canvas->FillRect(Rect(135, 6, 136, 30));  // separator
}

void BuildTopPanel(TForm1& form) {
    // The top panel holds the page buttons; its height is the one the tour balloons allow for.
    form.Panel3 = Place<TPanel>(&form, &form, "Panel3", 0, 0, 1280, 40);
    form.Panel3->SetAlign(alTop);
    form.Panel3->SetBevelOuter(bvNone);
    form.Panel3->SetColor(kPageBarColor);
    form.Panel2->SetParent(form.Panel3);
    form.Panel2->SetAlign(alClient);
    form.Panel2->SetBevelOuter(bvNone);
    form.Panel2->SetColor(kPageBarColor);
    for (TSpeedButton* button : {form.SpeedButton1, form.SpeedButton78, form.SpeedButton3, form.SpeedButton2,
                                 form.SpeedButton44, form.SpeedButton21, form.SpeedButton26}) {
        button->Font()->SetColor(clWhite);
        button->Font()->SetStyle(fsBold);
    }
    for (TImage* picture : {form.Image1, form.Image8, form.Image3, form.Image2, form.Image4, form.Image5, form.Image6})
        DrawPagePicture(picture);
    form.SpeedButton1->SetTag(1);
    // The bell sits right of 帮助.
    form.Image7->SetBounds(TCustomForm::s(960), TCustomForm::s(2), TCustomForm::s(40), TCustomForm::s(34));
    form.SpeedButton56->SetBounds(TCustomForm::s(960), TCustomForm::s(2), TCustomForm::s(40), TCustomForm::s(34));
    form.SpeedButton56->SetFlat(true);
    form.SpeedButton56->SetHint("系统通知");
    form.SpeedButton56->SetShowHint(true);
}

void BuildOrderPageShell(TForm1& form) {
    // The shop selector leaves room for 添加店铺 beside it.
    form.DBLookupComboboxEh1->SetWidth(TCustomForm::s(140));
    form.SpeedButton76 = PlaceCaptioned<TSpeedButton>(&form, form.Panel61, "SpeedButton76", "+", 150, 8, 24, 24);
    form.SpeedButton76->SetHint("添加店铺");
    form.SpeedButton76->SetShowHint(true);
    form.Label6->SetLeft(TCustomForm::s(180));
    form.ComboBox5->SetLeft(TCustomForm::s(222));
    form.Panel52 = Place<TPanel>(&form, form.Panel1, "Panel52", 8, 44, 200, 32);
    form.Panel52->SetBevelOuter(bvNone);
    form.SpeedButton58 = PlaceCaptioned<TSpeedButton>(&form, form.Panel52, "SpeedButton58", "订单录入", 0, 2, 96, 28);
    form.SpeedButton57 = PlaceCaptioned<TSpeedButton>(&form, form.Panel52, "SpeedButton57", "订单导入", 100, 2, 96, 28);
    form.SidePanelButton = PlaceCaptioned<TSpeedButton>(&form, form.Panel8, "SidePanelButton", " <", 190, 0, 8, 24);
    form.SidePanelButton->SetAlign(alRight);
}

void BuildFeedbackPanel(TForm1& form) {
    form.ExtensionCommands = Place<TPanel>(&form, form.TabSheet3, "ExtensionCommands", 0, 0, 130, 500);
    form.ExtensionCommands->SetAlign(alLeft);
    form.ExtensionCommands->SetBevelOuter(bvNone);
    form.SpeedButton36->SetParent(form.ExtensionCommands);
    form.SpeedButton55->SetParent(form.ExtensionCommands);
    form.SpeedButton43 =
        PlaceCaptioned<TSpeedButton>(&form, form.ExtensionCommands, "SpeedButton43", "数据备份", 0, 0, 110, 30);
    form.SpeedButton45 =
        PlaceCaptioned<TSpeedButton>(&form, form.ExtensionCommands, "SpeedButton45", "数据恢复", 0, 0, 110, 30);
    int top = 12;
    for (TSpeedButton* button : {form.SpeedButton36, form.SpeedButton55, form.SpeedButton43, form.SpeedButton45}) {
        button->SetBounds(TCustomForm::s(10), TCustomForm::s(top), TCustomForm::s(110), TCustomForm::s(30));
        top += 38;
    }

    form.Panel38->SetAlign(alClient);
    form.Panel38->SetBevelOuter(bvNone);
    PlaceCaptioned<TLabel>(&form, form.Panel38, "Label35",
                           "如有问题，除联系客服外，也可在此留言。您的意见和建议，包括现有功能完善和其它功", 20, 12,
                           700, 16);
    PlaceCaptioned<TLabel>(&form, form.Panel38, "Label36",
                           "能的增加等内容提交后，开发人员会得到短信提醒。这里的每一条留言我们都会认真对待。", 20, 32,
                           700, 16);
    PlaceCaptioned<TLabel>(&form, form.Panel38, "Label38", "联系方式：", 20, 64, 80, 16);
    form.Label37->SetCaption("感谢您对Quillark的支持！");
}

void BuildHelpPage(TForm1& form) {
    auto* bar = Place<TPanel>(&form, form.TabSheet4, "HelpBar", 0, 0, 1270, 40);
    bar->SetAlign(alTop);
    bar->SetBevelOuter(bvNone);
    form.SpeedButton35->SetParent(bar);
    form.SpeedButton35->SetBounds(TCustomForm::s(8), TCustomForm::s(5), TCustomForm::s(90), TCustomForm::s(30));
    form.Label39->SetParent(bar);
    form.Label39->SetBounds(TCustomForm::s(110), TCustomForm::s(12), TCustomForm::s(30), TCustomForm::s(16));
    form.CppWebBrowser1 = Place<TCppWebBrowser>(&form, form.TabSheet4, "CppWebBrowser1", 0, 40, 1270, 600);
    form.CppWebBrowser1->SetAlign(alClient);
}

void BuildSettingsShell(TForm1& form) {
    // Keep-days, under the server name.
    PlaceCaptioned<TLabel>(&form, form.TabSheet2, "Label22", "最新订单保留时间：", 480, 448, 120, 16);
    form.Edit20->SetBounds(TCustomForm::s(604), TCustomForm::s(444), TCustomForm::s(40), TCustomForm::s(24));
    form.UpDown1->SetBounds(TCustomForm::s(644), TCustomForm::s(444), TCustomForm::s(16), TCustomForm::s(24));
    // Made before the goods box they now stand in front of, which would take their clicks.
    form.Edit20->BringToFront();
    form.UpDown1->BringToFront();
    PlaceCaptioned<TLabel>(&form, form.TabSheet2, "Label23", "天", 664, 448, 16, 16);
    form.KeepDaysHelpButton =
        PlaceCaptioned<TSpeedButton>(&form, form.TabSheet2, "KeepDaysHelpButton", "?", 684, 444, 24, 24);
    form.KeepDaysHelp = PlaceHidden<TPanel>(&form, form.TabSheet2, "KeepDaysHelp", 8, 336, 440, 110);
    auto* text =
        PlaceCaptioned<TLabel>(&form, form.KeepDaysHelp, "Label24",
                               "已打印的订单在打印后会自动备份到历史订单中。订单处理页面只保留最近几天已打印的订单，"
                               "超过保留天数的已打印订单可在历史订单中查询。",
                               10, 10, 420, 60);
    text->SetAutoSize(false);
    text->SetWordWrap(true);
    form.KeepDaysHelp->SetColor(clInfoBk);
    form.KeepDaysHelp->SetParentBackground(false);
    auto* close = PlaceCaptioned<TButton>(&form, form.KeepDaysHelp, "Button5", "关闭", 180, 76, 80, 26);
    form.KeepDaysHelpButton->OnClick = [&form](TObject*) {
        form.KeepDaysHelp->SetLeft(TCustomForm::s(8));
        form.KeepDaysHelp->SetTop(TCustomForm::s(336));
        form.KeepDaysHelp->Show();
        form.KeepDaysHelp->BringToFront();
    };
    close->OnClick = [&form](TObject*) { form.KeepDaysHelp->Hide(); };
}

}  // namespace

void TForm1::BuildCoreControls() {
    BuildTopPanel(*this);
    BuildOrderPageShell(*this);
    BuildFeedbackPanel(*this);
    BuildHelpPage(*this);
    BuildSettingsShell(*this);
    SpeedButton56->OnClick = [this](TObject* s) { SpeedButton56Click(s); };
    SpeedButton36->OnClick = [this](TObject* s) { SpeedButton36Click(s); };
    Label39->OnDblClick = [this](TObject* s) { Label39DblClick(s); };
    SpeedButton42->OnClick = [this](TObject* s) { SpeedButton42Click(s); };
    SpeedButton55->OnClick = [this](TObject* s) { SpeedButton55Click(s); };
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    SpeedButton78->OnClick = [this](TObject* s) { SpeedButton78Click(s); };
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    SpeedButton44->OnClick = [this](TObject* s) { SpeedButton44Click(s); };
    SpeedButton21->OnClick = [this](TObject* s) { SpeedButton21Click(s); };
    SpeedButton26->OnClick = [this](TObject* s) { SpeedButton26Click(s); };
    SidePanelButton->OnClick = [this](TObject* s) { SidePanelButtonClick(s); };
    RadioGroup1->OnClick = [this](TObject* s) { RadioGroup1Click(s); };
    CheckBox48->OnClick = [this](TObject* s) { CheckBox48Click(s); };
    SpeedButton43->OnClick = [this](TObject* s) { SpeedButton43Click(s); };
    SpeedButton45->OnClick = [this](TObject* s) { SpeedButton45Click(s); };
    SpeedButton57->OnClick = [this](TObject* s) { SpeedButton57Click(s); };
    SpeedButton76->OnClick = [this](TObject* s) { SpeedButton76Click(s); };
    // Hidden pages keep their tabs hidden.
    for (int page : {0, 2, 4})
        PageControl1->Pages(page)->OnHide = [this, page](TObject*) {
            PageControl1->Pages(page == 0 ? 0 : page == 2 ? 1 : 2)->SetTabVisible(false);
        };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    UpDown1->OnChangingEx = [this](TObject* s, bool& allow, short value, TUpDownDirection direction) {
        UpDown1ChangingEx(s, allow, value, direction);
    };
    for (TEdit* box : {Edit1, Edit2, Edit26, Edit27, Edit28, Edit29, Edit3, Edit4, Edit5, Edit10, Edit7, Edit8, Edit9,
                       Edit12, Edit19, Edit6, Edit11})
        box->OnKeyPress = [this](TObject* s, wchar_t& key) { Edit1KeyPress(s, key); };
    StartTick = GetTickCount64();
    // The tool panel follows the window through its page, later than the window itself.
    OnResize = [this](TObject* s) { FormResize(s); };
    Panel1->OnResize = [this](TObject* s) { FormResize(s); };
    qlk::core::DrawNoticeBell(*Image7);
}
