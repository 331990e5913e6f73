#pragma once
// Sending waybill-number requests to the provider of the current template and shop. What a
// request needs of the main window is taken on the UI thread first, so the exchange itself may
// run on a thread of its own while the windows keep painting.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/PddRouter.h"
#include "platform/net/IdHTTP.h"
#include "waybill/domain/LinkGateway.h"
#include "waybill/domain/NumberRequest.h"

class TControl;
namespace qlk::core {
class Session;
struct ServerLink;
}  // namespace qlk::core

namespace qlk::waybill {

// The addresses, tokens and keys of the current provider, as plain values.
struct ProviderLink {
    int providerMode = 0;
    std::string proxyUrl;  // the maker's number page below Label61
    std::string sess, sesst;
    std::string linkUrl;
    // The link gateway's digest, taken from any thread.
    LinkDigest linkDigest;
    qlk::core::PddApplication pdd;
    std::function<std::int64_t()> pddSeconds;  // the router's clock
    std::string expressUrl, expressMerchant, expressKey;
    TIdHTTPSettings makerClient, routerClient;
};
// The current provider's link; `proxyUrl` is the maker's number page ("waybgeta1.jsp" for one
// order, "waybgeta.jsp" for a batch or a parcel) and `uiDigest` the link gateway's digest, which
// works on the UI thread only.
ProviderLink TakeProviderLink(qlk::core::Session& session, const std::string& proxyUrl, LinkDigest uiDigest);

// Loads the deployment's Pinduoduo application pair that an account of `accountType` calls the
// router with into `link`.
void LoadAccountPddPair(qlk::core::ServerLink& link, const std::string& accountType);

// Runs an exchange: at once on the calling thread unless a runner says otherwise.
using ExchangeRunner = std::function<void(const std::function<void()>& exchange)>;
// The forms' runner: the exchange on a thread of its own while the windows keep painting and take
// input only at `allowed`; `waiting` hears each second how long the provider has taken.
ExchangeRunner PaintingRunner(std::vector<TControl*> allowed = {}, std::function<void(int seconds)> waiting = {});

class ProviderSender : public NumberSender {
public:
    explicit ProviderSender(ProviderLink link, ExchangeRunner runner = {});
    Exchanged Send(const std::string& request) override;

private:
    ProviderLink link_;
    ExchangeRunner runner_;
    TIdHTTP client_;
};

// What the user reads when a provider gave no answer: the maker's proxy, any other peer.
inline constexpr const char* kProxyNetworkFailed = "数据获取失败！请检查网络是否已连接？";
inline constexpr const char* kNetworkFailed = "请检查网络是否已连接？";

// Tells the user of a number request that got no answer, as each provider's path does (the
// express-data transport's own words); an HTTP refusal names its status.
void TellExchangeFailure(int providerMode, const Exchanged& exchanged);

}  // namespace qlk::waybill
