#include "core/Unit14.h"

#include <algorithm>

#include "core/FormBuild.h"
#include "core/Unit1.h"
#include "core/WindowLinks.h"
#include "platform/printengine/PrintEngine.h"

TForm14* Form14 = nullptr;

using qlk::core::Place;
using qlk::core::PlaceHidden;

TForm14::TForm14(TComponent* owner) : TForm(owner) {
    SetName("Form14");
    SetCaption("   订单处理中，请稍等...");
    SetBorderStyle(bsDialog);
    SetFormStyle(fsStayOnTop);
    SetPosition(poScreenCenter);
    SetColor(15780518);
    qlk::core::SetDesignSize(this, 280, 53);
    Label1 = Place<TLabel>(this, this, "Label1", 60, 10, 160, 13);
    Label1->SetAlignment(taCenter);
    Label1->Font()->SetName("宋体");
    Label1->Font()->SetSize(10);  // 13 pixels at 96 dpi
    Label1->SetCaption("正在生成内件信息...");
    Button1 = PlaceHidden<TButton>(this, this, "Button1", 106, 30, 76, 22);
    Button1->SetCaption("确定");
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2 = PlaceHidden<TButton>(this, this, "Button2", 106, 30, 76, 22);
    Button2->SetCaption("取消");
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnHide = [this](TObject* s) { FormHide(s); };
    OnCloseQuery = [this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); };
}

void TForm14::FormCreate(TObject*) {
    SetTop((Screen->Height() - Height()) / 2 - s(100));
    Label1->SetCaption("");
}

void TForm14::FormShow(TObject*) {
    SetWidth(s(290));
    SetClientHeight(s(53));
    Label1->SetCaption("");
    SetLeft((Screen->Width() - Width()) / 2);
    Button1->SetVisible(false);
    WithdrawCancel();
    if (Caption().find("耐心") == std::string::npos) SetCaption("数据处理中，请稍等...");
}

void TForm14::FormHide(TObject*) {
    WithdrawCancel();
    // The status box is the download's; a print batch's own window leaves it alone.
    if (Form1 && this == Form14) Form1->ComboBox5->SetEnabled(true);
}

void TForm14::Progress(const std::string& text) {
    Label1->SetCaption(text);
    // Wide enough for the line and for the title above it, the line in the middle.
    SetWidth(std::max(s(100) + Label1->Width(), TitleBarWidth()));
    Label1->SetLeft((Width() - Label1->Width()) / 2);
    Button2->SetLeft(Width() / 2 - s(38));
}

void TForm14::Finish(const std::string& text) {
    SetCaption("");
    Progress(text);
    SetLeft((Screen->Width() - Width()) / 2);
    WithdrawCancel();
    Button1->SetLeft(Width() / 2 - s(38));
    Button1->SetVisible(true);
    RoomBelow(*Button1);
}

void TForm14::RoomBelow(const TControl& button) {
    // The button's whole face shows, with a margin, whatever the window system's frame.
    const int needed = button.Top() + button.Height() + s(8);
    if (ClientHeight() < needed) SetClientHeight(needed);
}

void TForm14::OfferCancel(std::function<void()> cancel) {
    cancel_ = std::move(cancel);
    Button2->SetLeft(Width() / 2 - s(38));
    Button2->SetEnabled(true);
    Button2->SetVisible(true);
    RoomBelow(*Button2);
}

void TForm14::WithdrawCancel() {
    Button2->SetVisible(false);
    cancel_ = nullptr;
}

void TForm14::FormCloseQuery(TObject*, bool& canClose) {
    // 取消 pressed already: the job's result comes soon, in this window.
    if (!Button2->Visible()) return;
    canClose = false;
    if (cancel_) Button2Click(Button2);
}

void TForm14::Button2Click(TObject*) {
    // The job ends with its result soon; until then the button says it was heard.
    Button2->SetEnabled(false);
    const std::function<void()> cancel = std::move(cancel_);
    cancel_ = nullptr;
    if (cancel) cancel();
}

void TForm14::Button1Click(TObject*) {
    const bool authorisationRefused = Label1->Caption().find("获取授权") != std::string::npos;
    // The box stays on top: the authorisation window opens only once it is gone.
    Close();
    const auto& reauthorise = qlk::core::Links().reauthoriseShop;
    if (authorisationRefused && reauthorise) reauthorise();
}

namespace qlk::core {

namespace {

TForm14* shownBatchWindow = nullptr;

// What × on another window meets while a batch prints: the program closes once the batch ends.
const char* const kCloseAfterBatch = "正在打印，打印完成或取消后才能关闭";
// What a click or a key on another window meets meanwhile.
const char* const kPressAfterBatch = "正在打印，打印完成或取消后才能操作";

// A print batch shows itself in a progress window of its own: what another job shows in or hides
// of the shared one never takes its line or its 取消 away.
class BatchWindow : public BatchProgress {
public:
    ~BatchWindow() override { End(); }
    std::vector<TControl*> Begin(const std::string& text, std::function<void()> stop) override {
        End();
        window_ = std::make_unique<TForm14>(nullptr);
        window_->SetName("PrintBatchWindow");
        window_->AfterConstruction();
        window_->Show();
        window_->Progress(text);
        window_->OfferCancel(std::move(stop));
        shownBatchWindow = window_.get();
        return {window_->Button2};
    }
    void Show(const std::string& text) override {
        if (window_) window_->Progress(text);
    }
    void CloseRefused() override { Tell(kCloseAfterBatch); }
    void PressRefused() override {
        // A close asked for stays the word: the program still closes after the batch.
        if (window_ && window_->Caption() != kCloseAfterBatch) Tell(kPressAfterBatch);
    }
    void End() override {
        if (!window_) return;
        if (shownBatchWindow == window_.get()) shownBatchWindow = nullptr;
        window_->Hide();
        window_.reset();
    }

private:
    // The batch window's title says it, over every other window.
    void Tell(const char* caption) {
        if (!window_) return;
        window_->SetCaption(caption);
        window_->Progress(window_->Label1->Caption());
        window_->BringToFront();
    }

    std::unique_ptr<TForm14> window_;
};

}  // namespace

std::shared_ptr<BatchProgress> BatchProgressWindow() { return std::make_shared<BatchWindow>(); }

TForm14* ShownBatchWindow() { return shownBatchWindow; }

}  // namespace qlk::core
