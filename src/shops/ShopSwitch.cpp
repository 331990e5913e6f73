// The shop switch, as far as start-up needs it until shops and templates are built: the current
// shop's token, the Pinduoduo application pair and router, the provider, and the goods list.
#include "contents/GoodsCatalogue.h"
#include "core/Unit1.h"
#include "platform/net/Deploy.h"
#include "shops/Unit2.h"

void TForm1::DBLookupComboBox1CloseUp(TObject*) {
    TDataSet& shop = *ADOQuerya;
    if (!shop.Active() || shop.IsEmpty()) return;
    const std::string type = shop.FieldByName("type")->AsString();
    ShopSess = shop.FieldByName("sess")->AsString();
    PddGatewayUrl = "http://" + Deploy().GatewayHost("pdd") + "/api/router";
    PddAccessToken = ShopSess;
    LoadPddPair(PddPair::A);
    TDataSet& account = ADOTable1->Active() ? static_cast<TDataSet&>(*ADOTable1) : shop;
    const std::string accountType = account.FieldByName("type")->AsString();
    if (!Visible()) {
        ApplyStartupProviderRule(accountType, account.FieldByName("sesst")->AsString());
    } else {
        const bool haveTemplate = Form2 && Form2->MemTableEh1->Active() && !Form2->MemTableEh1->IsEmpty();
        ApplyProviderRule(accountType, haveTemplate ? Form2->MemTableEh1->FieldByName("numbo")->AsString() : "", false);
    }

    if (!ADOConnection1->Connected()) return;
    qlk::contents::ReloadGoodsList(*this);
}
