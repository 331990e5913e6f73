/*
 * Builds and posts the requests to the waybill services and hands back their replies as trimmed
 * text. The posts run through PostWhilePainting, which uses a client of its own with the caller's
 * settings. Exchange sits on top of it and turns an exception into a log entry and an empty
 * result, leaving the message to its caller; the maker server and Pdd calls let the exception
 * through instead.
 */
#include "waybill/Transports.h"

#include <exception>
#include <functional>

#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "platform/net/Base64.h"
#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/text/Gbk.h"
#include "platform/text/Md5.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Responsive.h"

namespace qlk::waybill {

namespace {

const char* const kNetworkError = "网络连接错误！";

std::string ServiceUrl(const char* gateway, const char* path) {
    return "http://" + Deploy().GatewayHost(gateway) + path;
}

// The exchange's reply as program text, or nothing when it failed; the failure goes to the log,
// the user hears of it from the caller.
std::optional<std::string> Exchange(TIdHTTP& client, const std::string& url, const std::string& body) {
    try {
        return Trim(qlk::core::ReplyText(PostWhilePainting(client, url, body)));
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("waybill service " + url, e);
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> PostLinkGateway(TIdHTTP& client, const LinkDigest& digest, const std::string& providerId,
                                           const std::string& content, const std::string& messageType) {
    const std::string body = LinkGatewayBody(digest, providerId, content, messageType);
    // The user has been told by the time an empty result is returned, so callers need no message
    // of their own.
    std::optional<std::string> reply = Exchange(client, LinkGatewayUrl(), body);
    if (!reply) ShowMessage(kNetworkError);
    return reply;
}

std::string ExpressDataBody(const std::string& requestData, const std::string& requestType,
                            const std::string& merchantId, const std::string& apiKey) {
    // Line breaks become ";" before signing, because the signature has to cover the data exactly
    // as sent.
    const std::string data = StringReplace(requestData, "\r\n", ";");
    // The digest is taken over the data followed by the key, then lowered: Base64 below encodes
    // the 32 hex characters as text, giving 44, not the 16 raw bytes.
    const std::string hex = LowerCase(Md5HexUpper(data + apiKey));
    return "RequestData=" + data + "&EBusinessID=" + merchantId + "&RequestType=" + requestType +
           "&DataSign=" + Base64Encode(hex) + "&DataType=2";
}

std::string ExpressDataBody(const std::string& requestData, const std::string& requestType) {
    const std::string apiKey = Deploy().RequiredKey("ExpressDataApiKey");
    return ExpressDataBody(requestData, requestType, Deploy().RequiredKey("ExpressDataMerchantId"), apiKey);
}

std::string PostWhilePainting(TIdHTTP& client, const std::string& url, const std::string& bodyBytes) {
    TIdHTTP own;
    // The exchange runs on a separate client, so its response state is not found on `client`
    // afterwards.
    own.SetSettings(client.Settings());
    std::string reply;
    // The lambda writes to a local by reference, which relies on the call returning after the work
    // is done.
    qlk::vcl::RunWhilePainting([&] { reply = qlk::core::PostAsHttp10(own, url, bodyBytes); });
    return reply;
}

std::string MakerServerPostWhilePainting(qlk::core::Session& session, const std::string& url, const std::string& body) {
    // The body is converted from UTF-8 to GBK before it goes out, so callers pass program text.
    return Trim(qlk::core::ReplyText(PostWhilePainting(session.MakerClient(), url, gbk::FromUtf8(body))));
}

std::string PddCallWhilePainting(qlk::core::Session& session, const std::string& gatewayUrl, const std::string& body) {
    TIdHTTP& router = session.RouterClient();
    const std::string utf8Form = "application/x-www-form-urlencoded;charset=utf-8";
    // Set before the post, since PostWhilePainting copies the router's settings at its start. The
    // change stays on the session's router.
    if (router.Request()->ContentType() != utf8Form) router.Request()->SetContentType(utf8Form);
    // Unlike the other replies, this one is not passed through ReplyText.
    return Trim(PostWhilePainting(router, gatewayUrl, body));
}

std::string LinkGatewayUrl() { return ServiceUrl("cainiaolink", "/gateway/link.do"); }
std::string ExpressDataUrl() { return ServiceUrl("expressdata", "/api/Eorderservice"); }

}  // namespace qlk::waybill

std::string TForm1::waybget(const std::string& providerId, const std::string& content, const std::string& messageType) {
    // A failed exchange comes back as an empty text, with the message already shown.
    return qlk::waybill::PostLinkGateway(*IdHTTP1, std::bind_front(&TForm1::Md5Basegw, this), providerId, content,
                                         messageType)
        .value_or("");
}

std::string TForm1::waybgetk(const std::string& requestData, const std::string& requestType) {
    using namespace qlk::waybill;
    // Built once, so both tries send the same signed body.
    const std::string body = ExpressDataBody(requestData, requestType);
    const std::string url = ExpressDataUrl();
    // The service drops a request now and then: one silent second try.
    std::optional<std::string> reply = Exchange(*IdHTTP1, url, body);
    if (!reply) reply = Exchange(*IdHTTP1, url, body);
    if (reply) return *reply;
    ShowMessage(kNetworkError);
    // Callers tell a double failure by this word, where waybget gives an empty text.
    return "err";
}
