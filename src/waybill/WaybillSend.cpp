#include "waybill/WaybillSend.h"

#include <exception>

#include "core/MakerServer.h"
#include "core/PddRouter.h"
#include "core/Unit1.h"
#include "gateways/Transports.h"
#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "waybill/WaybillSteps.h"

namespace qlk::waybill {

namespace {

template <typename Exchange>
std::optional<std::string> Attempt(const char* what, int attempts, Exchange exchange) {
    for (int i = 0; i < attempts; ++i) {
        try {
            return exchange();
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed(what, e);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> SendToProxy(TForm1& main, const std::string& endpoint, const std::string& request,
                                       int attempts) {
    return Attempt("waybill number request to the maker's proxy", attempts,
                   [&] { return TrimLeft(main.TaobaoProxyRequest(endpoint, request)); });
}

std::optional<std::string> SendToLinkGateway(TForm1& main, const std::string& request, int attempts) {
    const std::string provider = main.ADOTable1->FieldByName("sesst")->AsString();
    const std::string url = "http://" + Deploy().GatewayHost("cainiaolink") + "/gateway/link.do";
    return Attempt("waybill number request to the link gateway", attempts, [&] {
        // Signed afresh for each attempt, as the gateway checks each body on its own.
        const std::string body = qlk::gateways::LinkGatewayBody(main, provider, request, "TMS_WAYBILL_GET");
        return qlk::core::ReplyText(qlk::core::PostAsHttp10(*main.IdHTTP1, url, body));
    });
}

std::optional<std::string> SendToPdd(TForm1& main, const std::string& request) {
    const qlk::core::PddApplication app{main.PddGatewayUrl, main.PddClientId, main.PddClientSecret,
                                        main.ADOTable1->FieldByName("sess")->AsString()};
    return Attempt("waybill number request to the Pinduoduo router", 1, [&] {
        const qlk::core::PddRouterCall call = qlk::core::BuildPddRouterCall(
            app, "pdd.waybill.get", {{"param_waybill_cloud_print_apply_new_request", request, true}},
            main.ServerSeconds() - 28800);
        return qlk::core::SendPddRouterCall(*main.IdHTTP2, app.gatewayUrl, call);
    });
}

std::optional<std::string> SendNumberRequest(TForm1& main, const std::string& request, const std::string& proxyPage,
                                             int attempts) {
    std::optional<std::string> reply;
    switch (main.ProviderMode) {
    case 1:
        reply = SendToProxy(main, proxyPage, request, attempts);
        if (!reply) Application->MessageBox(kProxyNetworkFailed, "提示信息", MB_OK);
        return reply;
    case 2:
        reply = SendToLinkGateway(main, request, attempts);
        if (!reply) ShowMessage(kNetworkFailed);
        return reply;
    case 3: {
        const std::string answer = main.waybgetk(request, "1007");
        // The transport has told the user.
        if (answer == "err") return std::nullopt;
        return answer;
    }
    case 4:
        main.Memo1->SetText(request);
        reply = SendToPdd(main, request);
        if (!reply) Application->MessageBox(kNumberNetworkFailed, "提示信息", MB_OK);
        return reply;
    default: qlk::os::Log("waybill request: no provider for mode " + std::to_string(main.ProviderMode)); return reply;
    }
}

}  // namespace qlk::waybill
