/*
 * Picks the provider number from the account type and the template's marker, at start-up and for a
 * chosen template, and tests whether a template suits an account. Results depend on the arguments
 * alone, so the caller holds the current mode and passes it in.
 */
#include "shops/domain/ProviderRule.h"

namespace qlk::shops {

ProviderChoice ChooseProvider(const std::string& accountType, const std::string& numbo, int current) {
    // Each test runs whatever the earlier ones found.
    ProviderChoice choice{current, PddPairChoice::Keep};
    if (accountType == "TB") choice.mode = 1;
    if (accountType == "PIN_DUO_DUO") choice = {4, PddPairChoice::A};
    if (accountType == "OTHERS" || accountType.empty()) {
        if (numbo == "KT")
            choice.mode = 3;
        else if (numbo == "PD")
            choice = {4, PddPairChoice::B};
        else
            choice.mode = 2;
    }
    // Has to stay last to override the account type. It changes the mode alone: PIN_DUO_DUO with
    // KT ends as mode 3 with pair A.
    if (numbo == "KT") choice.mode = 3;
    return choice;
}

int StartupProvider(const std::string& accountType, const std::string& sesst, int current) {
    if (accountType == "TB") return 1;
    if (accountType == "PIN_DUO_DUO") return 4;
    if (accountType == "OTHERS" || accountType.empty()) return sesst.empty() ? 4 : 2;
    return current;
}

namespace {

bool IsPinduoduoTemplate(const std::string& id) { return id.rfind("pdd", 0) == 0; }

}  // namespace

bool FitsPinduoduoAccount(const TemplateKeys& t, const std::string& courier) {
    return (t.code == courier && IsPinduoduoTemplate(t.id)) || t.numbo == "PD";
}

bool FitsTaobaoAccount(const TemplateKeys& t, const std::string& courier) {
    // The courier counts only in the first half: a template with an empty marker fits whatever its
    // code, one marked OT only through its code and id.
    return (t.code == courier && !IsPinduoduoTemplate(t.id)) || t.numbo.empty();
}

bool FitsOfflineAccount(const TemplateKeys& t, bool anyWaybill) {
    return t.numbo == "OT" || t.numbo == "KT" || (anyWaybill && t.numbo == "PD");
}

}  // namespace qlk::shops
