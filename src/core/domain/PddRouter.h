#pragma once
// The signed request form of the Pinduoduo open-platform router.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/IdHTTP.h"

namespace qlk::core {

// One method parameter of a router request, in the order the method sends it.
struct PddParam {
    std::string key;
    std::string value;
    // Ciphertexts and JSON texts that may hold "+": sent with "%2B", signed unchanged.
    bool escapePlus = false;
};

// Where a router request goes and whose it is. A worker copies it on the UI thread and sends
// with its own client.
struct PddApplication {
    std::string gatewayUrl;
    std::string clientId;
    std::string clientSecret;
    std::string accessToken;
};

// One request, built whole before it is sent, so requests never share scratch state.
struct PddRouterCall {
    std::string type;
    std::string timestamp;
    std::string sign;  // Md5HexUpper of the sign string
    std::string body;
};

// The router's address in this deployment (plain HTTP, path "/api/router"); empty when the
// deployment names no [gateways] pdd, and then BuildPddRouterCall refuses the call.
std::string PddRouterUrl();

// The secret, then every key directly followed by its value in byte order of the keys, then
// the secret again.
std::string PddSignString(const std::string& secret, std::vector<std::pair<std::string, std::string>> pairs);

// `unixSeconds` is the server time in Unix seconds. Raises EDeployKeyMissing when the
// application pair is missing.
PddRouterCall BuildPddRouterCall(const PddApplication& app, const std::string& method,
                                 const std::vector<PddParam>& parameters, std::int64_t unixSeconds);

// Posts the call on `client` (which gets the UTF-8 content type); the reply trimmed.
std::string SendPddRouterCall(TIdHTTP& client, const std::string& gatewayUrl, const PddRouterCall& call);

}  // namespace qlk::core
