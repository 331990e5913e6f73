#include "core/Unit3.h"

#include "core/FormBuild.h"

TForm3* Form3 = nullptr;

using qlk::core::Make;
using qlk::core::PlaceHidden;

TForm3::TForm3(TComponent* owner) : TForm(owner) {
    SetName("Form3");
    SetCaption("数据已更改，正在保存...");
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetColor(14929343);
    qlk::core::SetDesignSize(this, 275, 37);
    Button1 = PlaceHidden<TButton>(this, this, "Button1", 100, 8, 75, 25);
    Button1->SetCaption("OK");
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    for (TTimer** timer : {&Timer1, &Timer2}) {
        *timer = Make<TTimer>(this, timer == &Timer1 ? "Timer1" : "Timer2");
        (*timer)->SetEnabled(false);
        (*timer)->SetInterval(300);
    }
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
}

void TForm3::Button1Click(TObject*) {
    Close();
    Button1->SetVisible(false);
}

void TForm3::ShowBusy(const std::string& caption) {
    SetCaption(caption);
    Button1->SetVisible(false);
    Show();
    // The work that follows blocks the loop: the window must be drawn before it starts.
    Repaint();
}

void TForm3::ShowResult(const std::string& caption) {
    SetCaption(caption);
    Button1->SetVisible(true);
    Show();
}
