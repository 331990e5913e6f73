#include "core/Unit33.h"

#include "core/FormBuild.h"

TForm33* Form33 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceCaptioned;

TForm33::TForm33(TComponent* owner) : TForm(owner) {
    SetName("Form33");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetColor(clSilver);
    qlk::core::SetDesignSize(this, 300, 150);
    Image1 = Place<TImage>(this, this, "Image1", 0, 0, 300, 150);
    Label1 = Place<TLabel>(this, this, "Label1", 20, 40, 260, 60);
    Label1->SetWordWrap(true);
    Button1 = PlaceCaptioned<TButton>(this, this, "Button1", "OK", 210, 112, 75, 25);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm33::FormCreate(TObject*) { TourStep = 1; }
