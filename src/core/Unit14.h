#pragma once
// The progress window of long jobs and worker threads. A job shows it, reports its progress in
// the line, and either ends with a result the user closes with OK or hides it itself.
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm14 : public TForm {
public:
    explicit TForm14(TComponent* owner);
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormHide(TObject* sender);
    // × while a job offers 取消 asks for the same, and the window stays for the job's result.
    void FormCloseQuery(TObject* sender, bool& canClose);
    // OK: a job that ended asking for authorisation goes on to the re-authorisation.
    void Button1Click(TObject* sender);
    void Button2Click(TObject* sender);

    // The progress line; the window widens to hold it.
    void Progress(const std::string& text);
    // The job's result with the OK button, centred on the screen.
    void Finish(const std::string& text);
    // 取消 under the progress line of a job that reads a user's file: `cancel` runs once when it
    // is pressed; the job then ends with its result. Showing the window again takes it away.
    void OfferCancel(std::function<void()> cancel);
    // The job ended without a result in this window (it closes or hides it): 取消 goes.
    void WithdrawCancel();

    TLabel* Label1;    // progress line
    TButton* Button1;  // 确定 at the end of a job
    TButton* Button2;  // 取消 while a job that reads a file runs

private:
    // The window grows to show `button` whole.
    void RoomBelow(const TControl& button);
    std::function<void()> cancel_;
};

extern TForm14* Form14;

class BatchProgress;
namespace qlk::core {
// The progress window as the print engine's batches show themselves: a window of the batch's own
// with the progress line and 取消, the one control the user may press while a batch prints.
std::shared_ptr<BatchProgress> BatchProgressWindow();
// The window of the batch printing now, or null.
TForm14* ShownBatchWindow();
}  // namespace qlk::core
