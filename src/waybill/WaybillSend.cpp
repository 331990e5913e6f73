/*
 * Posts a waybill-number request along one of four provider paths, chosen by providerMode, and
 * returns the outcome as an Exchanged value. TakeProviderLink first copies what the request needs
 * out of the session. ProviderSender::Send then builds address and body on the caller's thread and
 * gives only the HTTP exchange to the runner, if there is one. TellExchangeFailure turns a failed
 * outcome into a message. A sender reuses one HTTP client for its calls, so it serves one exchange
 * at a time.
 */
#include "waybill/WaybillSend.h"

#include <exception>
#include <tuple>

#include "core/MakerServer.h"
#include "core/Unit1.h"
#include "core/domain/Session.h"
#include "waybill/Transports.h"
#include "platform/net/Deploy.h"
#include "platform/os/Log.h"
#include "platform/os/Threads.h"
#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Responsive.h"

namespace qlk::waybill {

ProviderLink TakeProviderLink(qlk::core::Session& session, const std::string& proxyUrl, LinkDigest uiDigest) {
    ProviderLink link;
    link.providerMode = session.ProviderMode;
    TDataSet& shop = session.ShopTable();
    // Without a current shop row both tokens stay empty; the link is still built.
    const bool hasShop = shop.Active() && !shop.IsEmpty();
    link.sess = hasShop ? shop.FieldByName("sess")->AsString() : std::string();
    link.sesst = hasShop ? shop.FieldByName("sesst")->AsString() : std::string();
    link.proxyUrl = proxyUrl;
    link.linkUrl = qlk::waybill::LinkGatewayUrl();
    link.linkDigest = [uiDigest = std::move(uiDigest)](const std::string& provider, const std::string& content,
                                                       const std::string& type) {
        std::string digest;
        // Synchronize returns only after the UI thread has run the digest, which is why the local
        // text can be captured by reference. The UI thread must not be blocked waiting for the
        // calling thread, or neither would continue.
        TThread::Synchronize(nullptr, [&] { digest = uiDigest(provider, content, type); });
        return digest;
    };
    link.pdd = session.Link.Pdd(link.sess);
    // The function holds its own copy of the session's link, so it can be called later without
    // going back to the session.
    link.pddSeconds = [clock = session.Link] { return clock.ServerSeconds() - 28800; };
    // These values are read for mode 3 only, so a deployment that uses other providers is not
    // asked for express-data keys.
    if (link.providerMode == 3) {
        link.expressUrl = qlk::waybill::ExpressDataUrl();
        link.expressKey = Deploy().RequiredKey("ExpressDataApiKey");
        link.expressMerchant = Deploy().RequiredKey("ExpressDataMerchantId");
    }
    link.makerClient = session.MakerClient().Settings();
    link.routerClient = session.RouterClient().Settings();
    // Changes the copy in this link only; the session's router client keeps its own content type.
    link.routerClient.request.SetContentType("application/x-www-form-urlencoded;charset=utf-8");
    return link;
}

void LoadAccountPddPair(qlk::core::ServerLink& link, const std::string& accountType) {
    // Id and secret are assigned together from one pair, so they cannot come from different
    // applications. Any account type other than PIN_DUO_DUO, an empty one included, gets pair B.
    std::tie(link.PddClientId, link.PddClientSecret) =
        TForm1::PddPairValues(accountType == "PIN_DUO_DUO" ? TForm1::PddPair::A : TForm1::PddPair::B);
}

ExchangeRunner PaintingRunner(std::vector<TControl*> allowed, std::function<void(int seconds)> waiting) {
    // The runner owns the control list and the callback, so it may outlive this call; the controls
    // themselves must still exist when it runs.
    return [allowed = std::move(allowed), waiting = std::move(waiting)](const std::function<void()>& exchange) {
        qlk::vcl::RunWhilePainting(exchange, allowed, waiting);
    };
}

ProviderSender::ProviderSender(ProviderLink link, ExchangeRunner runner)
    : link_(std::move(link)), runner_(std::move(runner)) {}

Exchanged ProviderSender::Send(const std::string& request) {
    // The body is made here, on the caller's thread: the digest and the clock belong to it.
    std::string url, body;
    // The maker's settings are the default; only the router call in mode 4 replaces them.
    TIdHTTPSettings settings = link_.makerClient;
    switch (link_.providerMode) {
    case 1:
        url = link_.proxyUrl;
        // Only this path converts its body to GBK here; the others send it as their builder
        // returns it.
        body = gbk::FromUtf8(qlk::core::TaobaoProxyBody(link_.sess, request));
        break;
    case 2:
        url = link_.linkUrl;
        body = LinkGatewayBody(link_.linkDigest, link_.sesst, request, "TMS_WAYBILL_GET");
        break;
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
    // An unknown mode returns at once, before the runner starts and without a log entry.
    default: return {.kind = Exchanged::Kind::NotReached, .error = "no provider"};
    }
    Exchanged exchanged;
    auto exchange = [&] {
        // Errors are turned into a result inside the exchange, so they do not escape on the
        // runner's thread. The specific handlers must stand before the general one, which would
        // otherwise take their cases and lose the HTTP status.
        try {
            client_.SetSettings(settings);
            std::string reply = qlk::core::ReplyText(qlk::core::PostAsHttp10(client_, url, body));
            // Mode 2 keeps the reply exactly as received, mode 1 loses leading blanks only, and
            // the others are trimmed on both sides.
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
    // A runner must finish the exchange before it returns: the exchange refers to local variables
    // here, and its result is read right afterwards.
    if (runner_)
        runner_(exchange);
    else
        exchange();
    // Only the address and the error text are logged; the request body is left out.
    if (exchanged.kind != Exchanged::Kind::Reply)
        qlk::os::Log("waybill number request to " + url + ": " + exchanged.error);
    return exchanged;
}

void TellExchangeFailure(int providerMode, const Exchanged& exchanged) {
    // A refusal is tested before the provider, so an HTTP status is worded alike for each of them.
    // The provider's own text is used for the remaining failures.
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
