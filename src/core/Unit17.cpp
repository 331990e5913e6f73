#include "core/Unit17.h"

#include "core/FormBuild.h"

TForm17* Form17 = nullptr;

using qlk::core::Make;
using qlk::core::Place;
using qlk::core::PlaceHidden;

TForm17::TForm17(TComponent* owner) : TForm(owner) {
    SetName("Form17");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 568, 410);
    Panel2 = Place<TPanel>(this, this, "Panel2", 0, 0, 568, 29);
    Panel2->SetAlign(alTop);
    Panel2->SetColor(15983068);
    SpeedButton1 = Place<TSpeedButton>(this, Panel2, "SpeedButton1", 538, 2, 30, 25);
    SpeedButton1->SetFlat(true);
    Image1 = PlaceHidden<TImage>(this, Panel2, "Image1", 0, 0, 30, 25);
    Image2 = PlaceHidden<TImage>(this, Panel2, "Image2", 0, 0, 30, 25);
    Panel1 = Place<TPanel>(this, this, "Panel1", 0, 29, 568, 381);
    Panel1->SetAlign(alClient);
    Timer1 = Make<TTimer>(this, "Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(5000);
}
