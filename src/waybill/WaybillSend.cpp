#include "waybill/WaybillSend.h"

#include <exception>

#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "waybill/Transports.h"
#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/os/Threads.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Responsive.h"

namespace qlk::waybill {

ProviderLink TakeProviderLink(TForm1& main, const std::string& proxyPage) {
    ProviderLink link;
    link.providerMode = main.ProviderMode;
    TDataSet& shop = *main.ADOTable1;
    const bool hasShop = shop.Active() && !shop.IsEmpty();
    link.sess = hasShop ? shop.FieldByName("sess")->AsString() : std::string();
    link.sesst = hasShop ? shop.FieldByName("sesst")->AsString() : std::string();
    link.proxyUrl = main.Label61->Caption() + proxyPage;
    link.linkUrl = qlk::waybill::LinkGatewayUrl();
    // The digest is the print engine's, which lives on the UI thread.
    link.linkDigest = [&main](const std::string& provider, const std::string& content, const std::string& type) {
        std::string digest;
        TThread::Synchronize(nullptr, [&] { digest = main.Md5Basegw(provider, content, type); });
        return digest;
    };
    link.pdd = main.Link.Pdd(link.sess);
    link.pddSeconds = [clock = main.Link] { return clock.ServerSeconds() - 28800; };
    if (link.providerMode == 3) {
        link.expressUrl = qlk::waybill::ExpressDataUrl();
        link.expressKey = Deploy().RequiredKey("ExpressDataApiKey");
        link.expressMerchant = Deploy().RequiredKey("ExpressDataMerchantId");
    }
    link.makerClient = main.IdHTTP1->Settings();
    link.routerClient = main.IdHTTP2->Settings();
    link.routerClient.request.SetContentType("application/x-www-form-urlencoded;charset=utf-8");
    return link;
}

ExchangeRunner PaintingRunner(std::vector<TControl*> allowed, std::function<void(int seconds)> waiting) {
    return [allowed = std::move(allowed), waiting = std::move(waiting)](const std::function<void()>& exchange) {
        qlk::vcl::RunWhilePainting(exchange, allowed, waiting);
    };
}

ProviderSender::ProviderSender(ProviderLink link, ExchangeRunner runner)
    : link_(std::move(link)), runner_(std::move(runner)) {}

Exchanged ProviderSender::Send(const std::string& request) {
    // The body is made here, on the caller's thread: the digest and the clock belong to it.
    std::string url, body;
    TIdHTTPSettings settings = link_.makerClient;
    switch (link_.providerMode) {
    case 1:
        url = link_.proxyUrl;
        body = gbk::FromUtf8(qlk::core::TaobaoProxyBody(link_.sess, request));
        break;
    case 2: {
        const std::string provider = gbk::FromUtf8(link_.sesst);
        const std::string content = gbk::FromUtf8(request);
        url = link_.linkUrl;
        body = "logistic_provider_id=" + provider + "&msg_type=TMS_WAYBILL_GET&logistics_interface=" + content +
               "&data_digest=" + link_.linkDigest(provider, content, "TMS_WAYBILL_GET");
        break;
    }
    case 3:
        url = link_.expressUrl;
        body = qlk::waybill::ExpressDataBody(request, "1007", link_.expressMerchant, link_.expressKey);
        break;
    case 4: {
        const qlk::core::PddRouterCall call = qlk::core::BuildPddRouterCall(
            link_.pdd, "pdd.waybill.get", {{"param_waybill_cloud_print_apply_new_request", request, true}},
            link_.pddSeconds());
        url = link_.pdd.gatewayUrl;
        body = call.body;
        settings = link_.routerClient;
        break;
    }
    default: return {.kind = Exchanged::Kind::NotReached, .error = "no provider"};
    }
    Exchanged exchanged;
    auto exchange = [&] {
        try {
            client_.SetSettings(settings);
            std::string reply = qlk::core::ReplyText(qlk::core::PostAsHttp10(client_, url, body));
            exchanged = {.kind = Exchanged::Kind::Reply,
                         .reply = link_.providerMode == 2   ? reply
                                  : link_.providerMode == 1 ? TrimLeft(reply)
                                                            : Trim(reply)};
        } catch (const EIdNotSentException& e) {
            exchanged = {.kind = Exchanged::Kind::NotReached, .error = e.what()};
        } catch (const EIdHTTPProtocolException& e) {
            exchanged = {.kind = Exchanged::Kind::Refused,
                         .reply = qlk::core::ReplyText(e.ErrorMessage()),
                         .status = e.ErrorCode(),
                         .error = e.what()};
        } catch (const std::exception& e) {
            exchanged = {.kind = Exchanged::Kind::Failed, .error = e.what()};
        }
    };
    if (runner_)
        runner_(exchange);
    else
        exchange();
    if (exchanged.kind != Exchanged::Kind::Reply)
        qlk::os::Log("waybill number request to " + url + ": " + exchanged.error);
    return exchanged;
}

void TellExchangeFailure(int providerMode, const Exchanged& exchanged) {
    if (exchanged.kind == Exchanged::Kind::Refused) {
        Application->MessageBox(HttpRefusalMessage(exchanged.status), "提示信息", MB_OK);
        return;
    }
    switch (providerMode) {
    case 1: Application->MessageBox(kProxyNetworkFailed, "提示信息", MB_OK); break;
    case 2: ShowMessage(kNetworkFailed); break;
    case 3: ShowMessage("网络连接错误！"); break;
    default: Application->MessageBox("单号获取失败！请检查网络是否已连接？", "提示信息", MB_OK); break;
    }
}

}  // namespace qlk::waybill
