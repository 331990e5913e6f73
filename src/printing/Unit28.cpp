/*
 * Lets the user pick which parcel of a multi-parcel order to print, then passes the choice to the
 * print dialog. The constructor builds a borderless, always-on-top window whose title strip drags
 * it. Confirming hides it, writes the choice to Form5->WaybillNo and runs Form5 modally; the two
 * other buttons only close it. Form5 must therefore exist before 确认 is pressed.
 */
#include "printing/Unit28.h"

#include "core/FormBuild.h"
#include "printing/Unit5.h"

TForm28* Form28 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

TForm28::TForm28(TComponent* owner) : TForm(owner) {
    SetName("Form28");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 360, 170);
    Image1 = Place<TImage>(this, this, "Image1", 0, 0, 360, 25);
    Image1->SetStretch(true);
    qlk::core::PaintTitleBar(Image1);
    Image1->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int, int) {
        qlk::core::DragByTitleBar(*this, button);
    };
    Label1 = PlaceCaptioned<TLabel>(this, this, "Label1", "一单多包", 10, 5, 100, 16);
    Label1->SetTransparent(true);
    SpeedButton4 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton4", "×", 334, 1, 24, 23);
    SpeedButton4->SetFlat(true);
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
    Label2 = PlaceCaptioned<TLabel>(this, this, "Label2", "本单为一单多包，可指定打印单号", 30, 40, 300, 16);
    PlaceCaptioned<TLabel>(this, this, "Label3", "快递单号：", 30, 76, 70, 16);
    ComboBox1 = Place<TComboBox>(this, this, "ComboBox1", 100, 72, 220, 24);
    ComboBox1->SetStyle(csDropDown);
    // Only 全部 is put in here; the order's own numbers have to be added before the window is shown.
    ComboBox1->Items()->Add("全部");
    ComboBox1->SetText("全部");
    BitBtn2 = PlaceCaptioned<TBitBtn>(this, this, "BitBtn2", "确认", 80, 120, 84, 30);
    BitBtn2->OnClick = [this](TObject* s) { BitBtn2Click(s); };
    BitBtn3 = PlaceCaptioned<TBitBtn>(this, this, "BitBtn3", "取消", 196, 120, 84, 30);
    BitBtn3->OnClick = [this](TObject* s) { BitBtn3Click(s); };
}

// Hiding comes first because this window stays on top and would otherwise cover the modal dialog.
// 全部 becomes the marker "nall"; other text goes over exactly as picked or typed.
void TForm28::BitBtn2Click(TObject*) {
    Hide();
    const std::string chosen = ComboBox1->Text();
    Form5->WaybillNo = chosen == "全部" ? "nall" : chosen;
    Form5->ShowModal();
}

void TForm28::BitBtn3Click(TObject*) { Close(); }

void TForm28::SpeedButton4Click(TObject*) { Close(); }
