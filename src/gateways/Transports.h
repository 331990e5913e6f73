#pragma once
// The two waybill-service transports behind TForm1::waybget and TForm1::waybgetk.
#include <optional>
#include <string>

class TForm1;

namespace qlk::gateways {

// One signed message to the Cainiao link gateway. The content travels as GBK and is signed over
// those bytes. A failed exchange is reported to the user once and gives nothing.
std::optional<std::string> PostLinkGateway(TForm1& main, const std::string& providerId, const std::string& content,
                                           const std::string& messageType);

// The body of a link gateway message, as GBK bytes.
std::string LinkGatewayBody(TForm1& main, const std::string& providerId, const std::string& content,
                            const std::string& messageType);

// The body of an express-data request: the request text (CR LF written as ";") as UTF-8, signed
// with the deployment's API key, which is never sent.
std::string ExpressDataBody(const std::string& requestData, const std::string& requestType);
// The same with the merchant id and the API key given.
std::string ExpressDataBody(const std::string& requestData, const std::string& requestType,
                            const std::string& merchantId, const std::string& apiKey);
// Where the link gateway and the express-data service are reached.
std::string LinkGatewayUrl();
std::string ExpressDataUrl();

}  // namespace qlk::gateways
