#pragma once
// The sandbox's waybill accounts and template tabs. The stand-in server checks requests against
// these values and `qlkup sandbox` writes them into a program folder, so a fresh run can query
// every waybill provider.
#include <vector>

namespace qlksandbox {

inline constexpr const char* kTaobaoSession = "sandbox-taobao-session";      // tuser.sess of the Taobao shop
inline constexpr const char* kCainiaoProvider = "sandbox-cainiao-provider";  // tuser.sesst of the local account
inline constexpr const char* kPddToken = "sandbox-pdd-token";                // tuser.sess of the Pinduoduo shop
// The Taobao shops' refresh tokens (tuser.resess), and the second Taobao shop's tokens.
inline constexpr const char* kTaobaoRefresh = "sandbox-taobao-refresh";
inline constexpr const char* kTaobaoSecondSession = "sandbox-taobao2-session";
inline constexpr const char* kTaobaoSecondRefresh = "sandbox-taobao2-refresh";
// tuser.seller_id of each account: the platforms' numeric seller ids that waybill requests carry.
inline constexpr const char* kTaobaoSellerId = "2200000001";
inline constexpr const char* kTaobaoSecondSellerId = "2200000002";
inline constexpr const char* kPddMallId = "100200300";
inline constexpr const char* kCainiaoSellerId = "12";
// The direct courier account of the express-data service (report.typtext1..3 of its template).
inline constexpr const char* kExpressCourier = "ZTO";
inline constexpr const char* kExpressCustomer = "sandbox-zto";
inline constexpr const char* kExpressPassword = "sandbox-zto-pwd";
inline constexpr const char* kExpressStation = "中通杭州西湖站";
inline constexpr int kExpressAvailable = 7;
// The numbers the YTO branch 圆通杭州滨江部 holds: enough for a day of trying the program.
inline constexpr int kYtoBranchAvailable = 5000;

// The sender a sandbox shop's authorisation writes into its row, as its platform tells it: a Taobao
// shop's seller address and contact from the maker's addr.jsp, the Pinduoduo shop's default refund
// address (which names no street, company or post code).
struct ShopSender {
    const char* user;  // tuser.用户名, as in Shops()
    const char* name;
    const char* mobile;
    const char* phone;  // landline
    const char* company;
    const char* zip;
    const char* province;
    const char* city;
    const char* district;
    const char* town;
    const char* detail;
};

// The Taobao shop, the Pinduoduo shop and the second Taobao shop.
inline const std::vector<ShopSender>& ShopSenders() {
    static const std::vector<ShopSender> senders = {
        {"沙箱淘宝店", "沙箱掌柜", "13800000001", "0571-88880001", "沙箱淘宝店", "311121", "浙江省", "杭州市", "余杭区",
         "五常街道", "文一西路100号"},
        {"沙箱拼多多店", "沙箱拼多多店主", "13700000003", "020-88880003", "", "", "广东省", "广州市", "天河区", "",
         "体育西路100号"},
        {"沙箱淘宝二店", "沙箱二店掌柜", "13800000005", "0571-88880005", "沙箱淘宝二店", "310051", "浙江省", "杭州市",
         "滨江区", "西兴街道", "江陵路88号"},
    };
    return senders;
}

// The local account's sender, as its sender panel saves it: the seller's own warehouse near the
// Cainiao account's YTO branch.
inline const ShopSender& LocalSender() {
    static const ShopSender sender = {"admin",  "沙箱发货员", "13600000007", "0571-88880007", "沙箱网店",    "310052",
                                      "浙江省", "杭州市",     "滨江区",      "长河街道",      "滨盛路1000号"};
    return sender;
}

// A tab of the order page's template strip, naming a catalogue row by its id. `numbo` is the
// waybill interface the seed gives that row where the catalogue's own is another (nullptr: the
// catalogue's own serves).
struct TemplateTab {
    const char* name;
    const char* id;
    const char* numbo;
};

// In strip order. The local account's first fitting tab is the Cainiao one, the Taobao shop's the
// Taobao one and the Pinduoduo shop's the Pinduoduo one.
inline const std::vector<TemplateTab>& TemplateTabs() {
    static const std::vector<TemplateTab> tabs = {
        {"圆通电子面单", "yto0", nullptr},           // Taobao shop: the maker's subscription proxy
        {"圆通电子面单一联", "ytocn-1", "OT"},       // local account: the Cainiao link gateway
        {"拼多多圆通电子面单", "pddyto0", nullptr},  // Pinduoduo shop: the router
        {"中通电子面单", "zto0", "KT"},              // any shop: the express-data service
        {"顺丰电子面单", "sf0", nullptr},            // a courier with a brand code
        {"EMS电子面单", "ems0", nullptr},            // a courier without branches
        {"中通电子面单一联", "ztocn-1", nullptr},    // a courier without subscription
        {"圆通多打", "ytomd", nullptr},              // a plain form, numbered by hand
    };
    return tabs;
}

}  // namespace qlksandbox
