#include "printing/Unit5.h"

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "platform/printlink/PrinterLibrary.h"
#include "platform/printlink/ReplyQueue.h"
#include "printing/FreightPanel.h"
#include "printing/domain/ComponentCommands.h"

TForm5* Form5 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;
using qlk::core::PlaceHidden;

TForm5::TForm5(TComponent* owner)
    : TForm(owner), replies_(std::make_unique<qlk::printlink::ReplyQueue>([this](const std::string& reply) {
          HandleComponentReply(reply);
      })) {
    SetName("Form5");
    SetCaption("打印");
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 420, 255);
    SetDragArea(Rect(0, 0, s(390), s(25)));

    Image1 = Place<TImage>(this, this, "Image1", 0, 0, 420, 25);
    Image1->SetStretch(true);
    Image1->Canvas()->Brush()->Color = static_cast<TColor>(0x8B5A2B);
    Image1->Canvas()->FillRect(Rect(0, 0, s(420), s(25)));
    Label2 = PlaceCaptioned<TLabel>(this, this, "Label2", "打印", 10, 5, 60, 16);
    Label7 = Place<TLabel>(this, this, "Label7", 150, 5, 120, 16);
    for (TLabel* strip : {Label2, Label7}) {
        strip->SetTransparent(true);
        strip->Font()->SetColor(clWhite);
    }
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton4", "×", 394, 1, 24, 23);
    SpeedButton4->SetFlat(true);
    SpeedButton4->OnClick = [this](TObject*) { Close(); };

    GroupBox1 = Place<TGroupBox>(this, this, "GroupBox1", 10, 30, 400, 100);
    PlaceCaptioned<TLabel>(this, GroupBox1, "Label1", "打印机名称：", 10, 20, 80, 16);
    ComboBox1 = Place<TComboBox>(this, GroupBox1, "ComboBox1", 90, 16, 296, 24);
    ComboBox1->SetStyle(csDropDownList);
    PlaceCaptioned<TLabel>(this, GroupBox1, "Label3", "上下偏移（厘米）：", 10, 50, 120, 16);
    Edit1 = Place<TEdit>(this, GroupBox1, "Edit1", 130, 46, 56, 22);
    UpDown1 = Place<TUpDown>(this, GroupBox1, "UpDown1", 186, 46, 16, 22);
    PlaceCaptioned<TLabel>(this, GroupBox1, "Label4", "左右偏移（厘米）：", 212, 50, 120, 16);
    Edit2 = Place<TEdit>(this, GroupBox1, "Edit2", 330, 46, 56, 22);
    UpDown2 = Place<TUpDown>(this, GroupBox1, "UpDown2", 386, 46, 16, 22);
    Edit1->SetText("0.00");
    Edit2->SetText("0.00");
    Edit4 = PlaceHidden<TEdit>(this, GroupBox1, "Edit4", 0, 0, 40, 22);
    Edit4->SetText("0");
    CheckBox1 = PlaceHidden<TCheckBox>(this, GroupBox1, "CheckBox1", 10, 76, 140, 20);
    CheckBox1->SetCaption("打印快递LOGO");
    CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };

    Label25 = PlaceCaptioned<TLabel>(this, this, "Label25", "已选快递：", 14, 136, 70, 16);
    Label26 = Place<TLabel>(this, this, "Label26", 84, 136, 130, 16);
    Label8 = PlaceCaptioned<TLabel>(this, this, "Label8", "单号余量：", 220, 136, 70, 16);
    Label9 = PlaceCaptioned<TLabel>(this, this, "Label9", "100", 290, 136, 100, 16);
    Label9->Font()->SetColor(clRed);

    SpeedButton3 =
        PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton3", qlk::printing::kFreightOpen, 8, 154, 140, 22);
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    Panel5 = Place<TPanel>(this, this, "Panel5", 8, 176, 400, 125);
    TEdit** const edits[] = {&Edit5, &Edit6, &Edit7, &Edit8, &Edit9};
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Edit" + std::to_string(i + 5);
        *edits[i] = Place<TEdit>(this, Panel5, name.c_str(), 8, 8 + i * 23, 120, 21);
    }
    TComboBox** const boxes[] = {&ComboBox2, &ComboBox3, &ComboBox4, &ComboBox5, &ComboBox6, &ComboBox7};
    for (int i = 0; i < 6; ++i) {
        const std::string name = "ComboBox" + std::to_string(i + 2);
        *boxes[i] = Place<TComboBox>(this, Panel5, name.c_str(), 200, 8 + i * 19, 180, 19);
    }
    qlk::printing::FillFreightLists(*this);

    struct ButtonPanel {
        TPanel*& panel;
        TBitBtn*& button;
        const char* panelName;
        const char* buttonName;
        const char* caption;
        int left;
    };
    const ButtonPanel buttons[] = {{panel86, BitBtn2, "panel86", "BitBtn2", "确定", 120},
                                   {Panel2, BitBtn3, "Panel2", "BitBtn3", "取消", 212},
                                   {Panel3, BitBtn1, "Panel3", "BitBtn1", "应用", 304}};
    for (const auto& b : buttons) {
        b.panel = Place<TPanel>(this, this, b.panelName, b.left, 180, 88, 34);
        b.panel->SetBevelOuter(bvNone);
        b.button = PlaceCaptioned<TBitBtn>(this, b.panel, b.buttonName, b.caption, 2, 2, 84, 30);
    }
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    BitBtn3->OnClick = [this](TObject*) { Close(); };

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
}

TForm5::~TForm5() {
    // The link's thread ends before the queue it posts to goes.
    library_.reset();
    replies_.reset();
}

void TForm5::FormCreate(TObject*) {
    PreviewMode = 0;
    qlk::printing::CollapseFreightPanel(SpeedButton3);
}

void TForm5::SpeedButton3Click(TObject*) {
    qlk::printing::ToggleFreightPanel({SpeedButton3,
                                       Panel5,
                                       nullptr,
                                       {panel86, Panel2, Panel3},
                                       305,
                                       180,
                                       368,
                                       255,
                                       "仅用于快运公司，如已获取单号新设置参数无效，如需改变请先取消单号！"},
                                      this);
}

void TForm5::CheckBox1Click(TObject*) {
    if (!LinkEntryPoints) return;
    PrintLinkMode = -1;
    SendToComponent(qlk::printing::SetPrinterConfigCommand(
        qlk::printing::PrinterConfigSender::LogoBox, {.printer = ComboBox1->Text(), .logo = CheckBox1->Checked()}));
}

int TForm5::SendToComponent(const std::string& command) {
    return LinkEntryPoints ? LinkEntryPoints->sendMessage(command) : -1;
}

void TForm5::QueueComponentReply(const char* utf8) { replies_->Post(utf8 ? utf8 : ""); }

void OnPrintClientData(const char* text) {
    if (Form5) Form5->QueueComponentReply(text);
}
