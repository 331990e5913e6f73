// The shop switch, as far as start-up needs it until shops and templates are built: the current
// shop's token, the Pinduoduo application pair and router, the provider, and the goods list.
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
    const bool allTaobaoShops = shop.FieldByName("lb")->AsString() == "全部";
    ADOQuery4->Close();
    ADOQuery4->SQL()->SetText(
        std::string("select id,zid,品名,简称,modi,type,modified,shop,lb from jxc_citem where type=0 and modi=1 and lb=:lb") +
        (allTaobaoShops ? "" : " and shop=:shop"));
    ADOQuery4->Parameters()->ParamByName("lb")->SetValue(type);
    if (!allTaobaoShops) ADOQuery4->Parameters()->ParamByName("shop")->SetValue(shop.FieldByName("用户名")->AsString());
    ADOQuery4->Open();
    GoodsReloadMark = 1;
    MemTableEh2->Close();
    MemTableEh2->Open();
}
