/*
 * Stands in for the real page engine by answering loads from registered pages, prefixes or files
 * on disk. Creating a ScriptedWeb installs a factory, and each browser that then needs an engine
 * gets a ScriptedEngine pointing back to it. A load is recorded and its page looked up at once,
 * but the completion goes into one queue shared by all engines, as do script results. Timers or
 * Settle() run that queue in order, so events reach the browser after the call that caused them
 * has returned.
 */
#include "platform/web/ScriptedWeb.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qlk::web {

class ScriptedEngine : public Engine {
public:
    ScriptedEngine(ScriptedWeb& web, EngineEvents& events) : web_(web), events_(events) {}
    // Queued steps capture this engine, so they must leave the queue before it dies.
    ~ScriptedEngine() override { web_.Forget(this); }

    // There is nothing to show; the browser control checks for null and adds no widget.
    QWidget* View() override { return nullptr; }
    void Load(const std::string& url) override {
        if (!events_.beforeNavigate(url)) return;
        // Drops the forward entries, as a browser does. With history A, B, C and position 0,
        // loading D leaves A, D and position 1. Before the first load the position is -1, so the
        // size becomes 0.
        history_.resize(position_ + 1);
        history_.push_back(url);
        ++position_;
        Show(url);
    }
    void Back() override { Move(-1); }
    void Forward() override { Move(1); }
    void Reload() override {
        if (position_ >= 0) Show(history_[position_]);
    }
    void Stop() override {}
    void RunScript(const std::string& script, std::function<void(const std::string&)> done) override {
        // The result is worked out now, from the last delivered page; only its delivery waits. A
        // script run right after Load therefore still reads the previous document.
        const std::string result = script == kDocumentHtmlScript ? html_
                                   : web_.scriptAnswer_          ? web_.scriptAnswer_(url_, script)
                                                                 : std::string();
        web_.Queue(this, [done = std::move(done), result] { done(result); });
    }

    void Move(int step) {
        const int target = position_ + step;
        if (target < 0 || target >= static_cast<int>(history_.size())) return;
        if (!events_.beforeNavigate(history_[target])) return;
        position_ = target;
        Show(history_[target]);
    }

    void Show(const std::string& url) {
        // Recorded only after beforeNavigate agreed, except for a reload, which does not ask.
        web_.loads_.push_back(url);
        const std::string html = web_.PageFor(url);
        web_.Queue(this, [this, url, html] {
            url_ = url;
            html_ = html;
            events_.documentComplete(url, html);
        });
    }

    EngineEvents& Events() { return events_; }

private:
    ScriptedWeb& web_;
    EngineEvents& events_;
    std::vector<std::string> history_;
    int position_ = -1;
    std::string url_, html_;
};

ScriptedWeb::ScriptedWeb() : alive_(std::make_shared<bool>(true)) {
    SetEngineFactory([this](EngineEvents& events) {
        auto engine = std::make_unique<ScriptedEngine>(*this, events);
        engines_.push_back(engine.get());
        return engine;
    });
}

ScriptedWeb::~ScriptedWeb() {
    *alive_ = false;
    SetEngineFactory({});
}

ScriptedWeb& ScriptedWeb::Serve(const std::string& url, const std::string& html) {
    pages_[url] = html;
    return *this;
}

ScriptedWeb& ScriptedWeb::ServePrefix(const std::string& prefix, PageSource page) {
    prefixes_[prefix] = std::move(page);
    return *this;
}

ScriptedWeb& ScriptedWeb::AnswerScripts(std::function<std::string(const std::string&, const std::string&)> answer) {
    scriptAnswer_ = std::move(answer);
    return *this;
}

std::string ScriptedWeb::PageFor(const std::string& url) {
    if (url == "about:blank") return "<html><head></head><body></body></html>";
    if (auto it = pages_.find(url); it != pages_.end()) return it->second;
    const PageSource* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [prefix, source] : prefixes_)
        if (url.rfind(prefix, 0) == 0 && prefix.size() >= bestLength) {
            best = &source;
            bestLength = prefix.size();
        }
    if (best) return (*best)(url);
    const QUrl address(QString::fromStdString(url));
    const std::filesystem::path helpFile = HelpFileFor(url);
    if (address.isLocalFile() || !helpFile.empty()) {
        std::ifstream file(helpFile.empty() ? address.toLocalFile().toStdString() : helpFile.string(),
                           std::ios::binary);
        if (file) {
            std::ostringstream text;
            text << file.rdbuf();
            return text.str();
        }
    }
    missing_.push_back(url);
    return kNotFound;
}

void ScriptedWeb::Queue(ScriptedEngine* engine, std::function<void()> step) {
    pending_.emplace_back(engine, std::move(step));
    // The timer may fire after this object is gone; the weak pointer then no longer locks and the
    // step is skipped.
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, [this, alive] {
        if (alive.lock() && *alive.lock()) Settle(1);
    });
}

void ScriptedWeb::Forget(ScriptedEngine* engine) {
    engines_.erase(std::remove(engines_.begin(), engines_.end(), engine), engines_.end());
    pending_.erase(
        std::remove_if(pending_.begin(), pending_.end(), [engine](const auto& p) { return p.first == engine; }),
        pending_.end());
}

bool ScriptedWeb::Settle(int limit) {
    for (int round = 0; round < limit && !pending_.empty(); ++round) {
        auto step = std::move(pending_.front().second);
        // Removed before it runs, because a step may queue more steps or destroy an engine, and
        // both change pending_.
        pending_.erase(pending_.begin());
        step();
    }
    return pending_.empty();
}

void ScriptedWeb::RequestNewWindow(TCppWebBrowser& browser, const std::string& url) {
    // A browser with another kind of engine is ignored. Asking for the engine creates it if the
    // browser has none yet.
    if (auto* engine = dynamic_cast<ScriptedEngine*>(&browser.PageEngine())) engine->Events().newWindow(url);
}

}  // namespace qlk::web
