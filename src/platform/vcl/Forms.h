#pragma once
// The application, the screen and forms.
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"

class QScrollArea;

inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                     mrClose = 8, mrAll = 12;
using TModalResult = int;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    QWidget* ClientWidget() const override;
    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
    // The least width at which the window system's title bar shows the title whole beside its icon
    // and buttons; an empty caption shows the program's title.
    int TitleBarWidth() const;
    void SetBounds(int left, int top, int width, int height) override;
    // On a window that scrolls its design, the design's size; the window stays within the screen.
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    void SetVisible(bool visible) override;

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle style);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool on) { keyPreview_ = on; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r) { modalResult_ = r; }
    bool Modal() const { return modal_; }
    TControl* ActiveControl() const;
    void SetActiveControl(TControl* control);

    // Runs OnCreate; Application->CreateForm calls it once the constructor is done.
    void AfterConstruction();
    int ShowModal();
    void Close();
    void Release();
    bool CloseQuery();
    void BringToFront();
    // Lets the window system move the window with the mouse, as a drag on a caption would.
    void StartSystemMove();
    // A left press on the form itself inside this rectangle drags the window, as its caption would.
    void SetDragArea(const TRect& area) { dragArea_ = area; }
    // Whether a press at this point of the form drags it.
    bool InDragArea(int x, int y) const {
        return x >= dragArea_.Left && x < dragArea_.Right && y >= dragArea_.Top && y < dragArea_.Bottom;
    }

    // 96-dpi design sizes scaled to the screen.
    static int s(int n);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;

protected:
    bool WidgetEvent(QObject* watched, QEvent* event) override;
    void ShowWindowIfVisible();
    void KeepUsableBesideModal();
    void ApplyWindowFlags();
    void PlaceOnScreen();
    void Resized() override;
    void ChildBoundsChanged(TControl* child) override;
    // Hides after OnClose; false when OnClose kept the form open.
    bool DoClose();

private:
    TFormBorderStyle borderStyle_ = bsSizeable;
    TFormStyle formStyle_ = fsNormal;
    TPosition position_ = poDesigned;
    TWindowState windowState_ = wsNormal;
    bool keyPreview_ = false;
    bool modal_ = false;
    bool placed_ = false;
    TModalResult modalResult_ = mrNone;
    TRect dragArea_;
    // Set when the design is larger than the screen: the controls then lie on `client_`, at the
    // design size, which `scroller_` scrolls within the window.
    QScrollArea* scroller_ = nullptr;
    QWidget* client_ = nullptr;
    QSize designSize_;
    void ScrollTheDesign();
    void FitScroller();
};

class TForm : public TCustomForm {
public:
    explicit TForm(TComponent* owner) : TCustomForm(owner) {}
};

using TExceptionEvent = std::function<void(TObject* sender, const std::exception& e)>;

class TApplication : public TComponent {
public:
    TApplication() : TComponent(nullptr) {}

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title);
    // The program file; tests point it into their temporary program folder.
    std::string ExeName() const;
    void SetExeName(const std::string& path);
    TCustomForm* MainForm() const { return mainForm_; }
    void SetMainForm(TCustomForm* form) { mainForm_ = form; }
    bool ShowMainForm() const { return showMainForm_; }
    void SetShowMainForm(bool show) { showMainForm_ = show; }
    bool Terminated() const { return terminated_; }

    // Qt's own texts (file dialogs, edit menus) and the dates and sizes its widgets show in the
    // program's language, whatever the desktop's is.
    void Initialize();
    // Creates a form owned by the application and runs its OnCreate; the first becomes MainForm.
    // `arguments` follow the owner into the form's constructor.
    template <typename T, typename... Arguments>
    void CreateForm(T*& ref, Arguments&&... arguments) {
        qlk::vcl::FormBuild build;
        T* form = new T(this, std::forward<Arguments>(arguments)...);
        build.Finish();
        ref = form;
        if (!mainForm_) mainForm_ = form;
        form->AfterConstruction();
    }
    void Run();
    // Posts the quit request: the code that follows still runs.
    void Terminate();
    void ProcessMessages();
    void HandleException(const std::exception& e);
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags = MB_OK);
    void Minimize();
    void Restore();
    void BringToFront();

    TExceptionEvent OnException;

private:
    std::string title_;
    std::string exeName_;
    TCustomForm* mainForm_ = nullptr;
    bool showMainForm_ = true;
    bool terminated_ = false;
    bool running_ = false;
};

class TScreen : public TComponent {
public:
    TScreen() : TComponent(nullptr) {}
    int PixelsPerInch() const;
    // Tests lay forms out at other densities.
    void SetPixelsPerInch(int ppi) { pixelsPerInch_ = ppi; }
    int Width() const;
    int Height() const;
    int WorkAreaLeft() const;
    int WorkAreaTop() const;
    int WorkAreaWidth() const;
    int WorkAreaHeight() const;
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    TCustomForm* ActiveForm() const;
    int FormCount() const { return static_cast<int>(forms_.size()); }
    TCustomForm* Forms(int index) const { return forms_.at(index); }

private:
    friend class TCustomForm;
    int pixelsPerInch_ = 0;
    TCursor cursor_ = crDefault;
    std::vector<TCustomForm*> forms_;
};

extern TApplication* Application;
extern TScreen* Screen;

class TScrollBox : public TWinControl {
public:
    explicit TScrollBox(TComponent* owner);
    QWidget* ClientWidget() const override;
    TBorderStyle BorderStyle() const { return border_; }
    void SetBorderStyle(TBorderStyle style);

protected:
    void ChildBoundsChanged(TControl* child) override;

private:
    QWidget* content_;
    TBorderStyle border_ = bsSingle;
};

int ParamCount();
std::string ParamStr(int index);  // 0 is the program
void ReleaseCapture();
// Shows a plain window of the program's own: one larger than the screen's work area opens
// maximised on it, so every edge stays in reach; on larger screens it keeps its size.
void ShowWithinWorkArea(QWidget& window);
// The least width at which the window system's title bar shows `title` whole beside its icon and
// buttons; an empty title stands for the program's.
int TitleBarWidthFor(const std::string& title);
