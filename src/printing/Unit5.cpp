/*
 * Builds the print dialog, wires its controls to their handlers and carries messages to and from
 * the print component. Commands leave through SendToComponent over whichever library
 * LinkEntryPoints names. Replies enter at OnPrintClientData on the library's thread, pass through
 * QueueComponentReply into the reply queue, and reach HandleComponentReply on the UI thread. Form5
 * is the only route from that callback to the dialog, so it must be set before replies can be
 * taken.
 */
#include "printing/Unit5.h"

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "platform/printlink/PrinterLibrary.h"
#include "platform/printlink/ReplyQueue.h"
#include "waybill/FreightPanel.h"
#include "printing/domain/ComponentCommands.h"

TForm5* Form5 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

// The reply queue is made before the controls are, and its handler keeps a bare `this`; the queue
// must not outlive the form, which is why the destructor ends it explicitly.
TForm5::TForm5(TComponent* owner)
    : TForm(owner), replies_(std::make_unique<qlk::printlink::ReplyQueue>([this](const std::string& reply) {
          HandleComponentReply(reply);
      })) {
    SetName("Form5");
    SetCaption("打印");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 420, 255);

    Image1 = Place<TImage>(this, this, "Image1", 0, 0, 420, 25);
    Image1->SetStretch(true);
    Image1->Canvas()->Brush()->Color = static_cast<TColor>(0x8B5A2B);
    // Place takes design units, but drawing on the canvas does not go through it, so the strip's
    // 420 by 25 are scaled by hand with s().
    Image1->Canvas()->FillRect(Rect(0, 0, s(420), s(25)));
    Label2 = PlaceCaptioned<TLabel>(this, this, "Label2", "打印", 10, 5, 60, 16);
    Label7 = Place<TLabel>(this, this, "Label7", 150, 5, 120, 16);
    for (TLabel* strip : {Label2, Label7}) {
        strip->SetTransparent(true);
        strip->Font()->SetColor(clWhite);
    }
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton4", "×", 394, 1, 24, 23);
    SpeedButton4->SetFlat(true);

    GroupBox1 = Place<TGroupBox>(this, this, "GroupBox1", 10, 30, 400, 100);
    PlaceCaptioned<TLabel>(this, GroupBox1, "Label1", "打印机名称：", 10, 20, 80, 16);
    ComboBox1 = Place<TComboBox>(this, GroupBox1, "ComboBox1", 90, 16, 296, 24);
    ComboBox1->SetStyle(csDropDownList);
    PlaceCaptioned<TLabel>(this, GroupBox1, "Label3", "上下偏移（厘米）：", 10, 50, 120, 16);
    Edit1 = Place<TEdit>(this, GroupBox1, "Edit1", 130, 46, 56, 22);
    UpDown1 = Place<TUpDown>(this, GroupBox1, "UpDown1", 186, 46, 16, 22);
    PlaceCaptioned<TLabel>(this, GroupBox1, "Label4", "左右偏移（厘米）：", 206, 50, 120, 16);
    Edit2 = Place<TEdit>(this, GroupBox1, "Edit2", 324, 46, 56, 22);
    UpDown2 = Place<TUpDown>(this, GroupBox1, "UpDown2", 380, 46, 16, 22);
    Edit1->SetText("0.00");
    Edit2->SetText("0.00");
    // Edit4 and Edit3 hold state rather than input: other methods read and write their text, so
    // they need these starting values even though the user never sees them.
    Edit4 = PlaceHidden<TEdit>(this, GroupBox1, "Edit4", 0, 0, 40, 22);
    Edit4->SetText("0");
    Edit3 = PlaceHidden<TEdit>(this, GroupBox1, "Edit3", 0, 0, 40, 22);
    Edit3->SetText("0.00");
    CheckBox1 = PlaceHidden<TCheckBox>(this, GroupBox1, "CheckBox1", 10, 76, 140, 20);
    CheckBox1->SetCaption("打印快递LOGO");
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };

    Label25 = PlaceCaptioned<TLabel>(this, this, "Label25", "已选快递：", 14, 132, 70, 16);
    Label26 = Place<TLabel>(this, this, "Label26", 84, 132, 130, 16);
    Label8 = PlaceCaptioned<TLabel>(this, this, "Label8", "单号余量：", 220, 132, 70, 16);
    Label9 = PlaceCaptioned<TLabel>(this, this, "Label9", "100", 290, 132, 100, 16);
    Label9->Font()->SetColor(clRed);

    SpeedButton2 =
        PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton2", qlk::waybill::kFreightOpen, 8, 150, 140, 22);
    SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
    Label24 =
        PlaceCaptioned<TLabel>(this, this, "Label24", "以下仅用于快运公司，普通快递一般无需设置", 152, 154, 260, 16);
    Label24->Font()->SetColor(clGray);
    // Spans 164 to 304 and so lies across the buttons placed at 180; the two can't show together
    // in this layout, and FormCreate starts with the panel collapsed.
    GroupBox2 = Place<TGroupBox>(this, this, "GroupBox2", 10, 164, 400, 140);
    qlk::waybill::PlaceFreightControls(*this, GroupBox2, 10);

    // The first two members are references to the form's own pointers, so the loop below fills in
    // panel86, BitBtn2 and the rest although the table itself is const.
    struct ButtonPanel {
        TPanel*& panel;
        TBitBtn*& button;
        const char* panelName;
        const char* buttonName;
        const char* caption;
        int left;
    };
    // Panels are 88 wide and start 92 apart, which leaves a gap of 4: 120 to 208, 212 to 300, 304
    // to 392. Each 84 by 30 button sits 2 inside its 88 by 34 panel.
    const ButtonPanel buttons[] = {{panel86, BitBtn2, "panel86", "BitBtn2", "确定", 120},
                                   {Panel2, BitBtn3, "Panel2", "BitBtn3", "取消", 212},
                                   {Panel3, BitBtn1, "Panel3", "BitBtn1", "应用", 304}};
    for (const auto& b : buttons) {
        b.panel = Place<TPanel>(this, this, b.panelName, b.left, 180, 88, 34);
        b.panel->SetBevelOuter(bvNone);
        b.button = PlaceCaptioned<TBitBtn>(this, b.panel, b.buttonName, b.caption, 2, 2, 84, 30);
    }
    // These pointers are set only by the loop above, so the handlers can't be attached any
    // earlier.
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };
    BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    Image1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Image1MouseDown(s, b, sh, x, y);
    };
    Image1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Image1MouseUp(s, b, sh, x, y);
    };
    UpDown1->OnChangingEx = [this](TObject* s, bool& allow, short value, TUpDownDirection direction) {
        UpDown1ChangingEx(s, allow, value, direction);
    };
    UpDown2->OnChangingEx = [this](TObject* s, bool& allow, short value, TUpDownDirection direction) {
        UpDown2ChangingEx(s, allow, value, direction);
    };
    ComboBox1->OnCloseUp = [this](TObject* s) { ComboBox1CloseUp(s); };
    Timer2 = new TTimer(this);
    Timer2->SetEnabled(false);
    // TForm5::kPreviewWaitTicks is worked out from this interval: 10000 / 110 gives 90 whole
    // ticks, or 9.9 seconds. Change both together, or a preview waits for a different time.
    Timer2->SetInterval(110);
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
    OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { FormKeyDown(s, key, shift); };

    // FormCreate uses SpeedButton2, so it may run only once the controls above exist.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

// replies_ is declared after library_, so the default order of destruction would drop the queue
// first, while the link's thread could still post to it. The explicit resets turn that order
// round.
TForm5::~TForm5() {
    // The link's thread ends before the queue it posts to goes.
    library_.reset();
    replies_.reset();
}

void TForm5::FormCreate(TObject*) {
    PreviewMode = 0;
    qlk::waybill::CollapseFreightPanel(SpeedButton2);
}

// The collapsed values 180 and 255 repeat the button top and form height set in the constructor,
// and the expanded 305 puts the buttons just under GroupBox2, which ends at 164 + 140 = 304. A
// change to that layout has to be made here too.
void TForm5::SpeedButton2Click(TObject*) {
    qlk::waybill::ToggleFreightPanel({SpeedButton2,
                                      GroupBox2,
                                      Label24,
                                      {panel86, Panel2, Panel3},
                                      305,
                                      180,
                                      368,
                                      255,
                                      "仅用于快运公司，如已获取单号新设置参数无效，如需改变请先取消单号！"},
                                     this);
}

// Without a loaded library the tick only stays in the box. Otherwise PrintLinkMode is set before
// sending, so that it already says "configuration sent" when the reply is handled.
void TForm5::CheckBox1Click(TObject*) {
    if (!LinkEntryPoints) return;
    PrintLinkMode = -1;
    SendToComponent(qlk::printing::SetPrinterConfigCommand(
        qlk::printing::PrinterConfigSender::LogoBox, {.printer = ComboBox1->Text(), .logo = CheckBox1->Checked()}));
}

// Makes one attempt and never links anew; callers that want a second try use SendRelinking. With
// no library the result is -1, so a test for below 0 covers that case as well.
int TForm5::SendToComponent(const std::string& command) {
    return LinkEntryPoints ? LinkEntryPoints->sendMessage(command) : -1;
}

// A null reply is queued as empty text, because a string can't be built from a null pointer. This
// runs on the caller's thread, so it must leave the controls alone.
void TForm5::QueueComponentReply(const char* utf8) { replies_->Post(utf8 ? utf8 : ""); }

// A plain function has no form to work on, hence the global; a reply that comes while Form5 is
// null is dropped.
void OnPrintClientData(const char* text) {
    if (Form5) Form5->QueueComponentReply(text);
}
