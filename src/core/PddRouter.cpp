#include "core/PddRouter.h"

#include "core/MakerServer.h"

std::string TForm1::PddRouterRequest(const std::string& method, const std::vector<qlk::core::PddParam>& parameters) {
    using namespace qlk::core;
    const PddApplication app = Link.Pdd();
    const PddRouterCall call = BuildPddRouterCall(app, method, parameters, ServerSeconds() - 28800);
    return SendPddRouterCall(ClientForThisThread(*IdHTTP2), app.gatewayUrl, call);
}
