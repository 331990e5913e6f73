// The page engine of the program: QtWebEngine (Chromium), built as a module the program loads
// when it needs it (see EngineModule.h).
#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <memory>

#include "platform/web/EngineModule.h"

namespace qlk::web {

namespace {

std::string Text(const QUrl& url) { return url.toString().toStdString(); }

// Serves the help folder's files under the help scheme, and nothing else.
class HelpSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    HelpSchemeHandler(const EngineRules& rules, QObject* parent) : QWebEngineUrlSchemeHandler(parent), rules_(rules) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        if (job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const std::filesystem::path file = rules_.helpFileFor(Text(job->requestUrl()));
        auto* content = new QFile(QString::fromStdString(file.string()), job);
        if (file.empty() || !content->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const QMimeType type = QMimeDatabase().mimeTypeForFile(content->fileName(), QMimeDatabase::MatchExtension);
        job->reply(type.name().toUtf8(), content);
    }

private:
    const EngineRules rules_;
};

// The profile every page uses: kept on disk in the program folder, so a login to the seller
// centre outlives the program as the system browser's does, and shared by every browser. Local
// pages reach neither other local files nor the network (but the picture pages, page by page),
// and the help scheme is served. Its browsers hold it, so it goes after the last of their pages.
std::shared_ptr<QWebEngineProfile> Profile(const EngineRules& rules) {
    static std::weak_ptr<QWebEngineProfile> kept;
    if (std::shared_ptr<QWebEngineProfile> profile = kept.lock()) return profile;
    auto profile = std::make_shared<QWebEngineProfile>(QStringLiteral("quillark"));
    const QString folder = QString::fromStdString(rules.profileFolder().string());
    profile->setPersistentStoragePath(folder);
    profile->setCachePath(folder + "/cache");
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    profile->installUrlSchemeHandler(kHelpScheme, new HelpSchemeHandler(rules, profile.get()));
    kept = profile;
    return profile;
}

class Page : public QWebEnginePage {
public:
    Page(EngineEvents& events, const EngineRules& rules, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent), events_(events), rules_(rules) {
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) { events_.newWindow(Text(request.requestedUrl())); });
    }
    // The base destructor answers the pending scripts while the view is half destroyed: those
    // answers must reach no one.
    ~Page() override { alive_.reset(); }

    std::weak_ptr<bool> Alive() const { return alive_; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame) return true;
        if (!events_.beforeNavigate(Text(url))) return false;
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                 rules_.mayLoadNetworkPictures(Text(url)));
        return true;
    }

private:
    EngineEvents& events_;
    const EngineRules rules_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class WebEngine : public Engine {
public:
    WebEngine(EngineEvents& events, const EngineRules& rules) : events_(events), rules_(rules) {}
    ~WebEngine() override { delete view_.data(); }

    QWidget* View() override { return &Ensure(); }
    void Load(const std::string& url) override { Ensure().load(QUrl(QString::fromStdString(url))); }
    void Back() override { Ensure().back(); }
    void Forward() override { Ensure().forward(); }
    void Reload() override { Ensure().reload(); }
    void Stop() override { Ensure().stop(); }

    void RunScript(const std::string& script, std::function<void(const std::string&)> done) override {
        QWebEngineView& view = Ensure();  // the first use makes the page the guard watches
        view.page()->runJavaScript(QString::fromStdString(script),
                                   [alive = pageAlive_, done = std::move(done)](const QVariant& result) {
                                       if (!alive.expired()) done(result.toString().toStdString());
                                   });
    }

private:
    QWebEngineView& Ensure() {
        if (!view_) {
            view_ = new QWebEngineView;
            if (!profile_) profile_ = Profile(rules_);
            auto* page = new Page(events_, rules_, profile_.get(), view_);
            view_->setPage(page);
            pageAlive_ = page->Alive();
            // A cancelled navigation only stops; a failed one shows the engine's error page.
            QObject::connect(page, &QWebEnginePage::loadingChanged, view_,
                             [this, alive = pageAlive_](const QWebEngineLoadingInfo& info) {
                                 if (alive.expired()) return;
                                 if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
                                     info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                                     Completed(Text(info.url()));
                             });
        }
        return *view_;
    }

    void Completed(const std::string& url) {
        RunScript(rules_.documentHtmlScript,
                  [this, url](const std::string& html) { events_.documentComplete(url, html); });
    }

    EngineEvents& events_;
    const EngineRules rules_;
    // Before the view, so its pages go first.
    std::shared_ptr<QWebEngineProfile> profile_;
    QPointer<QWebEngineView> view_;
    std::weak_ptr<bool> pageAlive_;
};

}  // namespace

}  // namespace qlk::web

extern "C" Q_DECL_EXPORT void qlk_register_page_schemes() {
    // No flag: the help pages' origin is neither local nor allowed local access.
    QWebEngineUrlScheme help(qlk::web::kHelpScheme);
    help.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(help);
}

extern "C" Q_DECL_EXPORT qlk::web::Engine* qlk_make_page_engine(qlk::web::EngineEvents& events,
                                                                const qlk::web::EngineRules& rules) {
    return new qlk::web::WebEngine(events, rules);
}
