// The platforms' login, grant and e-waybill activation pages, each a stand-in with one button
// that goes on to the named return address with the sandbox tokens; the maker's redirect pages
// that present the code text; the entry pages of the Cainiao rows; and mytoken.jsp, which hands
// out the last Taobao code completed in a browser once.
#include <QByteArray>
#include <QUrl>

#include <memory>
#include <mutex>
#include <utility>

#include "Endpoints.h"
#include "Sandbox.h"

namespace devserver {

namespace {

std::string Decoded(const std::string& text) {
    return QUrl::fromPercentEncoding(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

// Encodes all but letters, digits and "-._~", so the "&", "=" and "?" of a nested address cannot
// split the query that carries it.
std::string Encoded(const std::string& text) {
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

// A page whose one button leads on to `next`.
Reply ButtonPage(const std::string& title, const std::string& text, const std::string& button,
                 const std::string& next) {
    // Only `next` is escaped, as it stands in an attribute. `text` goes in as HTML, which lets the
    // Cainiao login page pass a link in it.
    return HtmlPage(title, "<p>" + text + "</p><p><a id=\"go\" href=\"" + HtmlEscaped(next) +
                               "\" style=\"display:inline-block;padding:8px 28px;background:#ff5000;color:#fff;"
                               "text-decoration:none;border-radius:4px\">" +
                               button + "</a></p>");
}

Reply Redirect(const std::string& to) {
    return Reply{.status = 302, .body = "", .contentType = "text/html; charset=utf-8", .location = to};
}

Reply Refused(const std::string& text) {
    // HtmlPage takes no status, so the 400 is set on the reply it returns.
    Reply reply = HtmlPage("授权失败", "<p>" + text + "</p>");
    reply.status = 400;
    return reply;
}

// The code text of a "?code" redirect page of the maker's server: after "token:", "&" as "&amp;".
Reply CodeTextPage(const std::string& codeText) {
    return HtmlPage("授权成功",
                    "<p>请复制下面的授权码，粘贴到软件的授权码框中：</p><p>token:" + HtmlEscaped(codeText) + "</p>");
}

std::string TaobaoCode() { return std::string(sandbox::kTaobaoSession) + "&" + sandbox::kTaobaoRefresh; }
// Three parts where the Taobao code has two: token, refresh token and owner. pddcode.jsp passes an
// empty suffix and code.jsp passes "_1", so the two texts differ only at the end of the owner.
std::string PddCode(const std::string& ownerSuffix) {
    return std::string(sandbox::kPddToken) + "&" + sandbox::kPddRefresh + "&" + sandbox::kPddOwner + ownerSuffix;
}

// The Taobao code a browser completed last, until mytoken.jsp hands it out.
class CompletedTaobaoCode {
public:
    // Replaces a code that was not fetched yet; codes do not queue up.
    void Set(const std::string& code) {
        std::lock_guard lock(mutex_);
        code_ = code;
    }
    // Reads and clears under one lock, so of two requests arriving together one gets the code and
    // the other an empty string.
    std::string Take() {
        std::lock_guard lock(mutex_);
        return std::exchange(code_, std::string());
    }

private:
    std::mutex mutex_;
    std::string code_;
};

// Taobao's implicit grant hands the tokens to the static page code.html in the address fragment.
const char* const kTaobaoCodePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>授权成功</title></head>"
    "<body style=\"font-family:sans-serif;margin:40px\"><h2>授权成功</h2>"
    "<p>请复制下面的授权码，粘贴到软件的授权码框中：</p><p id=\"code\"></p><script>"
    "var h=location.hash;function part(k,end){var i=h.indexOf(k+'=');if(i<0)return '';i+=k.length+1;"
    "var j=h.indexOf(end,i);return j<0?h.substring(i):h.substring(i,j);}"
    "document.getElementById('code').textContent='token:'+part('access_token','&token_type')+'&'+"
    "part('refresh_token','&re_expires_in');</script></body></html>";

}  // namespace

void AddGrantEndpoints(EndpointTable& table, const Config& config) {
    // Three handlers copy this pointer and so work on the same object, which lives on in the table
    // after this function returns. It could not be captured by value: a std::function target must
    // be copyable, and a mutex is not.
    auto completed = std::make_shared<CompletedTaobaoCode>();
    // The program's maker host where its deploy.ini names one, else this server itself.
    const std::string makerHost = config.keys.Value("service", "host");
    // Ends in a slash in both cases, since browc.jsp appends a path without a leading one. The
    // configured host is therefore expected without scheme or slash.
    const std::string makerRoot = makerHost.empty() ? config.origin + "/" : "http://" + makerHost + "/";
    const std::string origin = config.origin;

    // With no code waiting, the reply is an empty body with status 200.
    table.Add("POST", "/qlkdesk/mytoken.jsp", [completed](const Request&) { return Reply{.body = completed->Take()}; });

    // Taobao: the login page of the entry address and of the activation page.
    table.Add("GET", "/taobao/login/member/login.jhtml", [](const Request& request) {
        const bool grant = request.Field("f") == "top";
        // The query is passed on whole, so the next step sees the same `f` and a redirectURL that
        // is still encoded.
        return ButtonPage("淘宝登录",
                          grant ? "登录淘宝卖家账号，并授权 Quillark 使用您的店铺数据。" : "登录淘宝卖家账号。",
                          grant ? "授权" : "登录", "/taobao/login/continue?" + request.query);
    });
    table.Add("GET", "/taobao/login/continue", [completed](const Request& request) {
        const std::string next = Decoded(request.Field("redirectURL"));
        if (next.empty()) return Refused("缺少返回地址。");
        // A plain login goes back without a code and leaves the stored one alone; only f=top
        // completes a grant.
        if (request.Field("f") != "top") return Redirect(next);
        // Stored before the redirect is sent, so a mytoken.jsp request made once the browser has
        // moved on finds it.
        completed->Set(TaobaoCode());
        return Redirect(next + "?code=sandbox-grant-code");
    });
    table.Add("GET", "/qlkdesk/tbcode.jsp", [](const Request&) { return CodeTextPage(TaobaoCode()); });
    table.Add("GET", "/taobao/oauth/authorize", [config](const Request& request) {
        if (request.Field("client_id") != config.Key("TaobaoAppKey")) return Refused("应用不存在（client_id 无效）。");
        // Encoded once here and decoded once by the grant handler: "a/b" travels as "a%2Fb".
        return ButtonPage("淘宝授权", "授权 Quillark 访问您的店铺数据。", "授权",
                          "/taobao/oauth/grant?redirect_uri=" + Encoded(request.Field("redirect_uri")));
    });
    table.Add("GET", "/taobao/oauth/grant", [completed](const Request& request) {
        completed->Set(TaobaoCode());
        // The tokens go after "#", which a browser keeps to itself, so only the script in
        // code.html can read them. The order matters to that script: it cuts access_token at
        // "&token_type" and refresh_token at "&re_expires_in", so each pair must stay adjacent.
        return Redirect(Decoded(request.Field("redirect_uri")) + "#access_token=" + sandbox::kTaobaoSession +
                        "&token_type=Bearer&expires_in=86400&refresh_token=" + sandbox::kTaobaoRefresh +
                        "&re_expires_in=2592000&taobao_user_nick=sandbox");
    });
    table.Add("GET", "/qlkdesk/code.html",
              [](const Request&) { return Reply{.body = kTaobaoCodePage, .contentType = "text/html; charset=utf-8"}; });
    table.Add("GET", "/taobao/waybill/activateServiceProviders.htm", [](const Request&) {
        return HtmlPage("开通电子面单服务", "<p>选择快递公司和网点，提交电子面单开通申请。</p>");
    });

    // Cainiao: the maker's entry pages lead to the registration or the grant page.
    table.Add("GET", "/qlkdata/browc.jsp", [config, origin, makerRoot](const Request& request) {
        // Only id 1 leads to registration; another id, or none, goes to the login page and from
        // there to the grant page.
        if (request.Field("id") == "1") return Redirect(origin + "/cainiao/login/register.htm");
        // redirectUrl stands last and empty so that the return address can be appended to it
        // below.
        const std::string grantPage =
            origin + "/cainiao/lcp/permission/isv/grantpage.do?isvAppKey=" + config.Key("CainiaoIsvKey") +
            "&ext=121&redirectUrl=";
        // The grant page's own "&" must be encoded, or the login page's redirect_url would end at
        // the first one. Its single decoding gives
        // "...grantpage.do?isvAppKey=K&ext=121&redirectUrl=" followed by the maker root and
        // "qlkdata/cocode.jsp"; the root passes through as it is.
        return Redirect(origin + "/cainiao/login/login.html?type=WLY&showreg=true&redirect_url=" + Encoded(grantPage) +
                        makerRoot + "qlkdata%2Fcocode.jsp");
    });
    for (const char* login : {"/cainiao/login/login.html", "/cainiao/login/login", "/cainiao/member/login2.htm"})
        table.Add("GET", login, [](const Request& request) {
            std::string next = Decoded(request.Field("redirect_url"));
            // Without a return address the login still leads somewhere, to the subscription page,
            // where the grant page below refuses.
            if (next.empty()) next = "/cainiao/site/miandan/subscribe/subscribe.htm";
            return ButtonPage("菜鸟账号登录",
                              "登录菜鸟电子面单账号。没有账号？<a href=\"/cainiao/login/register.htm\">注册</a>",
                              "登录", next);
        });
    table.Add("GET", "/cainiao/login/register.htm", [](const Request&) {
        return ButtonPage("注册菜鸟账号", "填写手机号和密码，注册一个菜鸟电子面单账号。", "注册",
                          "/cainiao/registered/registerSuccess.htm");
    });
    table.Add("GET", "/cainiao/registered/registerSuccess.htm", [](const Request&) {
        return HtmlPage("注册成功", "<p>请关闭浏览器，回到软件中重新点获取授权按钮。</p>");
    });
    table.Add("GET", "/cainiao/lcp/permission/isv/grantpage.do", [config](const Request& request) {
        if (request.Field("isvAppKey") != config.Key("CainiaoIsvKey")) return Refused("ISV 应用不存在。");
        const std::string back = Decoded(request.Field("redirectUrl"));
        if (back.empty()) return Refused("缺少返回地址。");
        // `ext` goes back as it came, so a visit begun at browc.jsp returns with
        // "?ext=121&accessCode=" and the sandbox code.
        return ButtonPage("菜鸟电子面单授权", "授权 Quillark 使用您的菜鸟电子面单账号。", "授权",
                          back + "?ext=" + request.Field("ext") + "&accessCode=" + sandbox::kCainiaoAccessCode);
    });
    table.Add("GET", "/qlkdata/cocode.jsp", [](const Request& request) {
        const std::string code = HtmlEscaped(request.Field("accessCode"));
        return HtmlPage("授权成功",
                        "<p>请复制下面的授权码，粘贴到软件的授权码框中：</p><p id=\"fe_text\"></p>"
                        "<script>document.getElementById('fe_text').innerHTML='" +
                            code + "';</script>");
    });
    table.Add("GET", "/cainiao/site/miandan/subscribe/subscribe.htm",
              [](const Request&) { return HtmlPage("申请电子面单", "<p>选择快递公司和网点，提交电子面单申请。</p>"); });

    // Pinduoduo: the shop grant and the e-waybill grant return to the maker's code pages.
    struct PddGrant {
        const char* path;
        const char* clientKey;
    };
    // Each page checks its own client key. The handler copies `grant`, because the list looped
    // over is gone once the loop ends, long before a request arrives.
    for (const PddGrant& grant :
         {PddGrant{"/pdd/mms/open.html", "PddClientIdA"}, PddGrant{"/pdd/waybill/logistics/auth", "PddClientIdB"}})
        table.Add("GET", grant.path, [config, grant](const Request& request) {
            if (request.Field("client_id") != config.Key(grant.clientKey))
                return Refused("应用不存在（client_id 无效）。");
            const std::string back = request.Field("redirect_uri");
            if (back.empty()) return Refused("缺少返回地址。");
            // `state` is returned unchanged. The code here is only a marker: the two code pages
            // below ignore their query and show the fixed sandbox tokens.
            return ButtonPage("拼多多授权", "授权 Quillark 访问您的拼多多数据。", "授权",
                              back + "?code=sandbox-grant-code&state=" + request.Field("state"));
        });
    table.Add("GET", "/pdd/pddcode.jsp", [](const Request&) { return CodeTextPage(PddCode("")); });
    table.Add("GET", "/pdd/code.jsp", [](const Request&) { return CodeTextPage(PddCode("_1")); });
    table.Add("GET", "/pdd/mms/logistics/open", [](const Request&) {
        return HtmlPage("开通电子面单", "<p>选择快递公司和网点，开通拼多多电子面单。</p>");
    });
}

}  // namespace devserver
