// The current template tab and the waybill provider it selects together with the account.
#include <tuple>

#include "core/Unit1.h"
#include "platform/data/SameRow.h"
#include "platform/net/Deploy.h"
#include "shops/Unit2.h"
#include "shops/domain/ProviderRule.h"

// Builds the key names from the suffix: pair A reads PddClientIdA and PddClientSecretA. The id
// comes first, the secret second.
std::pair<std::string, std::string> TForm1::PddPairValues(PddPair pair) {
    const char* suffix = pair == PddPair::A ? "A" : "B";
    return {Deploy().Key(std::string("PddClientId") + suffix), Deploy().Key(std::string("PddClientSecret") + suffix)};
}

// Both values are replaced together, so an id isn't left with the other pair's secret.
void TForm1::LoadPddPair(PddPair pair) { std::tie(Link.PddClientId, Link.PddClientSecret) = PddPairValues(pair); }

// The mode is always taken over. The pair changes only if the caller asks for it and the rule
// doesn't answer Keep.
void TForm1::ApplyProviderRule(const std::string& accountType, const std::string& numbo, bool loadPair) {
    using qlk::shops::PddPairChoice;
    const qlk::shops::ProviderChoice choice = qlk::shops::ChooseProvider(accountType, numbo, ProviderMode);
    ProviderMode = choice.mode;
    if (loadPair && choice.pair != PddPairChoice::Keep)
        LoadPddPair(choice.pair == PddPairChoice::A ? PddPair::A : PddPair::B);
}

void TForm1::ApplyStartupProviderRule(const std::string& accountType, const std::string& sesst) {
    ProviderMode = qlk::shops::StartupProvider(accountType, sesst, ProviderMode);
}

void TForm1::TabControl1Change(TObject*) {
    if (TabControl1->Tabs()->Count() == 0 || TabControl1->TabIndex() < 0) return;
    if (!Form2 || !Form2->MemTableEh1->Active()) return;
    const std::string caption = TabControl1->Tabs()->Strings(TabControl1->TabIndex());
    TMemTableEh& catalogue = *Form2->MemTableEh1;
    // A tab whose name isn't in the catalogue leaves provider, pair and entry mode as they were.
    if (!catalogue.Locate("name", Variant(caption), LocateOpts)) return;
    qlk::data::LocateSameRow(*Form2->ADOQuery1, catalogue, "name");
    // Only this group switches manual entry off and locks the grid; choosing another group later
    // doesn't undo either.
    if (catalogue.FieldByName("group")->AsString() == "热敏") {
        ManualEntryMode = 0;
        DBGridEh1->SetReadOnly(true);
    }
    // A closed account table counts as an empty account type, and the rule still runs.
    const std::string accountType = ADOTable1->Active() ? ADOTable1->FieldByName("type")->AsString() : "";
    ApplyProviderRule(accountType, catalogue.FieldByName("numbo")->AsString(), true);
    Form2->Edit1->SetText(caption);
    qlk::data::LocateSameRow(*Form2->ADOQuery1, catalogue, "name");
}
