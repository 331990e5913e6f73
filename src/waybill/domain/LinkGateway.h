#pragma once
// Messages to the Cainiao link gateway: the content travels as GBK and is signed over those bytes.
#include <functional>
#include <string>

namespace qlk::waybill {

// data_digest of (provider id, content, message type), each given as the GBK bytes sent.
using LinkDigest = std::function<std::string(const std::string&, const std::string&, const std::string&)>;

// The body of a link gateway message, as GBK bytes; `providerId` and `content` are program text.
std::string LinkGatewayBody(const LinkDigest& digest, const std::string& providerId, const std::string& content,
                            const std::string& messageType);

}  // namespace qlk::waybill
