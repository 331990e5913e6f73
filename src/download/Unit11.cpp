/*
 * Builds the ship dialog's controls and wires their events to the form's own methods. The
 * constructor places the title strip first, then the panel with the mode list, the text label and
 * the two buttons, and last the two timers. 取消 and × just close the window, while 确定 and the timer
 * ticks have handlers of their own.
 */
#include "download/Unit11.h"

#include "core/FormBuild.h"
#include "core/TitleStrip.h"

TForm11* Form11 = nullptr;

using qlk::core::Make;
using qlk::core::Place;
using qlk::core::PlaceCaptioned;

TForm11::TForm11(TComponent* owner) : TForm(owner) {
    SetName("Form11");
    SetCaption("发货");
    const qlk::core::TitleStrip strip =
        qlk::core::PlaceTitleStrip(this, 398, "发货", "Image1", "Label1", "SpeedButton4");
    qlk::core::SetDesignSize(this, 398, 170);
    Image1 = strip.image;
    Label1 = strip.caption;
    SpeedButton4 = strip.close;
    SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };

    Panel1 = Place<TPanel>(this, this, "Panel1", 0, 25, 398, 145);
    Panel1->SetAlign(alClient);
    Label2 = PlaceCaptioned<TLabel>(this, Panel1, "Label2", "发货方式：", 20, 22, 70, 16);
    ComboBox1 = Place<TComboBox>(this, Panel1, "ComboBox1", 92, 18, 286, 24);
    ComboBox1->SetStyle(csDropDownList);
    std::vector<std::string> modes;
    // Captions are added in ShipModeAt order, so the chosen ItemIndex is also the index of the
    // ship mode.
    for (int i = 0; i < qlk::download::kShipModeCount; ++i) modes.push_back(qlk::download::ShipModeAt(i).caption);
    ComboBox1->Items()->Assign(modes);
    ComboBox1->SetItemIndex(0);
    Label3 = Place<TLabel>(this, Panel1, "Label3", 20, 52, 358, 48);
    // Keeps the label at its 358 by 48 box, so a long text wraps instead of widening it.
    Label3->SetAutoSize(false);
    Label3->SetWordWrap(true);
    SpeedButton5 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton5", "确定", 212, 104, 80, 28);
    SpeedButton1 = PlaceCaptioned<TSpeedButton>(this, Panel1, "SpeedButton1", "取消", 298, 104, 80, 28);
    SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };

    Timer1 = Make<TTimer>(this, "Timer1");
    // Both timers start switched off, so no tick can fire before something enables them.
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Timer2 = Make<TTimer>(this, "Timer2");
    Timer2->SetEnabled(false);
    Timer2->SetInterval(500);
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };
}

void TForm11::SpeedButton1Click(TObject*) { Close(); }

void TForm11::SpeedButton4Click(TObject*) { Close(); }
