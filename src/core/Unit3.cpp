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
    Label1 = PlaceHidden<TLabel>(this, this, "Label1", 10, 10, 255, 18);
    Button1 = PlaceHidden<TButton>(this, this, "Button1", 100, 8, 75, 25);
    Button1->SetCaption("确定");
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2 = PlaceHidden<TButton>(this, this, "Button2", 100, 8, 75, 25);
    Button2->SetCaption("取消");
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    for (TTimer** timer : {&Timer1, &Timer2}) {
        *timer = Make<TTimer>(this, timer == &Timer1 ? "Timer1" : "Timer2");
        (*timer)->SetEnabled(false);
        (*timer)->SetInterval(300);
    }
    Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    // A cancel belongs to the command that showed the window.
    OnHide = [this](TObject*) {
        Button2->SetVisible(false);
        cancel_ = nullptr;
        LayOut(false);
    };
}

void TForm3::Button1Click(TObject*) {
    Close();
    Button1->SetVisible(false);
}

void TForm3::Button2Click(TObject*) {
    Button2->SetVisible(false);
    // Taken first: the command it ends may show this window again.
    const std::function<void()> cancel = std::move(cancel_);
    cancel_ = nullptr;
    if (cancel) cancel();
}

void TForm3::ShowBusy(const std::string& caption) { ShowBusy(caption, nullptr); }

void TForm3::LayOut(bool progress) {
    // A command's progress goes with it.
    if (!progress) Label1->SetCaption("");
    Label1->SetVisible(progress);
    for (TButton* button : {Button1, Button2}) button->SetTop(s(progress ? 36 : 8));
    SetClientHeight(s(progress ? 67 : 37));
}

void TForm3::ShowProgress(const std::string& progress) {
    if (Label1->Caption() != progress) Label1->SetCaption(progress);
    if (!Label1->Visible()) LayOut(true);
}

void TForm3::ShowBusy(const std::string& caption, std::function<void()> cancel) {
    LayOut(false);
    SetCaption(caption);
    Button1->SetVisible(false);
    cancel_ = std::move(cancel);
    Button2->SetVisible(static_cast<bool>(cancel_));
    Show();
    // The work that follows blocks the loop: the window must be drawn before it starts.
    Repaint();
}

void TForm3::ShowResult(const std::string& caption) {
    LayOut(false);
    SetCaption(caption);
    Button2->SetVisible(false);
    cancel_ = nullptr;
    Button1->SetVisible(true);
    Show();
}
