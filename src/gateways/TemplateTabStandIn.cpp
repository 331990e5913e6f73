// Stands in for the template tab's change handler until the shops subsystem provides it: the
// tab's template becomes current and the provider follows the account and the template.
#include "core/Unit1.h"
#include "platform/net/Deploy.h"
#include "shops/Unit2.h"

void TForm1::TabControl1Change(TObject*) {
    if (TabControl1->TabIndex() < 0 || !Form2->MemTableEh1->Active()) return;
    TMemTableEh& templates = *Form2->MemTableEh1;
    if (!templates.Locate("name", Variant(TabControl1->Tabs()->Strings(TabControl1->TabIndex())), LocateOpts)) return;
    Form2->ADOQuery1->SetRecNo(templates.RecNo());
    const std::string type = ADOTable1->Active() ? ADOTable1->FieldByName("type")->AsString() : "";
    const std::string numbo = templates.FieldByName("numbo")->AsString();
    auto loadPair = [this](const char* pair) {
        PddClientId = Deploy().Key(std::string("PddClientId") + pair);
        PddClientSecret = Deploy().Key(std::string("PddClientSecret") + pair);
    };
    if (type == "TB") ProviderMode = 1;
    if (type == "PIN_DUO_DUO") {
        ProviderMode = 4;
        loadPair("A");
    }
    if (type == "OTHERS" || type.empty()) {
        ProviderMode = numbo == "PD" ? 4 : 2;
        if (numbo == "PD") loadPair("B");
    }
    if (numbo == "KT") ProviderMode = 3;
}
