/*
 * Implements the browser control and the rules its page engine must follow. The control creates
 * its engine on first use, from an installed factory or else from a module loaded at run time, and
 * hands it a reference to its event callbacks. Calls such as Navigate go down to the engine; the
 * engine's reports come back through those callbacks, which update the control's state and run the
 * form's handlers. The free functions decide which file a help address names and which local pages
 * may load network pictures. PrepareEngine has to run before the application object exists.
 */
#include "platform/web/WebBrowser.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <set>

#include "platform/os/Files.h"
#include "platform/os/Log.h"
#include "platform/web/EngineModule.h"

namespace qlk::web {

namespace {

EngineFactory& Factory() {
    static EngineFactory factory;
    return factory;
}

std::filesystem::path& EngineModuleFile() {
    static std::filesystem::path file;
    return file;
}

// The module once loaded, its schemes registered; null when it cannot load (the log says why).
MakeEngineFunction* LoadedEngine() {
    // Runs once per process and keeps its result, a failure included: later calls get null again
    // without another try. A different module file must therefore be set before the first call.
    static MakeEngineFunction* const make = []() -> MakeEngineFunction* {
        std::filesystem::path file = EngineModuleFile();
        if (file.empty()) {
            std::error_code error;
            // Starts from the executable's real location and not the working directory, so the
            // program can be started from anywhere.
            file = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / kEngineModuleFile;
        }
        // This object goes out of scope, but QLibrary's destructor does not unload the library, so
        // the returned function stays valid.
        QLibrary module(QString::fromStdString(file.string()));
        auto* registerSchemes = reinterpret_cast<RegisterSchemesFunction*>(module.resolve(kRegisterSchemesEntry));
        auto* makeEngine = reinterpret_cast<MakeEngineFunction*>(module.resolve(kMakeEngineEntry));
        if (!registerSchemes || !makeEngine) {
            qlk::os::Log("page engine " + file.string() + " not loaded: " + module.errorString().toStdString());
            return nullptr;
        }
        registerSchemes();
        return makeEngine;
    }();
    return make;
}

void AppendChromiumFlag(const char* flag) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Appends to what the environment already holds and adds no flag twice: "--a" becomes "--a
    // --disable-gpu", and a second call changes nothing.
    if (flags.contains(flag)) return;
    if (!flags.isEmpty()) flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + flag);
}

}  // namespace

const char* const kDocumentHtmlScript =
    "(function(){var d=document;"
    "var e=(d.compatMode&&d.compatMode.toLowerCase()=='css1compat')?d.documentElement:d.body;"
    "return e?e.outerHTML:'';})()";

// Affects only browsers that have no engine yet, since a control asks the factory once and keeps
// what it got.
void SetEngineFactory(EngineFactory factory) { Factory() = std::move(factory); }

void SetEngineModule(const std::filesystem::path& file) { EngineModuleFile() = file; }

std::unique_ptr<Engine> MakeWebEngine(EngineEvents& events) {
    MakeEngineFunction* make = LoadedEngine();
    if (!make) throw std::runtime_error("网页组件未能加载，请重新安装本程序。");
    // The module gets these functions as pointers and so need not link back to the program.
    static const EngineRules rules{&HelpFileFor, &MayLoadNetworkPictures, kDocumentHtmlScript, &ProfileFolder};
    return std::unique_ptr<Engine>(make(events, rules));
}

void PrepareEngine(EngineLoad load) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (load == EngineLoad::AtStart) LoadedEngine();
    // A value already set in the environment is left as it is.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Without a display there is no GPU to use; software drawing avoids the probe.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") AppendChromiumFlag("--disable-gpu");
}

std::string NormalizeAddress(const std::string& address) {
    if (!address.empty() && address.front() == '/')
        return QUrl::fromLocalFile(QString::fromStdString(address)).toString().toStdString();
    return address;
}

namespace {

// Guards PicturePages(); hold it for every read and write of the set.
std::mutex pictureLock;
std::set<std::filesystem::path>& PicturePages() {
    static std::set<std::filesystem::path> pages;
    return pages;
}

}  // namespace

void AllowNetworkPicturesOn(const std::filesystem::path& localPage) {
    std::lock_guard<std::mutex> lock(pictureLock);
    // Stored and looked up in the same normal form, so "/a/x/../p.html" and "/a/p.html" are one
    // page. This works on the text alone: the file need not exist and links are not followed.
    PicturePages().insert(localPage.lexically_normal());
}

bool MayLoadNetworkPictures(const std::string& address) {
    const QUrl url(QString::fromStdString(address));
    if (!url.isLocalFile()) return false;
    const std::filesystem::path page = std::filesystem::path(url.toLocalFile().toStdString()).lexically_normal();
    std::lock_guard<std::mutex> lock(pictureLock);
    return PicturePages().count(page) > 0;
}

std::string HelpPageAddress(const std::string& relative) {
    QUrl address;
    address.setScheme(kHelpScheme);
    address.setHost("help");
    address.setPath("/" + QString::fromStdString(relative));
    return address.toString(QUrl::FullyEncoded).toStdString();
}

std::filesystem::path ProfileFolder() { return std::filesystem::path(qlk::os::ProgramDir()) / "webprofile"; }

std::filesystem::path HelpFileFor(const std::string& address) {
    namespace fs = std::filesystem;
    const QUrl url(QString::fromStdString(address));
    if (url.scheme() != kHelpScheme || url.host() != "help") return {};
    std::error_code error;
    // The name is appended without a separator, so ProgramDir() has to end in one. The folder is
    // made canonical as well, because the comparison below needs both paths with their links
    // resolved.
    const fs::path folder = fs::canonical(qlk::os::ProgramDir() + "help", error);
    if (error) return {};
    // The engine has resolved "." and ".." already; the canonical path still may not leave the
    // folder through a link.
    const fs::path file = fs::canonical(folder / url.path(QUrl::FullyDecoded).mid(1).toStdString(), error);
    if (error || !fs::is_regular_file(file, error)) return {};
    // Compares whole path components, not characters: for the folder "/p/help", the file
    // "/p/help/a.html" passes, while "/p/help2/a.html" differs at the second name and yields an
    // empty path.
    const auto [folderEnd, fileAt] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return folderEnd == folder.end() ? file : fs::path();
}

}  // namespace qlk::web

TCppWebBrowser::TCppWebBrowser(TComponent* owner) : TWinControl(owner, new QWidget) {
    auto* layout = new QVBoxLayout(widget_);
    layout->setContentsMargins(0, 0, 0, 0);
    SetBounds(0, 0, 300, 150);
    // The engine keeps a reference to events_, so the callbacks are filled in here, before any
    // engine can exist.
    events_.beforeNavigate = [this](const std::string& url) { return BeforeNavigate(url); };
    events_.newWindow = [this](const std::string& url) { NewWindow(url); };
    events_.documentComplete = [this](const std::string& url, const std::string& html) { DocumentComplete(url, html); };
}

TCppWebBrowser::~TCppWebBrowser() {
    destroying_ = true;
    // Done here and not left to member destruction, which would destroy location_ and html_ before
    // the engine, while it could still report to them.
    engine_.reset();
}

qlk::web::Engine& TCppWebBrowser::EngineNow() {
    if (!engine_) {
        auto& factory = qlk::web::Factory();
        // If this throws, engine_ stays null and the next call tries again.
        engine_ = factory ? factory(events_) : qlk::web::MakeWebEngine(events_);
        if (QWidget* view = engine_->View()) widget_->layout()->addWidget(view);
    }
    return *engine_;
}

void TCppWebBrowser::Navigate(const std::string& address) { EngineNow().Load(qlk::web::NormalizeAddress(address)); }
void TCppWebBrowser::GoBack() { EngineNow().Back(); }
void TCppWebBrowser::GoForward() { EngineNow().Forward(); }
void TCppWebBrowser::Refresh() { EngineNow().Reload(); }
void TCppWebBrowser::Stop() { EngineNow().Stop(); }

// The HTML goes only to the callback; DocumentHtml() keeps the text from the last completion.
void TCppWebBrowser::ReadDocumentHtml(std::function<void(const std::string& html)> done) {
    EngineNow().RunScript(qlk::web::kDocumentHtmlScript, std::move(done));
}

void TCppWebBrowser::ExecScript(const std::string& script, std::function<void(const std::string& result)> done) {
    // Engines call the callback without testing it, so a missing one is replaced by one that does
    // nothing.
    EngineNow().RunScript(
        script, done ? std::move(done) : [](const std::string&) {});
}

bool TCppWebBrowser::BeforeNavigate(const std::string& url) {
    bool cancel = false;
    Guarded([&] {
        if (OnBeforeNavigate2) OnBeforeNavigate2(this, url, cancel);
    });
    // A cancelled navigation leaves the address and the busy state as they were.
    if (cancel) return false;
    busy_ = true;
    location_ = url;
    return true;
}

// The address goes through Navigate, so the browser that takes it still asks its own
// OnBeforeNavigate2 and may refuse.
void TCppWebBrowser::NewWindow(const std::string& url) {
    TCppWebBrowser* target = nullptr;
    bool cancel = false;
    Guarded([&] {
        if (OnNewWindow2) OnNewWindow2(this, target, cancel);
    });
    if (cancel) return;
    // No separate windows: the page opens in the browser the handler named, else in this one.
    (target ? target : this)->Navigate(url);
}

void TCppWebBrowser::DocumentComplete(const std::string& url, const std::string& html) {
    // State is updated before the handler runs, so the handler reads the new document. It may also
    // start another navigation, whose busy_ = true would be lost if the flag were cleared
    // afterwards.
    busy_ = false;
    location_ = url;
    html_ = html;
    Guarded([&] {
        if (OnDocumentComplete) OnDocumentComplete(this, url);
    });
}
