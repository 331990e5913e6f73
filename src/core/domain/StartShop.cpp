/*
 * Moves the shop table's cursor to the start row, then reads the answer from wherever the cursor
 * stands.
 */
#include "core/domain/StartShop.h"

#include "platform/data/DataSet.h"

namespace qlk::core {

bool LocateStartShop(TDataSet& shops) {
    if (shops.Locate("密码;type", std::vector<Variant>{"1", "TB"})) return true;
    if (shops.Locate("type", Variant("TB"))) return true;
    shops.Locate("用户名", Variant("admin"));
    return false;
}

StartShop ChooseStartShop(TDataSet& shops) {
    const bool taobao = LocateStartShop(shops);
    const std::string name = shops.FieldByName("用户名")->AsString();
    // The admin Locate's result is dropped, so the name is compared again before ver is trusted.
    const bool adminOnTaobaoService = !taobao && name == "admin" && shops.FieldByName("ver")->AsInteger() == 1;
    return {name, taobao || adminOnTaobaoService};
}

}  // namespace qlk::core
