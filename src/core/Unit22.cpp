#include "core/Unit22.h"

#include "core/FormBuild.h"
#include "core/Unit15.h"

TForm22* Form22 = nullptr;

using qlk::core::Make;
using qlk::core::Place;

TForm22::TForm22(TComponent* owner) : TForm(owner) {
    SetName("Form22");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 486, 288);
    Image1 = Place<TImage>(this, this, "Image1", 0, 0, 486, 288);
    Image1->SetAlign(alClient);
    Image1->SetStretch(true);
    PaintBackground();
    Image3 = Place<TImage>(this, this, "Image3", 273, 102, 139, 16);
    Image3->Canvas()->Brush()->Color = clSilver;
    Image3->Canvas()->FillRect(Rect(0, 0, Image3->Width(), Image3->Height()));
    Image2 = Place<TImage>(this, this, "Image2", 273, 102, 6, 16);
    Image2->SetStretch(true);
    Image2->Canvas()->Brush()->Color = RGB(0x2e, 0x8b, 0x57);
    Image2->Canvas()->FillRect(Rect(0, 0, Image2->Width(), Image2->Height()));
    Timer1 = Make<TTimer>(this, "Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(200);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
}

// The program's own splash picture: its name on a plain field, with a line above the bar.
void TForm22::PaintBackground() {
    TCanvas& canvas = *Image1->Canvas();
    canvas.Brush()->Color = RGB(0x1f, 0x4e, 0x79);
    canvas.FillRect(Rect(0, 0, Image1->Width(), Image1->Height()));
    canvas.Brush()->Color = RGB(0x2e, 0x75, 0xb6);
    canvas.FillRect(Rect(0, Image1->Height() - s(40), Image1->Width(), Image1->Height()));
    canvas.Brush()->Style = bsClear;  // the texts lie on the field
    canvas.Font()->SetColor(clWhite);
    canvas.Font()->SetSize(20);
    canvas.Font()->SetStyle(fsBold);
    canvas.TextOut(s(28), s(40), "Quillark");
    canvas.Font()->SetSize(13);
    canvas.Font()->SetStyle(0);
    canvas.TextOut(s(28), s(100), "订单管理系统");
    canvas.Font()->SetSize(9);
    canvas.TextOut(s(273), s(80), "正在启动，请稍候…");
    canvas.TextOut(s(28), Image1->Height() - s(28), "订单 · 电子面单 · 打印 · 发货");
}

void TForm22::Timer1Timer(TObject*) {
    const int limit = s(139);
    if (LoginReady == 1 && Image2->Width() >= limit) {
        Timer1->SetEnabled(false);
        Close();
        const int width = Form15->LoginFullWidth;
        Form15->SetLeft((Screen->Width() - width) / 2);
        Form15->SetTop((Screen->Height() - Form15->Height()) / 2);
        if (UpdatePending != 1) Form15->SetWidth(width);
    }
    if (Image2->Width() < limit) Image2->SetWidth(Image2->Width() + s(20));
}
