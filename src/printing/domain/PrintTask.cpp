#include "printing/domain/PrintTask.h"

#include "platform/net/Deploy.h"

namespace qlk::printing {

namespace {

constexpr std::string_view kRightQuote = "\xE2\x80\x9D";  // ”

// "key":"value"
std::string Member(std::string_view key, std::string_view value) {
    std::string m;
    m.reserve(key.size() + value.size() + 6);
    m.append("\"").append(key).append("\":\"").append(value).append("\"");
    return m;
}

bool IsOnePartVariant(const ExpressTemplate& t) { return t.id.find("-1") != std::string::npos; }

// The sender's contact when the order or the source row gives it, mobile first.
std::string ContactFromOrderOrRow(const OrderContent& order, const std::string& rowMobile, const std::string& rowName,
                                  const std::string& rowPhone) {
    const bool ownPhone = !order.sendPhone.empty();
    return Member("mobile", ownPhone ? QuoteSafe(order.sendPhone) : QuoteSafe(rowMobile)) + "," +
           Member("name", order.sendName.empty() ? QuoteSafe(rowName) : QuoteSafe(order.sendName)) + "," +
           Member("phone", ownPhone ? std::string() : QuoteSafe(rowPhone));
}

// A template host deploy.ini leaves empty would make an address such as "http:///template/…",
// and one that is no host would send the request elsewhere: its key is named instead.
std::string Named(const std::string& host, const char* key) {
    return CheckedDeployHost(host, std::string("[printtemplates] ") + key);
}

std::string CloudprintHost(const ContentSources& s) { return Named(s.places.cloudprintHost, "cloudprint_host"); }

std::string CustomAreaAddress(const ContentSources& s, const std::string& area) {
    return "http://" + CloudprintHost(s) + "/template/customArea/" + area;
}

// The standard custom area of the template's kind: two parts, or one.
std::string StandardCustomAreaAddress(const ContentSources& s, bool onePart) {
    return CustomAreaAddress(s, onePart ? s.places.customAreaOnePart : s.places.customAreaStandard);
}

}  // namespace

std::string QuoteFree(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value)
        if (c != '"') out += c;
    return out;
}

std::string QuoteSafe(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '"')
            out += kRightQuote;
        else
            out += c;
    }
    return out;
}

std::string DoubledBackslashes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\\') out += '\\';
    }
    return out;
}

TemplatePlaces TemplatePlacesOf(const DeploySettings& deploy) {
    auto value = [&deploy](const char* key) { return deploy.Value("printtemplates", key); };
    return {value("cloudprint_host"),      value("pdd_file_host"),
            value("pdd_image_host"),       value("custom_area_standard"),
            value("custom_area_one_part"), value("custom_area_default_cmid"),
            value("pdd_custom_area_path"), value("pdd_custom_area_one_part_path")};
}

std::string CustomAreaData(CustomAreaKind kind, const ContentSources& s) {
    const OrderContent& o = s.order;
    if (kind == CustomAreaKind::UserData) {
        const CustomAreaOptions& on = s.options;
        std::string text = QuoteSafe(o.contents) + "\r\n\r\n";
        if (on.buyerMessage) text += QuoteSafe(o.buyerMessage);
        if (on.sellerNote) text += "  " + QuoteSafe(o.sellerNote);
        text += "\r\n";
        if (on.serial) text += o.serial;
        if (on.buyerId) text += "  " + QuoteSafe(o.buyerNick);
        if (on.orderNo) text += "  " + QuoteSafe(o.orderNo);
        text += "\r\n" + QuoteSafe(s.account.custom1);
        return DoubledBackslashes("\"data\":{" + Member("userdata", text));
    }
    // The contents' quotes stay quotes, escaped after the doubling so that it leaves them alone.
    std::string item;
    for (char c : DoubledBackslashes(o.contents)) {
        if (c == '"') item += '\\';
        item += c;
    }
    return "\"data\":{" + Member("sn_item", item) + "," +
           DoubledBackslashes(
               Member("sn_pnumb", o.serial) + "," + Member("sn_buyer", QuoteSafe(o.buyerNick)) + "," +
               Member("sn_shop", QuoteSafe(s.shop.company)) + "," + Member("sn_imem", QuoteSafe(s.account.custom1)) +
               "," + Member("sn_bmem", QuoteSafe(o.sellerNote)) + "," + Member("sn_tid", QuoteSafe(o.orderNo)) + "," +
               Member("sn_memo", QuoteSafe(o.buyerMessage)));
}

std::string EncryptedWaybillItem(const std::string& printData, const ContentSources& s) {
    const AccountContent& a = s.account;
    std::string contact;
    if (s.senderPerShop && s.shop.user != "admin") {
        contact = Member("name", QuoteSafe(s.shop.name)) + "," + Member("mobile", QuoteSafe(s.shop.mobile)) + "," +
                  Member("phone", QuoteSafe(s.shop.phone));
    } else if (s.senderPerShop) {
        contact = ContactFromOrderOrRow(s.order, s.shop.mobile, s.shop.name, s.shop.phone);
    } else {
        contact = ContactFromOrderOrRow(s.order, a.mobile, a.name, a.phone);
    }
    const std::string sender = "\"addData\":{\"sender\":{\"address\":{" + Member("district", QuoteSafe(a.area)) + "," +
                               Member("province", QuoteSafe(a.prov)) + "," + Member("town", QuoteSafe(a.town)) + "," +
                               Member("city", QuoteSafe(a.city)) + "," + Member("detail", QuoteSafe(a.address)) + "}," +
                               contact + "}}";
    return "{" + printData + "," + DoubledBackslashes(sender) + "}";
}

std::string PlainWaybillItem(const std::string& number, bool multiParcel, const ContentSources& s) {
    const OrderContent& o = s.order;
    const AccountContent& a = s.account;
    const bool municipality = o.city == "北京市" || o.city == "天津市" || o.city == "上海市" || o.city == "重庆市";
    const std::string recipient =
        "\"recipient\":{\"address\":{" + Member("city", municipality ? std::string() : QuoteFree(o.city)) + "," +
        Member("detail", QuoteFree(o.detail)) + "," + Member("district", QuoteFree(o.district)) + "," +
        Member("province", QuoteFree(o.province)) + "," + Member("town", "") + "}," +
        Member("mobile", QuoteFree(o.mobile)) + "," + Member("name", QuoteFree(o.name)) + "," +
        Member("phone", QuoteFree(o.phone)) + "}";
    const std::string routing =
        "\"routingInfo\":{\"consolidation\":{" + Member("name", QuoteSafe(o.consolidationName)) + "," +
        Member("code", QuoteSafe(o.consolidationCode)) + "},\"origin\":{" + Member("name", "") + "," +
        Member("code", "") + "},\"sortation\":{" + Member("name", QuoteSafe(o.sortation)) + "}," +
        Member("routeCode", QuoteSafe(o.routeCode)) + "}";
    const std::string senderAddress =
        multiParcel ? Member("city", QuoteSafe(a.cityName)) + "," + Member("detail", QuoteSafe(a.address)) + "," +
                          Member("district", QuoteSafe(a.county)) + "," +
                          Member("province", QuoteSafe(a.provinceName)) + "," + Member("town", QuoteSafe(a.street))
                    : Member("city", QuoteSafe(a.city)) + "," + Member("detail", QuoteSafe(a.address)) + "," +
                          Member("district", QuoteSafe(a.area)) + "," + Member("province", QuoteSafe(a.prov)) + "," +
                          Member("town", QuoteSafe(a.town));
    const std::string sender =
        "\"sender\":{\"address\":{" + senderAddress + "}," + ContactFromOrderOrRow(o, a.mobile, a.name, a.phone) + "}";
    double cod = 0;
    try {
        cod = std::stod(o.codAmount);
    } catch (...) {
        cod = 0;
    }
    const std::string shipping = "\"shippingOption\":{\"services\":{\"SVC-COD\":{" +
                                 Member("value", cod > 0 ? QuoteSafe(o.codAmount) : std::string()) + "}}," +
                                 Member("title", "") + "}";
    const std::string item = "{\"data\":{" + recipient + "," + routing + "," + sender + "," + shipping + "," +
                             Member("waybillCode", QuoteSafe(number)) + "}," + Member("signature", "") + "," +
                             Member("templateURL", "http://" + CloudprintHost(s) +
                                                       "/cloudprint/template/getStandardTemplate.json?template_id=" +
                                                       s.expressTemplate.did) +
                             "}";
    return multiParcel ? DoubledBackslashes(item) : item;
}

std::string CustomAreaItem(bool plainWaybill, bool multiParcel, const ContentSources& s) {
    const ExpressTemplate& t = s.expressTemplate;
    const bool onePart = IsOnePartVariant(t);
    std::string address;
    CustomAreaKind kind = CustomAreaKind::UserData;
    if (!plainWaybill && s.providerMode == 4) {
        address = onePart
                      ? "https://" + Named(s.places.pddFileHost, "pdd_file_host") + s.places.pddCustomAreaOnePartPath
                      : "http://" + Named(s.places.pddImageHost, "pdd_image_host") + s.places.pddCustomAreaPath;
    } else if (plainWaybill && !multiParcel) {
        address = StandardCustomAreaAddress(s, onePart);
    } else if (t.cmid.empty() || t.cmid == s.places.customAreaDefaultCmid) {
        address = StandardCustomAreaAddress(s, onePart);
    } else {
        address = CustomAreaAddress(s, t.cmid);
        kind = CustomAreaKind::SnFields;
    }
    return "{" + Member("templateURL", address) + "," + (plainWaybill ? Member("signature", "") + "," : "") +
           CustomAreaData(kind, s) + "}}";
}

std::string PrintCommand(const PrintTaskHead& head, const std::string& documentId,
                         const std::vector<std::string>& items) {
    std::string text = "{\"cmd\":\"print\",\"requestID\":\"1\",\"version\":\"1.0\",\"task\":{" +
                       Member("taskID", head.taskId) + ",\"preview\":" + (head.preview ? "true" : "false") + "," +
                       Member("printer", head.printer) +
                       ",\"notifyMode\":[\"print\"],\"previewType\":\"image\",\"documents\":[{" +
                       Member("documentID", QuoteSafe(documentId)) + ",\"contents\":[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ",";
        text += items[i];
    }
    return text + "]}]}}";
}

std::string FirstParcelNumber(const std::string& parcelList) { return parcelList.substr(0, parcelList.find(' ')); }

}  // namespace qlk::printing
