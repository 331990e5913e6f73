#pragma once
// The two waybill-service transports behind TForm1::waybget and TForm1::waybgetk.
#include <optional>
#include <string>

#include "waybill/domain/LinkGateway.h"

class TIdHTTP;

namespace qlk::core {
class Session;
}

namespace qlk::waybill {

// One signed message to the Cainiao link gateway, from a client with `client`'s settings. A failed
// exchange is reported to the user once and gives nothing.
std::optional<std::string> PostLinkGateway(TIdHTTP& client, const LinkDigest& digest, const std::string& providerId,
                                           const std::string& content, const std::string& messageType);

// The body of an express-data request: the request text (CR LF written as ";") as UTF-8, signed
// with the deployment's API key, which is never sent.
std::string ExpressDataBody(const std::string& requestData, const std::string& requestType);
// The same with the merchant id and the API key given.
std::string ExpressDataBody(const std::string& requestData, const std::string& requestType,
                            const std::string& merchantId, const std::string& apiKey);
// Posts the bytes as HTTP/1.0 from a client of its own with `client`'s settings, on a thread of
// its own while the windows keep painting; the reply's bytes. Raises as PostAsHttp10 does.
std::string PostWhilePainting(TIdHTTP& client, const std::string& url, const std::string& bodyBytes);
// A maker-server request made that way: `body` is program text, the reply program text, trimmed.
std::string MakerServerPostWhilePainting(qlk::core::Session& session, const std::string& url, const std::string& body);
// A Pinduoduo router call made that way through the router's client; the reply trimmed.
std::string PddCallWhilePainting(qlk::core::Session& session, const std::string& gatewayUrl, const std::string& body);

// Where the link gateway and the express-data service are reached.
std::string LinkGatewayUrl();
std::string ExpressDataUrl();

}  // namespace qlk::waybill
