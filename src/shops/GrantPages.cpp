#include "shops/GrantPages.h"

#include <QUrl>

#include "platform/net/Deploy.h"

namespace qlk::shops {

namespace {

std::string Base(const char* key) { return Deploy().Address("grant", key); }

// An application key the deployment registered none of is never sent empty.
const std::string& Registered(const std::string& key, const char* name) {
    if (key.empty()) throw EDeployKeyMissing(name);
    return key;
}

const char* const kCocodeEncoded = "qlkdata%2Fcocode.jsp";

// The grant page's own address up to its return address, whose maker part follows unencoded.
std::string GrantPageUpToReturn(const std::string& base, const GrantHosts& hosts) {
    return base + "permission/isv/grantpage.do?isvAppKey=" + Registered(hosts.cainiaoIsvKey, "CainiaoIsvKey") +
           "&ext=121&redirectUrl=";
}

std::string CainiaoLogin(const GrantHosts& hosts, const std::string& page, const std::string& makerRoot) {
    return hosts.cainiaoLogin + page +
           "?type=WLY&showreg=true&redirect_url=" + PercentEncode(GrantPageUpToReturn(hosts.cainiaoGrantPage, hosts)) +
           makerRoot + kCocodeEncoded;
}

std::string CainiaoSubscribePage(const GrantHosts& hosts) {
    return hosts.cainiaoSite + "miandan/subscribe/subscribe.htm";
}

}  // namespace

GrantHosts GrantHosts::FromDeploy() {
    const std::string taobaoLogin = Base("taobao_login");
    std::string taobaoEntry = Deploy().Value("grant", "taobao_entry");
    if (taobaoEntry.empty())
        taobaoEntry = taobaoLogin + "member/login.jhtml?f=top&sub=true&redirectURL=" +
                      PercentEncode("http://" + Deploy().ServiceHost() + "/qlkdesk/tbcode.jsp");
    return GrantHosts{
        .taobaoLogin = taobaoLogin,
        .taobaoOAuth = Base("taobao_oauth"),
        .taobaoWaybill = Base("taobao_waybill"),
        .taobaoEntry = taobaoEntry,
        .cainiaoLogin = Base("cainiao_login"),
        .cainiaoGrantPage = Base("cainiao_grantpage"),
        .cainiaoLcp = Base("cainiao_lcp"),
        .cainiaoMember = Base("cainiao_member"),
        .cainiaoSite = Base("cainiao_site"),
        .cainiaoRegistered = Base("cainiao_registered"),
        .pddMerchant = Base("pdd_merchant"),
        .pddWaybill = Base("pdd_waybill"),
        .taobaoAppKey = Deploy().Key("TaobaoAppKey"),
        .cainiaoIsvKey = Deploy().Key("CainiaoIsvKey"),
        .pddClientIdA = Deploy().Key("PddClientIdA"),
        .pddClientIdB = Deploy().Key("PddClientIdB"),
    };
}

std::string PercentEncode(const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string TaobaoGrantAddress(const GrantHosts& hosts, const std::string& makerRoot) {
    return hosts.taobaoOAuth +
           "authorize?response_type=token&client_id=" + Registered(hosts.taobaoAppKey, "TaobaoAppKey") +
           "&redirect_uri=" + makerRoot + "qlkdesk/code.html";
}

std::string CainiaoRegistrationEntry(const std::string& makerRoot, const std::string& deviceCode) {
    return makerRoot + "qlkdata/browc.jsp?id=1&sbm=" + deviceCode;
}

std::string CainiaoGrantEntry(const std::string& makerRoot, const std::string& deviceCode) {
    return makerRoot + "qlkdata/browc.jsp?id=2&sbm=" + deviceCode;
}

std::string CainiaoGrantAddress(const GrantHosts& hosts, const std::string& makerRoot) {
    return CainiaoLogin(hosts, "login.html", makerRoot);
}

std::string CainiaoLoginAfterRegistration(const GrantHosts& hosts, const std::string& makerRoot) {
    return CainiaoLogin(hosts, "login", makerRoot);
}

std::string CainiaoLcpGrantPage(const GrantHosts& hosts, const std::string& makerRoot) {
    return GrantPageUpToReturn(hosts.cainiaoLcp, hosts) + makerRoot + kCocodeEncoded;
}

std::string PddShopGrantAddress(const GrantHosts& hosts, const std::string& makerRoot) {
    return hosts.pddMerchant +
           "open.html?response_type=code&client_id=" + Registered(hosts.pddClientIdA, "PddClientIdA") +
           "&redirect_uri=" + makerRoot + "pdd/pddcode.jsp&state=1212";
}

std::string PddWaybillGrantAddress(const GrantHosts& hosts, const std::string& makerRoot) {
    return hosts.pddWaybill + "logistics/auth?client_id=" + Registered(hosts.pddClientIdB, "PddClientIdB") +
           "&redirect_uri=" + makerRoot + "pdd/code.jsp&state=1212";
}

std::string TaobaoActivationPage(const GrantHosts& hosts) {
    return hosts.taobaoWaybill + "activateServiceProviders.htm";
}

std::string TaobaoActivationOpened(const GrantHosts& hosts) {
    return hosts.taobaoLogin + "member/login.jhtml?redirectURL=" + PercentEncode(TaobaoActivationPage(hosts));
}

std::string CainiaoActivationOpened(const GrantHosts& hosts) {
    return hosts.cainiaoLogin + "login?showreg=true&redirect_url=" + CainiaoSubscribePage(hosts);
}

std::string CainiaoActivationCopied(const GrantHosts& hosts) {
    return hosts.cainiaoMember + "login2.htm?showreg=true&redirect_url=" + CainiaoSubscribePage(hosts) + "#cainiao";
}

std::string PddActivationAddress(const GrantHosts& hosts) { return hosts.pddMerchant + "logistics/open"; }

std::string CodeTextOfRedirectPage(const std::string& source) {
    std::string text = source;
    if (size_t token = text.find("token:"); token != std::string::npos) text = text.substr(token + 6);
    size_t end = text.find("</p>");
    if (end == std::string::npos) end = text.find("</P>");
    text = end == std::string::npos ? std::string() : text.substr(0, end);
    if (size_t amp = text.find("&amp;"); amp != std::string::npos) text.replace(amp, 5, "&");
    return text;
}

std::string AccessCodeOfCocodePage(const std::string& source) {
    static const std::string script = "fe_text').innerHTML='";
    if (size_t marker = source.find(script); marker != std::string::npos) {
        const std::string rest = source.substr(marker + script.size());
        const size_t end = rest.find("';");
        return end == std::string::npos ? std::string() : rest.substr(0, end);
    }
    const size_t key = source.find("accessCode=");
    if (key == std::string::npos) return {};
    const size_t start = key + 11;
    const size_t amp = source.find('&');
    return amp != std::string::npos && amp > start ? source.substr(start, amp - start) : std::string();
}

std::string OriginOf(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return {};
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == "https" ? 443 : scheme == "http" ? 80 : -1);
    return (scheme + "://" + url.host().toLower() + ":" + QString::number(port)).toStdString();
}

bool LiesBelow(const std::string& address, const std::string& base) {
    const std::string origin = OriginOf(address);
    if (origin.empty() || origin != OriginOf(base)) return false;
    const QString folder = QUrl(QString::fromStdString(base)).path();
    return QUrl(QString::fromStdString(address)).path().startsWith(folder.isEmpty() ? "/" : folder);
}

}  // namespace qlk::shops
