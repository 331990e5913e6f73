#pragma once
// The one-line busy and message window; its creation runs the start-up housekeeping, and its
// timers run the self-update.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm3 : public TForm {
public:
    explicit TForm3(TComponent* owner);
    // Start-up exchange, server clock, serial, version check, archive housekeeping, first list.
    void FormCreate(TObject* sender);
    void Timer1Timer(TObject* sender);  // starts the updater
    void Timer2Timer(TObject* sender);  // downloads and unpacks the package
    void Button1Click(TObject* sender);
    void Button2Click(TObject* sender);

    // Shows the window with `caption` as its message while a command works.
    void ShowBusy(const std::string& caption);
    // The same with 取消 for a command that reads a user's file: `cancel` runs once when it is
    // pressed, and the command then ends.
    void ShowBusy(const std::string& caption, std::function<void()> cancel);
    // Turns the window into a message the user closes with OK.
    void ShowResult(const std::string& caption);
    // How far a long command is, in the window's body under its message (a title is cut off
    // where the text is long); shown until the window next shows or hides.
    void ShowProgress(const std::string& progress);

    TLabel* Label1;    // the progress of a long command, hidden at design
    TButton* Button1;  // OK of the message form, hidden at design
    TButton* Button2;  // 取消 of a busy window that reads a file, hidden at design
    TTimer* Timer1;
    TTimer* Timer2;

    std::string OwnVersion;
    std::string LatestVersion;
    int UpdateMode = 0;                 // 0 none, 1 found at start-up, 2 requested by 软件升级
    std::string UpdateReply;            // the version check's reply
    std::uint64_t UpdateWaitSince = 0;  // tick when the self-update began waiting for files

private:
    // The body with the progress line, or without it.
    void LayOut(bool progress);
    std::function<void()> cancel_;
};

extern TForm3* Form3;
