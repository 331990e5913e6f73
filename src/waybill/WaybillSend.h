#pragma once
// Sending a waybill-number request to its provider. Each gives the provider's reply as program
// text, or nothing after a failed exchange, which goes to the log; the caller tells the user.
#include <optional>
#include <string>

class TForm1;

namespace qlk::waybill {

// The maker's proxy: "sess=" + the account's token + "&argu=" + the request below Label61;
// `attempts` exchanges at most. The reply without leading blanks.
std::optional<std::string> SendToProxy(TForm1& main, const std::string& endpoint, const std::string& request,
                                       int attempts);
// The Cainiao link gateway's TMS_WAYBILL_GET, signed for the account's provider id; the reply as
// received, untrimmed.
std::optional<std::string> SendToLinkGateway(TForm1& main, const std::string& request, int attempts);
// pdd.waybill.get through the router with the active application pair: signed over the request
// as built, sent with "+" as "%2B".
std::optional<std::string> SendToPdd(TForm1& main, const std::string& request);

// What the user reads when a provider gave no answer: the maker's proxy, any other peer.
inline constexpr const char* kProxyNetworkFailed = "数据获取失败！请检查网络是否已连接？";
inline constexpr const char* kNetworkFailed = "请检查网络是否已连接？";

// Sends a number request to the current provider (ProviderMode 1 to 4) and tells the user of a
// failed exchange (the express-data transport tells the user itself); the reply, or nothing.
// `proxyPage` and `attempts` serve the maker's proxy and the link gateway. The Pinduoduo request
// is kept in the main window's memo as built.
std::optional<std::string> SendNumberRequest(TForm1& main, const std::string& request, const std::string& proxyPage,
                                             int attempts);

}  // namespace qlk::waybill
