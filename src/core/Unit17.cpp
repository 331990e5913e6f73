#include "core/Unit17.h"

#include "core/FormBuild.h"
#include "core/Notices.h"
#include "core/Settings.h"
#include "core/Unit1.h"
#include "core/Unit3.h"

TForm17* Form17 = nullptr;

using qlk::core::Make;
using qlk::core::Place;
using qlk::core::PlaceHidden;

namespace {

// A close cross on the title bar's colour.
void DrawCloseGlyph(TImage* image, TColor color) {
    TCanvas* canvas = image->Canvas();
    canvas->Brush()->Color = qlk::core::kTitleBarColor;
    canvas->FillRect(Rect(0, 0, image->Width(), image->Height()));
    canvas->Pen()->Color = color;
    canvas->Pen()->Width = TCustomForm::s(2);
    const int w = image->Width(), h = image->Height(), m = TCustomForm::s(8);
    canvas->MoveTo(m, h / 2 - (w / 2 - m));
    canvas->LineTo(w - m, h / 2 + (w / 2 - m));
    canvas->MoveTo(w - m, h / 2 - (w / 2 - m));
    canvas->LineTo(m, h / 2 + (w / 2 - m));
}

}  // namespace

TForm17::TForm17(TComponent* owner) : TForm(owner) {
    SetName("Form17");
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    qlk::core::SetDesignSize(this, 568, 410);
    Panel2 = Place<TPanel>(this, this, "Panel2", 0, 0, 568, 29);
    Panel2->SetAlign(alTop);
    Panel2->SetColor(qlk::core::kTitleBarColor);
    Panel2->SetBevelOuter(bvNone);
    Panel2->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Panel2MouseDown(s, b, sh, x, y);
    };
    Panel2->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        Panel2MouseUp(s, b, sh, x, y);
    };
    SpeedButton1 = Place<TSpeedButton>(this, Panel2, "SpeedButton1", 538, 2, 30, 25);
    SpeedButton1->SetFlat(true);
    SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
    Image1 = PlaceHidden<TImage>(this, Panel2, "Image1", 0, 0, 30, 25);
    Image2 = PlaceHidden<TImage>(this, Panel2, "Image2", 0, 0, 30, 25);
    DrawCloseGlyph(Image1, clSilver);
    DrawCloseGlyph(Image2, clBlack);
    SpeedButton1->Glyph()->Assign(Image1->Picture()->Graphic());
    Panel1 = Place<TPanel>(this, this, "Panel1", 0, 29, 568, 381);
    Panel1->SetAlign(alClient);
    CppWebBrowser1 = Place<TCppWebBrowser>(this, Panel1, "CppWebBrowser1", 0, 0, 568, 381);
    CppWebBrowser1->SetAlign(alClient);
    Timer1 = Make<TTimer>(this, "Timer1");
    Timer1->SetEnabled(false);
    Timer1->SetInterval(5000);
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
}

void TForm17::Timer1Timer(TObject*) {
    Timer1->SetEnabled(false);
    SpeedButton1->Glyph()->Assign(Image2->Picture()->Graphic());
    CloseState = 1;
}

void TForm17::SpeedButton1Click(TObject*) {
    if (CloseState == 1) {
        qlk::core::ClearNoticeMark(*Form1->Image7);
        qlk::core::WriteLastNotice(Form1->AppDir, Form3->LatestVersion);
        Close();
        return;
    }
    if (CloseState == 2) return;
    CloseState = 2;
    SpeedButton1->Glyph()->Assign(Image1->Picture()->Graphic());
    ShowMessage("请稍等几秒待关闭按钮生效后再关闭！");
    // The countdown starts again, shorter.
    Timer1->SetInterval(3000);
    Timer1->SetEnabled(true);
}

void TForm17::Panel2MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
    qlk::core::DragByTitleBar(*this, button);
}

void TForm17::Panel2MouseUp(TObject*, TMouseButton, TShiftState, int, int) { ReleaseCapture(); }
