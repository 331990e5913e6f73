#pragma once
// Message boxes and file dialogs. All of them go through one replaceable host, so production
// shows real dialogs and tests answer them from a script without ever blocking.
#include <memory>
#include <optional>
#include <string>

#include "platform/vcl/Controls.h"

class TCustomForm;
class QFileDialog;
class QWidget;

// Buttons, icons and answers of a message box, in the classic encoding.
inline constexpr unsigned MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                          MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10,
                          MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONEXCLAMATION = 0x30,
                          MB_ICONINFORMATION = 0x40, MB_ICONASTERISK = 0x40, MB_DEFBUTTON2 = 0x100,
                          MB_TOPMOST = 0x40000;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

namespace qlk::vcl {

struct MessageRequest {
    std::string text;
    std::string caption;
    unsigned flags = MB_OK;
    unsigned Buttons() const { return flags & 0xF; }
};

struct FileRequest {
    bool save = false;
    std::string title;
    std::string filter;  // "Text files|*.txt|All|*.*"
    int filterIndex = 1;
    std::string fileName;
    std::string initialDir;
    std::string defaultExt;
};

class DialogHost {
public:
    virtual ~DialogHost() = default;
    // The answer: IDOK, IDCANCEL, IDYES, IDNO ...
    virtual int Message(const MessageRequest& request) = 0;
    // The chosen file, or nothing when cancelled.
    virtual std::optional<std::string> File(const FileRequest& request) = 0;
    // Called when a form starts modally. Returns false to let the form run its own loop until
    // it has a modal result; a scripted host drives the form itself and returns true.
    virtual bool RunModal(TCustomForm& form) = 0;
};

// A visible window other than `besides` that keeps itself above the others (the splash during
// start-up, shop management, 数据备份); nullptr without one.
QWidget* StayOnTopWindow(const QWidget* besides = nullptr);

// The real file dialog of a request, not yet shown; in front of a window that keeps itself above
// the others, which would hide it.
std::unique_ptr<QFileDialog> FileDialogFor(const FileRequest& request);

DialogHost& Dialogs();
// nullptr restores the real dialogs.
void SetDialogHost(DialogHost* host);

}  // namespace qlk::vcl

// Captioned with the application's title.
void ShowMessage(const std::string& text);

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64 };
using TMsgDlgButtons = unsigned;
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo, mbYesNoCancel = mbYes | mbNo | mbCancel,
                                mbOKCancel = mbOK | mbCancel;
// Returns the modal result of the button chosen (mrYes, mrNo ...).
int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner = nullptr) : TComponent(owner) {}
    std::string Filter() const { return request_.filter; }
    void SetFilter(const std::string& f) { request_.filter = f; }
    int FilterIndex() const { return request_.filterIndex; }
    void SetFilterIndex(int i) { request_.filterIndex = i; }
    std::string FileName() const { return request_.fileName; }
    void SetFileName(const std::string& f) { request_.fileName = f; }
    std::string InitialDir() const { return request_.initialDir; }
    void SetInitialDir(const std::string& d) { request_.initialDir = d; }
    std::string DefaultExt() const { return request_.defaultExt; }
    void SetDefaultExt(const std::string& e) { request_.defaultExt = e; }
    std::string Title() const { return request_.title; }
    void SetTitle(const std::string& t) { request_.title = t; }
    // True when a file was chosen; FileName then holds it, with DefaultExt added when it had none.
    bool Execute();

protected:
    TOpenDialog(TComponent* owner, bool save) : TComponent(owner) { request_.save = save; }
    qlk::vcl::FileRequest request_;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* owner = nullptr) : TOpenDialog(owner, true) {}
};
