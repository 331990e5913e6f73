// The shop switch, as far as start-up needs it until shops and templates are built: the current
// shop's token, the Pinduoduo application pair and router, the provider, and the goods list.
#include "core/Unit1.h"
#include "platform/net/Deploy.h"

void TForm1::DBLookupComboBox1CloseUp(TObject*) {
    TDataSet& shop = *ADOQuerya;
    if (!shop.Active() || shop.IsEmpty()) return;
    const std::string type = shop.FieldByName("type")->AsString();
    ShopSess = shop.FieldByName("sess")->AsString();
    PddGatewayUrl = "http://" + Deploy().GatewayHost("pdd") + "/api/router";
    if (type == "PIN_DUO_DUO") {
        PddClientId = Deploy().Key("PddClientIdA");
        PddClientSecret = Deploy().Key("PddClientSecretA");
        PddAccessToken = ShopSess;
    }
    ProviderMode = type == "TB" ? 1 : type == "PIN_DUO_DUO" ? 4 : 2;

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
