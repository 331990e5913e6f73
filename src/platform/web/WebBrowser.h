#pragma once
// The embedded web browser control. The page engine behind it is replaceable: the program uses
// QtWebEngine, tests a scripted engine that serves fixture pages (ScriptedWeb.h).
//
// Events follow the classic browser control: OnBeforeNavigate2 before every navigation of the
// top document (the handler may cancel it), OnNewWindow2 when a page asks for a new window (the
// handler names the browser that takes the navigation, or cancels it), OnDocumentComplete once a
// document has loaded. The document's HTML is read from the engine asynchronously before
// OnDocumentComplete runs, so the handler can read it at once through DocumentHtml().
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/Controls.h"

class QWidget;
class TCppWebBrowser;

namespace qlk::web {

// What an engine reports to its control.
struct EngineEvents {
    // A navigation of the top document is about to start; false cancels it.
    std::function<bool(const std::string& url)> beforeNavigate;
    // The page asked to open `url` in a new window.
    std::function<void(const std::string& url)> newWindow;
    // The top document finished loading (also after a failed load: the engine's error page).
    std::function<void(const std::string& url, const std::string& html)> documentComplete;
};

class Engine {
public:
    virtual ~Engine() = default;
    // The widget that shows the pages; created on first use.
    virtual QWidget* View() = 0;
    virtual void Load(const std::string& url) = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void Reload() = 0;
    virtual void Stop() = 0;
    // Runs `script` in the page; `done` gets its result as text (empty for no result).
    virtual void RunScript(const std::string& script, std::function<void(const std::string&)> done) = 0;
};

using EngineFactory = std::function<std::unique_ptr<Engine>(EngineEvents& events)>;

// Browsers created afterwards get their engine from `factory`; an empty factory restores
// QtWebEngine.
void SetEngineFactory(EngineFactory factory);
std::unique_ptr<Engine> MakeWebEngine(EngineEvents& events);

// Must run before the QApplication exists: the engine shares OpenGL contexts, and as root (CI
// containers) Chromium refuses to start unless its sandbox is switched off. The engine is a module
// of its own (EngineModule.h), loaded at the start or by the first page; a program that may show
// no page (the test programs) loads it then.
enum class EngineLoad { AtStart, AtFirstPage };
void PrepareEngine(EngineLoad load = EngineLoad::AtStart);
// The engine module's file: beside the program unless set (test programs run elsewhere).
void SetEngineModule(const std::filesystem::path& file);

// The script that reads the document's HTML: the document element's outer HTML in standards
// mode, the body's otherwise.
extern const char* const kDocumentHtmlScript;

// A plain path becomes a file address; anything with a scheme is kept.
std::string NormalizeAddress(const std::string& address);

// Local pages reach no network, except the local pages named here, which show pictures that a
// service on this machine serves (the print components' previews). Any other file, and the
// named page under another path, stays cut off.
void AllowNetworkPicturesOn(const std::filesystem::path& localPage);
bool MayLoadNetworkPictures(const std::string& address);

// Help pages, downloaded from the network, are shown through a scheme of their own that serves
// the program folder's "help" folder and nothing else: a page there has an origin of its own and
// can read no local file. (Pages opened as files cannot read other local files either.)
inline constexpr const char* kHelpScheme = "qlkhelp";
// The address of help page `relative` (a path below the help folder, "demo3.html").
std::string HelpPageAddress(const std::string& relative);
// The file a help address names: below the program folder's help folder, no link leading out of
// it; empty when it names none.
std::filesystem::path HelpFileFor(const std::string& address);
// The folder of the program folder where the pages keep cookies and storage between runs.
std::filesystem::path ProfileFolder();

}  // namespace qlk::web

using TWebNavigateEvent = std::function<void(TObject* sender, const std::string& url, bool& cancel)>;
using TWebNewWindowEvent = std::function<void(TObject* sender, TCppWebBrowser*& target, bool& cancel)>;
using TWebDocumentEvent = std::function<void(TObject* sender, const std::string& url)>;

class TCppWebBrowser : public TWinControl {
public:
    explicit TCppWebBrowser(TComponent* owner);
    ~TCppWebBrowser() override;

    // A plain file path is opened as a file; "about:blank" empties the page.
    void Navigate(const std::string& address);
    void GoBack();
    void GoForward();
    void Refresh();
    void Stop();
    // The address of the last completed document (or the navigation under way).
    const std::string& LocationURL() const { return location_; }
    // The HTML of the last completed document, read as the document finished.
    const std::string& DocumentHtml() const { return html_; }
    // Reads the current document's HTML again (scripts may have changed it since).
    void ReadDocumentHtml(std::function<void(const std::string& html)> done);
    void ExecScript(const std::string& script, std::function<void(const std::string& result)> done = {});
    // True from a navigation until its document completes.
    bool Busy() const { return busy_; }
    // The engine behind the control, created on first use.
    qlk::web::Engine& PageEngine() { return EngineNow(); }

    TWebNavigateEvent OnBeforeNavigate2;
    TWebNewWindowEvent OnNewWindow2;
    TWebDocumentEvent OnDocumentComplete;

private:
    qlk::web::Engine& EngineNow();
    bool BeforeNavigate(const std::string& url);
    void NewWindow(const std::string& url);
    void DocumentComplete(const std::string& url, const std::string& html);

    qlk::web::EngineEvents events_;
    std::unique_ptr<qlk::web::Engine> engine_;
    std::string location_;
    std::string html_;
    bool busy_ = false;
};
