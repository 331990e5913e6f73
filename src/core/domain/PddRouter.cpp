#include "core/domain/PddRouter.h"

#include <algorithm>

#include "core/domain/MakerServer.h"
#include "platform/net/Deploy.h"
#include "platform/text/Md5.h"

namespace qlk::core {

namespace {

const char* const kPddApplicationKeys = "PddClientIdA、PddClientSecretA或PddClientIdB、PddClientSecretB";

}  // namespace

std::string PddRouterUrl() {
    try {
        return "http://" + Deploy().GatewayHost("pdd") + "/api/router";
    } catch (const EDeployKeyMissing&) {
        // Unset, or refused and logged: a call names the key then.
        return {};
    }
}

std::string PddSignString(const std::string& secret, std::vector<std::pair<std::string, std::string>> pairs) {
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text = secret;
    for (const auto& [key, value] : pairs) text += key + value;
    return text + secret;
}

PddRouterCall BuildPddRouterCall(const PddApplication& app, const std::string& method,
                                 const std::vector<PddParam>& parameters, std::int64_t unixSeconds) {
    // An application pair the deployment left out is never sent empty.
    if (app.clientId.empty() || app.clientSecret.empty()) throw EDeployKeyMissing(kPddApplicationKeys);
    if (app.gatewayUrl.empty()) {
        // A value that is no host is named as such.
        Deploy().GatewayHost("pdd");
        throw EDeployKeyMissing("[gateways] pdd");
    }
    PddRouterCall call;
    call.type = method;
    call.timestamp = std::to_string(unixSeconds);
    std::vector<std::pair<std::string, std::string>> signed_ = {
        {"access_token", app.accessToken},
        {"client_id", app.clientId},
        {"timestamp", call.timestamp},
        {"type", call.type},
    };
    for (const PddParam& p : parameters) signed_.emplace_back(p.key, p.value);
    call.sign = Md5HexUpper(PddSignString(app.clientSecret, std::move(signed_)));

    call.body = "type=" + call.type + "&timestamp=" + call.timestamp + "&client_id=" + app.clientId +
                "&access_token=" + app.accessToken;
    for (const PddParam& p : parameters)
        call.body += "&" + p.key + "=" + (p.escapePlus ? CipherValue(p.value) : p.value);
    call.body += "&sign=" + call.sign;
    return call;
}

std::string SendPddRouterCall(TIdHTTP& client, const std::string& gatewayUrl, const PddRouterCall& call) {
    // Written only when it differs, so a worker copying the window's client reads a settled value.
    const std::string utf8Form = "application/x-www-form-urlencoded;charset=utf-8";
    if (client.Request()->ContentType() != utf8Form) client.Request()->SetContentType(utf8Form);
    return Trim(PostAsHttp10(client, gatewayUrl, call.body));
}

}  // namespace qlk::core
