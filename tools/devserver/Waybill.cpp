// The waybill services: the maker's subscription proxy, the Cainiao link gateway, the
// express-data service, the Pinduoduo router's waybill search and the providers' application
// pages. Every request is checked as its service checks it, and a bad one gets that service's
// own failure shape.
#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "Endpoints.h"
#include "Numbers.h"
#include "Sandbox.h"

namespace devserver {

namespace {

using sandbox::Branch;
using sandbox::Courier;

QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

std::string Md5Hex(const std::string& bytes) {
    return QCryptographicHash::hash(Bytes(bytes), QCryptographicHash::Md5).toHex().toStdString();
}

std::string Md5Base64(const std::string& bytes) {
    return QCryptographicHash::hash(Bytes(bytes), QCryptographicHash::Md5).toBase64().toStdString();
}

// One subscription reply in a provider's own layout. Each branch lists its code before its name,
// its quantity and address after the name.
struct ReplyStyle {
    bool camel;  // the link gateway's camelCase keys
    const char* courierKey;
    bool quotedQuantity;  // the link gateway sends numbers as text
    const char* addressOpen;
    const char* addressClose;
    const char* branchesOpen;
    const char* branchesClose;
};

const ReplyStyle kTaobaoStyle{false, "cp_code", false, "{\"address_dto\":[", "]}", "{\"waybill_branch_account\":[",
                              "]}"};
const ReplyStyle kLinkStyle{true, "cpCode", true, "[", "]", "[", "]"};
const ReplyStyle kPddStyle{false, "wp_code", false, "[", "]", "[", "]"};

std::string Key(const ReplyStyle& style, const char* snake, const char* camel) {
    return Quoted(style.camel ? camel : snake) + ":";
}

std::string BranchJson(const ReplyStyle& style, const Courier& courier, const Branch& branch) {
    std::string json = "{";
    if (courier.branched) {
        json += Key(style, "branch_code", "branchCode") + Quoted(branch.code) + ",";
        json += Key(style, "branch_name", "branchName") + Quoted(branch.name) + ",";
    }
    if (courier.brand) json += Key(style, "brand_code", "brandCode") + Quoted(*courier.brand) + ",";
    const std::string quantity = std::to_string(branch.quantity);
    json += "\"quantity\":" + (style.quotedQuantity ? Quoted(quantity) : quantity) + ",";
    json += Key(style, "shipp_address_cols", "shippAddressCols") + style.addressOpen + "{";
    json += "\"province\":" + Quoted(branch.province) + ",\"city\":" + Quoted(branch.city) +
            ",\"district\":" + Quoted(branch.district) + ",";
    if (branch.town) json += "\"town\":" + Quoted(*branch.town) + ",";
    json += "\"detail\":" + Quoted(branch.detail) + "}" + style.addressClose + "}";
    return json;
}

std::string SubscriptionsJson(const ReplyStyle& style, const std::vector<Courier>& couriers) {
    std::string json;
    for (const Courier& courier : couriers) {
        if (!json.empty()) json += ",";
        json += "{" + Quoted(style.courierKey) + ":" + Quoted(courier.code) + "," +
                Key(style, "branch_account_cols", "branchAccountCols") + style.branchesOpen;
        for (size_t i = 0; i < courier.branches.size(); ++i)
            json += (i ? "," : "") + BranchJson(style, courier, courier.branches[i]);
        json += std::string(style.branchesClose) + "}";
    }
    return json;
}

// ---- the maker's subscription proxy (Taobao shops)

Reply TaobaoError(const std::string& message, const std::string& subCode) {
    return JsonReply("{\"error_response\":{\"code\":27,\"msg\":" + Quoted(message) +
                     ",\"sub_code\":" + Quoted(subCode) + ",\"request_id\":\"sandbox\"}}");
}

Reply TaobaoSubscriptions(const Request& request) {
    // The body carries the shop's whole code text after "sess=", which may hold a second "&".
    const std::string session = request.Field("sess");
    if (session != sandbox::kTaobaoSession) return TaobaoError("Invalid session", "invalid-sessionkey");
    return JsonReply(
        "{\"cainiao_waybill_ii_search_response\":{\"waybill_apply_subscription_cols\":"
        "{\"waybill_apply_subscription_info\":[" +
        SubscriptionsJson(kTaobaoStyle, numbers::Live(ProxyArgument(request))) + "]},\"request_id\":\"sandbox\"}}");
}

// ---- the Cainiao link gateway

Reply LinkFailure(const std::string& code, const std::string& message) {
    return JsonReply("{\"success\":\"false\",\"errorCode\":" + Quoted(code) + ",\"errorMsg\":" + Quoted(message) + "}");
}

Reply LinkGateway(const Config& config, const Request& request) {
    // Values are not encoded, so the content may hold "&" and "=": the pairs are taken by
    // their fixed order.
    const std::string& body = request.body;
    const std::string head = "logistic_provider_id=";
    const size_t type = body.find("&msg_type=");
    const size_t content = body.find("&logistics_interface=", type == std::string::npos ? 0 : type);
    const size_t digest = body.rfind("&data_digest=");
    if (body.compare(0, head.size(), head) != 0 || type == std::string::npos || content == std::string::npos ||
        digest == std::string::npos || digest < content)
        return LinkFailure("S01", "请求参数不完整");
    const std::string provider = body.substr(head.size(), type - head.size());
    const std::string messageType = body.substr(type + 10, content - type - 10);
    const std::string message = body.substr(content + 21, digest - content - 21);
    if (body.substr(digest + 13) != Md5Base64(message + config.Key("cainiao_link_secret")))
        return LinkFailure("S21", "鉴权失败：签名不正确");
    // The sandbox account, or the access code the stand-in grant page hands out.
    if (provider != sandbox::kCainiaoProvider && provider != sandbox::kCainiaoAccessCode)
        return LinkFailure("S21", "鉴权失败：物流商未授权");
    if (auto answered = LinkWaybillCommand(messageType, message)) return *answered;
    if (messageType == "TMS_WAYBILL_GET") return numbers::LinkNumber(message);
    if (messageType != "TMS_WAYBILL_SUBSCRIPTION_QUERY") return LinkFailure("S02", "暂不支持此消息类型");
    const std::string courier = message == "{}" ? std::string() : QuotedValue(message, "cpCode");
    if (message != "{}" && courier.empty()) return LinkFailure("S01", "请求参数不完整");
    return JsonReply("{\"success\":\"true\",\"waybillApplySubscriptionCols\":[" +
                     SubscriptionsJson(kLinkStyle, numbers::Live(courier)) + "]}");
}

// ---- the express-data service

// Whether the request data names the sandbox courier account and its password.
bool ExpressAccountKnown(const std::string& data) {
    return QuotedValue(data, "ShipperCode", '\'') == sandbox::kExpressCourier &&
           QuotedValue(data, "CustomerName", '\'') == sandbox::kExpressCustomer &&
           QuotedValue(data, "CustomerPwd", '\'') == sandbox::kExpressPassword;
}

Reply ExpressData(const Config& config, const Request& request) {
    const std::string& body = request.body;
    const std::string head = "RequestData=";
    const size_t merchant = body.rfind("&EBusinessID=");
    const size_t type = body.find("&RequestType=", merchant == std::string::npos ? 0 : merchant);
    const size_t sign = body.find("&DataSign=", type == std::string::npos ? 0 : type);
    const size_t dataType = body.find("&DataType=", sign == std::string::npos ? 0 : sign);
    if (body.compare(0, head.size(), head) != 0 || merchant == std::string::npos || type == std::string::npos ||
        sign == std::string::npos || dataType == std::string::npos)
        return ExpressFailure(config, "101", "缺少必要参数");
    const std::string data = body.substr(head.size(), merchant - head.size());
    if (body.substr(merchant + 13, type - merchant - 13) != config.Key("ExpressDataMerchantId"))
        return ExpressFailure(config, "102", "商户ID不存在");
    const std::string expected =
        QByteArray::fromStdString(Md5Hex(data + config.Key("ExpressDataApiKey"))).toBase64().toStdString();
    if (body.substr(sign + 10, dataType - sign - 10) != expected) return ExpressFailure(config, "103", "签名错误");
    const std::string requestType = body.substr(type + 13, sign - type - 13);
    if (requestType == "1107") return ExpressAccountApplication(config, data);
    if (requestType != "1007" && requestType != "1127") return ExpressFailure(config, "104", "暂不支持此请求类型");
    if (!ExpressAccountKnown(data)) return ExpressFailure(config, "105", "电子面单账号或密码错误");
    if (requestType == "1007") return numbers::ExpressNumber(config, data);
    return JsonReply("{\"EBusinessID\":" + Quoted(config.Key("ExpressDataMerchantId")) +
                     ",\"Success\":true,\"ResultCode\":\"100\",\"AvailableNum\":" +
                     std::to_string(numbers::ExpressAvailable()) + ",\"Reason\":\"成功\"}");
}

// ---- the Pinduoduo router

Reply RouterError(int code, const std::string& message) {
    return JsonReply("{\"error_response\":{\"error_code\":" + std::to_string(code) +
                     ",\"error_msg\":" + Quoted(message) + ",\"request_id\":\"sandbox\"}}");
}

// The platform takes a call only within ten minutes of its own clock.
bool TimestampCurrent(const std::string& text) {
    long long sent = 0;
    if (text.empty() || text.size() > 12 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    sent = std::stoll(text);
    const long long now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return sent >= now - 600 && sent <= now + 600;
}

// The router signs the values as sent before "+" was written "%2B".
std::vector<std::pair<std::string, std::string>> RouterPairs(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (equals != std::string::npos) {
            std::string value = pair.substr(equals + 1);
            for (size_t at; (at = value.find("%2B")) != std::string::npos;) value.replace(at, 3, "+");
            pairs.emplace_back(pair.substr(0, equals), value);
        }
        start = end + 1;
    }
    return pairs;
}

Reply PddRouter(const Config& config, const Request& request) {
    auto pairs = RouterPairs(request.body);
    std::string sign, clientId, token, method, courier;
    std::vector<std::pair<std::string, std::string>> signed_;
    for (const auto& [key, value] : pairs) {
        if (key == "sign") {
            sign = value;
            continue;
        }
        signed_.emplace_back(key, value);
        if (key == "client_id") clientId = value;
        if (key == "access_token") token = value;
        if (key == "type") method = value;
        if (key == "wp_code") courier = value;
    }
    std::string secret;
    for (const char* pair : {"A", "B"})
        if (!clientId.empty() && clientId == config.Key(std::string("PddClientId") + pair))
            secret = config.Key(std::string("PddClientSecret") + pair);
    if (secret.empty()) return RouterError(10016, "client_id不存在");
    std::sort(signed_.begin(), signed_.end());
    std::string text = secret;
    for (const auto& [key, value] : signed_) text += key + value;
    text += secret;
    if (QByteArray::fromStdString(Md5Hex(text)).toUpper().toStdString() != sign) return RouterError(10017, "签名错误");
    if (!TimestampCurrent(PairValue(pairs, "timestamp")))
        return RouterError(10020, "timestamp参数错误，与服务器时间相差超过10分钟");
    if (token != sandbox::kPddToken) return RouterError(10019, "access_token已过期");
    if (auto answered = PddOrderMethod(config, method, pairs)) return *answered;
    if (auto answered = PddShipMethod(config, method, pairs)) return *answered;
    if (method == "pdd.goods.list.get") return PddGoodsList(pairs);
    if (method == "pdd.refund.address.list.get") return PddRefundAddresses();
    if (auto answered = PddWaybillCommand(method, pairs)) return *answered;
    if (method == "pdd.waybill.get") {
        const std::string param = PairValue(pairs, "param_waybill_cloud_print_apply_new_request");
        if (!param.empty()) return numbers::PddNumber(param);
        return RouterError(10001, "缺少参数param_waybill_cloud_print_apply_new_request");
    }
    if (method != "pdd.waybill.search") return RouterError(10000, "接口不存在");
    return JsonReply("{\"pdd_waybill_search_response\":{\"waybill_apply_subscription_cols\":[" +
                     SubscriptionsJson(kPddStyle, numbers::Live(courier)) + "],\"request_id\":\"sandbox\"}}");
}

}  // namespace

void AddWaybillEndpoints(EndpointTable& table, const Config& config) {
    table.Add("POST", "/qlkdata/qk/waybserch1.jsp", TaobaoSubscriptions);
    // One order's number, and the numbers of a batch run.
    table.Add("POST", "/qlkdata/qk/waybgeta1.jsp", numbers::ProxyNumber);
    table.Add("POST", "/qlkdata/qk/waybgeta.jsp", numbers::ProxyNumber);
    numbers::AddControlEndpoint(table);
    table.Add("POST", "/gateway/link.do", [config](const Request& r) { return LinkGateway(config, r); });
    table.Add("POST", "/api/Eorderservice", [config](const Request& r) { return ExpressData(config, r); });
    table.Add("POST", "/api/router", [config](const Request& r) { return PddRouter(config, r); });
    // Below the page folders of deploy.ini's [grant] defaults; the login and activation pages
    // of the other providers are the grant stand-ins (Grant.cpp).
    table.Add("GET", "/pdd/waybill/logistics/open-service",
              [](const Request&) { return HtmlPage("电子面单申请", "<p>这里是服务商的电子面单申请页面。</p>"); });
}

}  // namespace devserver
