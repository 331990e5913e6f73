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
