#pragma once
// The main window's part in the waybill commands: what its controls show, taken when a command
// starts, and its commands that a waybill command hands on to. TForm1::WaybillWindowPart builds
// it; the waybill steps take it beside the session instead of the window.
#include <functional>
#include <string>

#include "waybill/domain/LinkGateway.h"
#include "waybill/domain/NumberRequest.h"

namespace qlk::core {
class ESchemaMissing;
}

namespace qlk::waybill {

struct MainWindowPart {
    std::string makerDataUrl;  // the maker's data and number pages (Label61)
    std::string templateTab;   // the caption of the selected template tab
    ContentsFormat contents;   // the contents-format switches of the settings page
    // The print engine's link gateway digest; on the UI thread only.
    LinkDigest linkDigest;
    std::function<void()> editOrder;         // 修改订单
    std::function<void()> getNumbers;        // 获取电子面单号
    std::function<int()> searchBranch;       // the subscription query: 1 when it read the branch anew
    std::function<void()> setUpAccount;      // 设置电子面单
    std::function<void()> manageShops;       // 店铺授权管理
    std::function<void()> updateNumber;      // 更新电子面单信息
    std::function<void()> applyTemplateTab;  // the selected tab's template made current
    std::function<void()> untickAll;         // 选择/取消 cleared
    std::function<void()> refreshShopList;
    // The Pinduoduo request text in the request box.
    std::function<void(const std::string&)> showRequest;
    // The updater adds what the order file lacks.
    std::function<void(const qlk::core::ESchemaMissing&)> handOverToUpdater;
};

}  // namespace qlk::waybill
