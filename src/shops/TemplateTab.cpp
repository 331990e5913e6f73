// The current template tab and the waybill provider it selects together with the account.
#include <tuple>

#include "core/Unit1.h"
#include "platform/data/SameRow.h"
#include "platform/net/Deploy.h"
#include "shops/Unit2.h"

std::pair<std::string, std::string> TForm1::PddPairValues(PddPair pair) {
    const char* suffix = pair == PddPair::A ? "A" : "B";
    return {Deploy().Key(std::string("PddClientId") + suffix), Deploy().Key(std::string("PddClientSecret") + suffix)};
}

void TForm1::LoadPddPair(PddPair pair) { std::tie(Link.PddClientId, Link.PddClientSecret) = PddPairValues(pair); }

void TForm1::ApplyProviderRule(const std::string& accountType, const std::string& numbo, bool loadPair) {
    // Each test runs whatever the earlier ones found; a direct-courier template wins over all.
    if (accountType == "TB") ProviderMode = 1;
    if (accountType == "PIN_DUO_DUO") {
        ProviderMode = 4;
        if (loadPair) LoadPddPair(PddPair::A);
    }
    if (accountType == "OTHERS" || accountType.empty()) {
        if (numbo == "KT") {
            ProviderMode = 3;
        } else if (numbo == "PD") {
            ProviderMode = 4;
            if (loadPair) LoadPddPair(PddPair::B);
        } else {
            ProviderMode = 2;
        }
    }
    if (numbo == "KT") ProviderMode = 3;
}

void TForm1::ApplyStartupProviderRule(const std::string& accountType, const std::string& sesst) {
    if (accountType == "TB") ProviderMode = 1;
    if (accountType == "PIN_DUO_DUO") ProviderMode = 4;
    if (accountType == "OTHERS" || accountType.empty()) ProviderMode = sesst.empty() ? 4 : 2;
}

void TForm1::TabControl1Change(TObject*) {
    if (TabControl1->Tabs()->Count() == 0 || TabControl1->TabIndex() < 0) return;
    if (!Form2 || !Form2->MemTableEh1->Active()) return;
    const std::string caption = TabControl1->Tabs()->Strings(TabControl1->TabIndex());
    TMemTableEh& catalogue = *Form2->MemTableEh1;
    if (!catalogue.Locate("name", Variant(caption), LocateOpts)) return;
    qlk::data::LocateSameRow(*Form2->ADOQuery1, catalogue, "name");
    if (catalogue.FieldByName("group")->AsString() == "热敏") {
        ManualEntryMode = 0;
        DBGridEh1->SetReadOnly(true);
    }
    const std::string accountType = ADOTable1->Active() ? ADOTable1->FieldByName("type")->AsString() : "";
    ApplyProviderRule(accountType, catalogue.FieldByName("numbo")->AsString(), true);
    Form2->Edit1->SetText(caption);
    qlk::data::LocateSameRow(*Form2->ADOQuery1, catalogue, "name");
}
