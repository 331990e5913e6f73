/*
 * Joins the message's fields into one body, with a signature from the digest function the caller
 * supplies.
 */
#include "waybill/domain/LinkGateway.h"

#include "platform/text/Gbk.h"

namespace qlk::waybill {

std::string LinkGatewayBody(const LinkDigest& digest, const std::string& providerId, const std::string& content,
                            const std::string& messageType) {
    // Converted once for both uses, since a digest over the UTF-8 text would not match GBK bytes.
    const std::string provider = gbk::FromUtf8(providerId);
    const std::string contentBytes = gbk::FromUtf8(content);
    return "logistic_provider_id=" + provider + "&msg_type=" + messageType + "&logistics_interface=" + contentBytes +
           "&data_digest=" + digest(provider, contentBytes, messageType);
}

}  // namespace qlk::waybill
