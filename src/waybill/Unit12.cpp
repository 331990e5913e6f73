#include "waybill/Unit12.h"

#include "core/FormBuild.h"
#include "printing/FreightPanel.h"

TForm12* Form12 = nullptr;

using qlk::core::Make;
using qlk::core::Place;
using qlk::core::PlaceCaptioned;

TForm12::TForm12(TComponent* owner) : TForm(owner) {
    SetName("Form12");
    SetCaption("获取电子面单号");
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 460, 400);
    ComboBox1 = Place<TComboBox>(this, this, "ComboBox1", 8, 8, 300, 24);
    SpeedButton5 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton5", "获取单号", 320, 360, 120, 28);
    SpeedButton3 = PlaceCaptioned<TSpeedButton>(this, this, "SpeedButton3", qlk::printing::kFreightOpen, 8, 180, 140, 24);
    SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
    Panel5 = Place<TPanel>(this, this, "Panel5", 8, 208, 440, 140);
    Timer2 = Make<TTimer>(this, "Timer2");
    Timer2->SetEnabled(false);
    Timer2->SetInterval(1);
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm12::FormCreate(TObject*) { qlk::printing::CollapseFreightPanel(SpeedButton3); }

void TForm12::SpeedButton3Click(TObject*) { qlk::printing::ToggleFreightPanel(SpeedButton3, Panel5, this); }
