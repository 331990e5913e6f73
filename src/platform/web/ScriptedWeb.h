#pragma once
// A scripted page engine for tests: browsers created while a ScriptedWeb lives serve fixture
// pages instead of loading them, and record where they went. Loads complete asynchronously, as
// real ones do: through the event loop, or at once with Settle(). The browsers made while it
// lives must be destroyed before it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/WebBrowser.h"

namespace qlk::web {

class ScriptedEngine;

class ScriptedWeb {
public:
    ScriptedWeb();
    ~ScriptedWeb();
    ScriptedWeb(const ScriptedWeb&) = delete;
    ScriptedWeb& operator=(const ScriptedWeb&) = delete;

    using PageSource = std::function<std::string(const std::string& url)>;
    // Serves `html` for exactly this address.
    ScriptedWeb& Serve(const std::string& url, const std::string& html);
    // Serves every address that begins with `prefix` (the longest matching prefix wins).
    ScriptedWeb& ServePrefix(const std::string& prefix, PageSource page);
    // Results of scripts run in pages (other than the read of the document's HTML).
    ScriptedWeb& AnswerScripts(std::function<std::string(const std::string& url, const std::string& script)> answer);

    // Addresses whose loads went ahead, in order, over all browsers.
    const std::vector<std::string>& Loads() const { return loads_; }
    // Addresses that had no page: they showed the not-found page.
    const std::vector<std::string>& Missing() const { return missing_; }
    // Delivers pending completions and script results until none is left; false if `limit`
    // rounds did not settle (a page that keeps navigating).
    bool Settle(int limit = 100);
    // The page shown in `browser` asks for a new window showing `url`.
    void RequestNewWindow(TCppWebBrowser& browser, const std::string& url);

    static constexpr const char* kNotFound = "<html><head></head><body>无法显示此页</body></html>";

private:
    friend class ScriptedEngine;
    std::string PageFor(const std::string& url);
    void Queue(ScriptedEngine* engine, std::function<void()> step);
    void Forget(ScriptedEngine* engine);

    std::map<std::string, std::string> pages_;
    std::map<std::string, PageSource> prefixes_;
    std::function<std::string(const std::string&, const std::string&)> scriptAnswer_;
    std::vector<std::string> loads_;
    std::vector<std::string> missing_;
    std::vector<std::pair<ScriptedEngine*, std::function<void()>>> pending_;
    std::vector<ScriptedEngine*> engines_;
    std::shared_ptr<bool> alive_;
};

}  // namespace qlk::web
