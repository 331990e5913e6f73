#include "core/Unit33.h"

#include "core/FormBuild.h"
#include "core/Unit1.h"

TForm33* Form33 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

namespace {

// The height of the main window's frame above its client area.
int FrameAbove() { return (Form1->Height() - Form1->ClientHeight()) / 2; }

}  // namespace

TForm33::TForm33(TComponent* owner) : TForm(owner) {
    SetName("Form33");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetColor(clSilver);
    qlk::core::SetDesignSize(this, 300, 150);
    Image1 = Place<TImage>(this, this, "Image1", 0, 0, 300, 150);
    TCanvas* balloon = Image1->Canvas();
    balloon->Brush()->Color = RGB(0xFF, 0xF6, 0xD5);
    balloon->FillRect(Rect(0, 0, Image1->Width(), Image1->Height()));
    Label1 = Place<TLabel>(this, this, "Label1", 20, 40, 260, 60);
    Label1->SetWordWrap(true);
    Label1->SetTransparent(true);
    Button1 = PlaceCaptioned<TButton>(this, this, "Button1", "确定", 210, 112, 75, 25);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm33::FormCreate(TObject*) { TourStep = 1; }

void TForm33::Button1Click(TObject*) {
    ++TourStep;
    if (TourStep > 3) {
        Close();
        return;
    }
    TForm1& main = *Form1;
    if (TourStep == 2) {
        Label1->SetCaption("线下自主订单在此录入或导入");
        SetLeft(main.Panel52->Left() + main.SpeedButton58->Width() - Width() / 2);
        SetTop(FrameAbove() + s(8) + main.Panel3->Height() + main.Panel1->Top() + main.Panel52->Top() +
               main.SpeedButton58->Height());
        return;
    }
    Label1->SetCaption("在此进行快递单打印");
    SetLeft(main.Panel4->Left() + main.SpeedButton5->Width() / 2 - Width() / 2);
    SetTop(FrameAbove() + s(8) + main.Panel3->Height() + main.Panel4->Top() + main.SpeedButton5->Top() +
           main.SpeedButton5->Height());
}
