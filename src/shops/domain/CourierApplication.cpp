/*
 * Checks a courier application's sender, finds its postcode and builds the text of the
 * application. CourierApplicationData takes the shipper code and branch as given and does not call
 * SenderRefusal, so the sender has to be checked beforehand. Nothing is kept between calls; the
 * two functions that take a connection work on the order file.
 */
#include "shops/domain/CourierApplication.h"

#include <utility>

#include "platform/data/ADO.h"
#include "platform/text/Gbk.h"
#include "platform/text/Md5.h"
#include "shops/domain/ShopTable.h"

namespace qlk::shops {

const char* SenderRefusal(const ApplicationSender& s) {
    if (s.province.empty()) return "省份必须录入！";
    if (s.city.empty()) return "城市必须录入！";
    if (s.address.empty()) return "具体地址必须录入！";
    if (s.name.empty()) return "寄件人必须录入！";
    if (s.mobile.empty() && s.phone.empty()) return "手机和固话必须至少录入一个！";
    // A mobile is checked even when a phone is given too: 13800000000 passes, 23800000000 fails on
    // its first digit and 1380000000 on its ten bytes. The emptiness test comes first because the
    // first character is read next.
    if (!s.mobile.empty() && (s.mobile[0] != '1' || qlk::text::ByteLength(s.mobile) != 11))
        return "请输入正确的手机号码！";
    if (!s.phone.empty() && s.phone[0] != '0') return "固定电话请加区号！";
    return nullptr;
}

std::optional<std::string> SenderPostcode(TADOConnection& orders, const ApplicationSender& sender) {
    // The wider lookup runs only when no region row matched; a matching row with an empty postcode
    // still ends the search here.
    if (auto postcode = RegionPostcode(orders, sender.province, sender.city, &sender.district)) return postcode;
    return RegionPostcode(orders, sender.province, sender.city, nullptr);
}

void SetCourierBranch(TADOConnection& orders, const std::string& courier, const std::string& branch) {
    orders.Execute("update report set typtext3=? where (\"group\"='热敏' and gname=?)",
                   {Variant(branch), Variant(courier)});
}

std::string ShipperCode(const std::string& courier) {
    static const std::pair<const char*, const char*> kCodes[] = {
        {"圆通", "YTO"}, {"极兔(百世)", "HTKY"}, {"优速", "UC"}, {"韵达", "YD"}};
    // The whole name has to match, so 圆通 gives YTO while 圆通速递 gives an empty code.
    for (const auto& [name, code] : kCodes)
        if (courier == name) return code;
    return {};
}

std::string CourierApplicationData(const std::string& shipper, const ApplicationSender& sender,
                                   const std::string& branch) {
    // A blank after the mobile's colon; a quote inside a value is dropped so it cannot end the
    // value early.
    auto quoted = [](const std::string& value) {
        std::string text = "'";
        // Control characters go as well as quotes. The cast matters where char is signed: the
        // bytes of Chinese text would be negative there and be dropped as control characters.
        for (char c : value)
            if (c != '\'' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) text += c;
        return text + "'";
    };
    std::string data = "{";
    auto field = [&data, &quoted](const char* key, const std::string& value, const char* colon = ":") {
        // Before the first field the text is just the opening brace, so a size above 1 means a
        // comma is due.
        if (data.size() > 1) data += ",";
        data += std::string("'") + key + "'" + colon + quoted(value);
    };
    field("ShipperCode", shipper);
    field("Company", "快递鸟");
    field("Name", sender.name);
    field("Mobile", sender.mobile, ": ");
    field("ProvinceName", sender.province);
    field("CityName", sender.city);
    field("ExpAreaName", sender.district);
    field("Address", sender.address);
    // For YD the branch goes out as StationName alone; for the others both fields carry the same
    // text.
    if (shipper != "YD") field("StationCode", branch);
    field("StationName", branch);
    return data + "}";
}

std::string LocalAccountCode(const std::string& courier, const ApplicationSender& sender) {
    // The parts are joined in a fixed order without separators. Changing that order or the
    // encoding would give an unchanged sender a different code.
    return Md5HexUpper(qlk::gbk::FromUtf8(courier + sender.address + sender.name + sender.mobile + sender.phone));
}

}  // namespace qlk::shops
