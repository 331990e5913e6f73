#include "core/Shops.h"

#include "core/Unit1.h"

namespace qlk::core {

bool LocateStartShop(TDataSet& shops) {
    if (shops.Locate("密码;type", std::vector<Variant>{"1", "TB"})) return true;
    if (shops.Locate("type", Variant("TB"))) return true;
    shops.Locate("用户名", Variant("admin"));
    return false;
}

void ChooseStartShop(TForm1& form) {
    TADOTable& shops = *form.ADOTable1;
    const bool taobao = LocateStartShop(shops);
    const bool adminOnTaobaoService =
        !taobao && shops.FieldByName("用户名")->AsString() == "admin" && shops.FieldByName("ver")->AsInteger() == 1;
    if (taobao || adminOnTaobaoService) form.Label65->SetCaption(form.Label61->Caption());
    form.NoticeUserName = shops.FieldByName("用户名")->AsString();
}

}  // namespace qlk::core
