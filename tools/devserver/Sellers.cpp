// What the platforms tell about an authorised seller: the maker's addr.jsp for a sandbox Taobao or Tmall
// shop (the seller and its sender address, GBK, and for one shop the sender the maker's server
// keeps for it) and the router's pdd.refund.address.list.get for the sandbox Pinduoduo shop.
#include <string>

#include "Endpoints.h"
#include "Sandbox.h"

namespace devserver {

namespace {

// The user object ends with its numeric id, and the address list follows it.
std::string Seller(const std::string& nick, const std::string& type, const std::string& userId,
                   const std::string& address) {
    return R"({"user_seller_get_response":{"user":{"nick":")" + nick + R"(","type":")" + type + R"(","user_id":)" +
           userId + R"(}},"logistics_address_search_response":{"addresses":{"address_result":[{)" + address + R"(}]}})";
}

// A sandbox Taobao shop's address, as its sandbox row holds it after the authorisation.
std::string TaobaoAddress(const qlksandbox::ShopSender& s, const std::string& areaId) {
    return std::string(R"("addr":")") + s.detail + R"(","area_id":)" + areaId + R"(,"city":")" + s.city +
           R"(","contact_id":1,"contact_name":")" + s.name + R"(","country":")" + s.district + R"(","mobile_phone":")" +
           s.mobile + R"(","phone":")" + s.phone + R"(","province":")" + s.province + R"(","seller_company":")" +
           s.company + R"(","town":")" + s.town + R"(","zip_code":")" + s.zip + "\"";
}

Reply SellerData(const Request& request) {
    const std::string session = request.Field("sess");
    const std::vector<qlksandbox::ShopSender>& senders = qlksandbox::ShopSenders();
    if (session == sandbox::kTaobaoSession)
        return GbkReply(Seller(senders[0].user, "C", sandbox::kTaobaoSellerId, TaobaoAddress(senders[0], "330110")) +
                        "}");
    if (session == qlksandbox::kTaobaoSecondSession)
        return GbkReply(
            Seller(senders[2].user, "C", qlksandbox::kTaobaoSecondSellerId, TaobaoAddress(senders[2], "330108")) + "}");
    // A Tmall shop without district and street in its address, whose sender the maker's server
    // keeps in single quotes ("null" for what was never filled in).
    if (session == sandbox::kTmallSession)
        return GbkReply(
            Seller("沙箱天猫店", "B", "2200000002",
                   R"("addr":"世纪大道1号","city":"上海市","contact_name":"沙箱店长",)"
                   R"("mobile_phone":"13900000002","province":"上海市","zip_code":"200120")") +
            R"(,"stored":{'name':'天猫寄件人','unit':'沙箱天猫旗舰店','addr':'上海市浦东新区世纪大道1号',)"
            R"('phon':'021-66660002','zip':'200120','sign':'null','url':'null','cust1':'null',)"
            R"('cust2':'null','mob':'13900000002','star':'上海','mp':'13900000002 021-66660002','mem':'null'}})");
    return GbkReply(R"({"error_response":{"code":27,"msg":"Invalid session","sub_code":"invalid-sessionkey"}})");
}

}  // namespace

Reply PddRefundAddresses() {
    // The default address first, the sandbox shop's sender; its mall id is the last member of the object.
    const qlksandbox::ShopSender& pdd = qlksandbox::ShopSenders()[1];
    return Reply{
        .body =
            R"({"refund_address_list_get_response":{"refund_address_list":[)"
            R"({"city_id":77,"city_name":")" +
            std::string(pdd.city) + R"(","district_id":700,"district_name":")" + pdd.district +
            R"(","id":1,"if_default":1,"province_id":6,"province_name":")" + pdd.province + R"(","refund_address":")" +
            pdd.detail + R"(","refund_name":")" + pdd.name + R"(","refund_phone":")" + pdd.mobile +
            R"(","refund_tel":")" + pdd.phone +
            R"(","mall_id":100200300},)"
            R"({"city_id":78,"city_name":"深圳市","district_id":701,"district_name":"南山区","id":2,"if_default":0,)"
            R"("province_id":6,"province_name":"广东省","refund_address":"科技园1号","refund_name":"售后",)"
            R"("refund_phone":"13700000004","refund_tel":"","mall_id":100200300}],"request_id":"sandbox"}})",
        .contentType = "application/json;charset=utf-8"};
}

void AddSellerEndpoints(EndpointTable& table, const Config&) { table.Add("POST", "/qlkdata/qk/addr.jsp", SellerData); }

}  // namespace devserver
