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
// Draws the same picture for whichever image it is given, replacing the bitmap's size and content.
void DrawPagePicture(TImage* picture) {
    TBitmap* bitmap = picture->Picture()->Bitmap();
    bitmap->SetSize(136, 36);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->Color = kPageBarColor;
    canvas->FillRect(Rect(0, 0, 136, 36));
    // RGB takes red first, unlike the constant above, which is written blue, green, red.
    canvas->Brush()->Color = RGB(0x3a, 0x7c, 0xc8);
    // Right and bottom edges are exclusive, so this fills one pixel column, x = 135, over the 24
    // rows from 6 to 29.
    canvas->FillRect(Rect(135, 6, 136, 30));  // separator
}

}  // namespace

// Panel2, the page buttons and the images must exist before this runs; only Panel3 is made here.
void TForm1::BuildTopPanel() {
    // The top panel holds the page buttons; its height is the one the tour balloons allow for.
    Panel3 = Place<TPanel>(this, this, "Panel3", 0, 0, 1280, 40);
    Panel3->SetAlign(alTop);
    Panel3->SetBevelOuter(bvNone);
    Panel3->SetColor(kPageBarColor);
    // Whatever sits on Panel2 moves into the new panel with it, and alClient then lets it fill the
    // whole bar.
    Panel2->SetParent(Panel3);
    Panel2->SetAlign(alClient);
    Panel2->SetBevelOuter(bvNone);
    Panel2->SetColor(kPageBarColor);
    for (TSpeedButton* button :
         {SpeedButton1, SpeedButton78, SpeedButton3, SpeedButton2, SpeedButton44, SpeedButton21, SpeedButton26}) {
        button->Font()->SetColor(clWhite);
        button->Font()->SetStyle(fsBold);
    }
    for (TImage* picture : {Image1, Image8, Image3, Image2, Image4, Image5, Image6}) DrawPagePicture(picture);
    SpeedButton1->SetTag(1);
    // The bell sits right of 帮助.
    Image7->SetBounds(s(960), s(2), s(40), s(34));
    // The button shares the rectangle of Image7, which holds the bell's picture, so the two have
    // to be moved together. Being flat, it draws no raised face around the bell.
    SpeedButton56->SetBounds(s(960), s(2), s(40), s(34));
    SpeedButton56->SetFlat(true);
    SpeedButton56->SetHint("系统通知");
    SpeedButton56->SetShowHint(true);
}

void TForm1::BuildOrderPageShell() {
    // The shop selector leaves room for 添加店铺 beside it.
    DBLookupComboboxEh1->SetWidth(s(140));
    // The button ends at 150 + 24 = 174, which is why Label6 starts at 180 and ComboBox5 after it.
    // Widening the shop selector means shifting all three.
    SpeedButton76 = PlaceCaptioned<TSpeedButton>(this, Panel61, "SpeedButton76", "+", 150, 8, 24, 24);
    SpeedButton76->SetHint("添加店铺");
    SpeedButton76->SetShowHint(true);
    Label6->SetLeft(s(180));
    ComboBox5->SetLeft(s(222));
    Panel52 = Place<TPanel>(this, Panel1, "Panel52", 8, 44, 200, 32);
    Panel52->SetBevelOuter(bvNone);
    // The two buttons share the panel's width of 200: 0 to 96 and 100 to 196, with a gap of 4
    // between them.
    SpeedButton58 = PlaceCaptioned<TSpeedButton>(this, Panel52, "SpeedButton58", "订单录入", 0, 2, 96, 28);
    SpeedButton57 = PlaceCaptioned<TSpeedButton>(this, Panel52, "SpeedButton57", "订单导入", 100, 2, 96, 28);
    SidePanelButton = PlaceCaptioned<TSpeedButton>(this, Panel8, "SidePanelButton", " <", 190, 0, 8, 24);
    // Aligned right, the button keeps its width of 8, while its parent's edge and height decide
    // the rest of its bounds.
    SidePanelButton->SetAlign(alRight);
}

void TForm1::BuildFeedbackPanel() {
    ExtensionCommands = Place<TPanel>(this, TabSheet3, "ExtensionCommands", 0, 0, 130, 500);
    ExtensionCommands->SetAlign(alLeft);
    ExtensionCommands->SetBevelOuter(bvNone);
    SpeedButton36->SetParent(ExtensionCommands);
    SpeedButton55->SetParent(ExtensionCommands);
    // The zero position is provisional: the loop below lays out these two together with the two
    // buttons moved here from elsewhere.
    SpeedButton43 = PlaceCaptioned<TSpeedButton>(this, ExtensionCommands, "SpeedButton43", "数据备份", 0, 0, 110, 30);
    SpeedButton45 = PlaceCaptioned<TSpeedButton>(this, ExtensionCommands, "SpeedButton45", "数据恢复", 0, 0, 110, 30);
    int top = 12;
    // The order of this list is the order on screen. Tops come out at 12, 50, 88 and 126, each
    // step being the height of 30 and a gap of 8; they are summed in design units and scaled only
    // when used.
    for (TSpeedButton* button : {SpeedButton36, SpeedButton55, SpeedButton43, SpeedButton45}) {
        button->SetBounds(s(10), s(top), s(110), s(30));
        top += 38;
    }

    Panel38->SetAlign(alClient);
    Panel38->SetBevelOuter(bvNone);
    // This label and the next carry one running sentence, broken inside the word 功能, so a change
    // to either text has to be read across both.
    PlaceCaptioned<TLabel>(this, Panel38, "Label35",
                           "如有问题，除联系客服外，也可在此留言。您的意见和建议，包括现有功能完善和其它功", 20, 12,
                           700, 16);
    PlaceCaptioned<TLabel>(this, Panel38, "Label36",
                           "能的增加等内容提交后，开发人员会得到短信提醒。这里的每一条留言我们都会认真对待。", 20, 32,
                           700, 16);
    PlaceCaptioned<TLabel>(this, Panel38, "Label38", "联系方式：", 20, 64, 80, 16);
    Label37->SetCaption("感谢您对Quillark的支持！");
}

// Moves two existing controls onto a new bar at the top and gives the rest of the page to the
// browser, whose size given here only lasts until alClient takes over.
void TForm1::BuildHelpPage() {
    auto* bar = Place<TPanel>(this, TabSheet4, "HelpBar", 0, 0, 1270, 40);
    bar->SetAlign(alTop);
    bar->SetBevelOuter(bvNone);
    SpeedButton35->SetParent(bar);
    SpeedButton35->SetBounds(s(8), s(5), s(90), s(30));
    Label39->SetParent(bar);
    Label39->SetBounds(s(110), s(12), s(30), s(16));
    CppWebBrowser1 = Place<TCppWebBrowser>(this, TabSheet4, "CppWebBrowser1", 0, 40, 1270, 600);
    CppWebBrowser1->SetAlign(alClient);
}

void TForm1::BuildSettingsShell() {
    // Keep-days, under the server name and clear of the goods box below.
    PlaceCaptioned<TLabel>(this, TabSheet2, "Label22", "最新订单保留时间：", 480, 408, 120, 16);
    // The box and its arrows touch at 604 + 40 = 644, and the day label follows at 664 after the
    // arrows end at 660. Labels start 4 lower than the boxes because they are 16 high against 24,
    // which centres both on 416.
    Edit20->SetBounds(s(604), s(404), s(40), s(24));
    UpDown1->SetBounds(s(644), s(404), s(16), s(24));
    // Made before the page's later boxes, which would take their clicks where they met.
    Edit20->BringToFront();
    UpDown1->BringToFront();
    PlaceCaptioned<TLabel>(this, TabSheet2, "Label23", "天", 664, 408, 16, 16);
    KeepDaysHelpButton = PlaceCaptioned<TSpeedButton>(this, TabSheet2, "KeepDaysHelpButton", "?", 684, 404, 24, 24);
    KeepDaysHelp = PlaceHidden<TPanel>(this, TabSheet2, "KeepDaysHelp", 8, 336, 440, 110);
    auto* text =
        PlaceCaptioned<TLabel>(this, KeepDaysHelp, "Label24",
                               "已打印的订单在打印后会自动备份到历史订单中。订单处理页面只保留最近几天已打印的订单，"
                               "超过保留天数的已打印订单可在历史订单中查询。",
                               10, 10, 420, 60);
    // With automatic sizing off the label keeps its 420 by 60 box, and the long text wraps inside
    // it, above the close button at 76.
    text->SetAutoSize(false);
    text->SetWordWrap(true);
    KeepDaysHelp->SetColor(clInfoBk);
    // Without this a themed panel may paint its parent's background in place of the colour set
    // above.
    KeepDaysHelp->SetParentBackground(false);
    auto* close = PlaceCaptioned<TButton>(this, KeepDaysHelp, "Button5", "关闭", 180, 76, 80, 26);
    // The parameter stays unnamed on purpose of scope: called s, as in the handlers of
    // BuildCoreControls, it would hide the scaling function s() that the body calls. Each click
    // also puts the panel back in its place and above its neighbours.
    KeepDaysHelpButton->OnClick = [this](TObject*) {
        KeepDaysHelp->SetLeft(s(8));
        KeepDaysHelp->SetTop(s(336));
        KeepDaysHelp->Show();
        KeepDaysHelp->BringToFront();
    };
    close->OnClick = [this](TObject*) { KeepDaysHelp->Hide(); };
}

// The five builders have to run before the handlers are attached, since several buttons wired
// below, such as SpeedButton43, SpeedButton57 and SidePanelButton, are created by them.
void TForm1::BuildCoreControls() {
    BuildTopPanel();
    BuildOrderPageShell();
    BuildFeedbackPanel();
    BuildHelpPage();
    BuildSettingsShell();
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
    // canClose is passed on by reference, so what FormCloseQuery writes into it reaches the window
    // and decides whether it closes.
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    // allow is a reference as well: the handler can refuse the new value before the arrows take
    // it.
    UpDown1->OnChangingEx = [this](TObject* s, bool& allow, short value, TUpDownDirection direction) {
        UpDown1ChangingEx(s, allow, value, direction);
    };
    // These boxes share one key handler, which tells them apart by the sender and gets the key by
    // reference, so it can change or swallow it. A new box needing the same treatment must be
    // added to this list.
    for (TEdit* box : {Edit1, Edit2, Edit26, Edit27, Edit28, Edit29, Edit3, Edit4, Edit5, Edit10, Edit7, Edit8, Edit9,
                       Edit12, Edit19, Edit6, Edit11})
        box->OnKeyPress = [this](TObject* s, wchar_t& key) { Edit1KeyPress(s, key); };
    // Milliseconds since the system started; the 64-bit count does not wrap after some 49 days as
    // the 32-bit one does.
    StartTick = GetTickCount64();
    // The tool panel follows the window through its page, later than the window itself.
    OnResize = [this](TObject* s) { FormResize(s); };
    // FormResize thus also runs when Panel1 alone changes size, and may run more than once for one
    // change of the window, so it has to bear repetition.
    Panel1->OnResize = [this](TObject* s) { FormResize(s); };
    // Draws into the image that BuildTopPanel has already placed and sized.
    qlk::core::DrawNoticeBell(*Image7);
}
