#pragma once
// Which waybill provider serves the current account with the current template: 1 the Taobao
// proxy, 2 the link gateway, 3 the express-data service, 4 the Pinduoduo router.
#include <string>

namespace qlk::shops {

// The Pinduoduo application pair a provider choice puts in force.
enum class PddPairChoice { Keep, A, B };

struct ProviderChoice {
    int mode = 0;
    PddPairChoice pair = PddPairChoice::Keep;
};

// The provider for an account of `accountType` on a template of `numbo`; an account type the
// rule does not know keeps `current`. A direct-courier template ("KT") wins over all.
ProviderChoice ChooseProvider(const std::string& accountType, const std::string& numbo, int current);

// The provider at start-up, before any template is chosen: an offline account with a Cainiao
// code uses the link gateway, one without the Pinduoduo router.
int StartupProvider(const std::string& accountType, const std::string& sesst, int current);

// The template a shop switch moves the tabs to, by the template's courier code, id and interface
// marker (numbo): a Pinduoduo account's own courier on a Pinduoduo template or any Pinduoduo
// template; a Taobao account's own courier on a Taobao template or any Taobao template; an offline
// account's Cainiao or direct-courier template, and with `anyWaybill` a Pinduoduo one too.
struct TemplateKeys {
    std::string code, id, numbo;
};
bool FitsPinduoduoAccount(const TemplateKeys& t, const std::string& courier);
bool FitsTaobaoAccount(const TemplateKeys& t, const std::string& courier);
bool FitsOfflineAccount(const TemplateKeys& t, bool anyWaybill);

}  // namespace qlk::shops
