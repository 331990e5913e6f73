// Commands on waybill numbers already issued: their print data again (waybgetcode.jsp,
// TMS_WAYBILL_UPDATE of only the courier and number, pdd.waybill.query.by.waybillcode), giving numbers back (the
// maker's proxy, the link gateway's TMS_WAYBILL_DISCARD, the router's pdd.waybill.cancel), updating their data
// (update1.jsp, TMS_WAYBILL_UPDATE, pdd.waybill.update), the courier area service's sorting marks, and the tracking and
// e-waybill records pages.
//
// Sandbox rules: a number that begins with "LS" has been collected by the courier and can neither
// be given back nor updated; a number given back once is refused the second time and cannot be
// updated; a number that begins with "NC" was taken without cash on delivery, which an update
// cannot add; a freight number (beginning "KY") cannot be updated through Pinduoduo.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Endpoints.h"
#include "Numbers.h"
#include "Sandbox.h"

namespace devserver {

using numbers::GiveBack;
using numbers::WasGivenBack;

namespace {

Reply TaobaoRefusal(const std::string& message, const std::string& subCode) {
    return JsonReply("{\"error_response\":{\"code\":15,\"msg\":\"Remote service error\",\"sub_code\":" +
                     Quoted(subCode) + ",\"sub_msg\":" + Quoted(message) + ",\"request_id\":\"sandbox\"}}");
}

Reply TaobaoCancel(const Request& request) {
    if (request.Field("sess") != sandbox::kTaobaoSession) return TaobaoRefusal("Invalid session", "invalid-sessionkey");
    if (request.Field("cp").empty()) return TaobaoRefusal("缺少快递公司编码", "isv.missing-parameter");
    if (const auto refusal = GiveBack(request.Field("outid"))) return TaobaoRefusal(*refusal, "isv.CANCEL_FAILED");
    return JsonReply("{\"cainiao_waybill_ii_cancel_response\":{\"cancel_result\":true,\"request_id\":\"sandbox\"}}");
}

Reply LinkRefusal(const std::string& code, const std::string& message) {
    return JsonReply("{\"success\":\"false\",\"errorCode\":" + Quoted(code) + ",\"errorMsg\":" + Quoted(message) + "}");
}

Reply RouterRefusal(int code, const std::string& message) {
    return JsonReply("{\"error_response\":{\"error_code\":" + std::to_string(code) +
                     ",\"error_msg\":" + Quoted(message) + ",\"request_id\":\"sandbox\"}}");
}

// Why the update of `number` with `message` is refused, or nothing.
std::optional<std::string> UpdateRefusal(const std::string& number, const std::string& message, bool pdd) {
    if (number.empty()) return "单号不能为空";
    if (number.rfind("LS", 0) == 0) return "快件已揽收，不允许更新";
    if (WasGivenBack(number)) return "单号已取消，不允许更新";
    if (number.rfind("NC", 0) == 0 && message.find("SVC-COD") != std::string::npos) return "不允许删除或增加新的服务";
    if (pdd && number.rfind("KY", 0) == 0) return "该快运单号不支持更新";
    if (message.find("recipient") == std::string::npos) return "收件人信息不能为空";
    return std::nullopt;
}

// Print data as the providers return it: a JSON text inside a string.
std::string PrintDataOf(const std::string& number, const std::string& message) {
    return Quoted(numbers::UpdatedPrintData(number, message));
}

Reply TaobaoUpdate(const Request& request) {
    if (request.Field("sess") != sandbox::kTaobaoSession) return TaobaoRefusal("Invalid session", "invalid-sessionkey");
    const std::string message = ProxyArgument(request);
    const std::string number = QuotedValue(message, "waybill_code");
    if (const auto refusal = UpdateRefusal(number, message, false)) return TaobaoRefusal(*refusal, "isv.UPDATE_FAILED");
    return JsonReply("{\"cainiao_waybill_ii_update_response\":{\"waybill_code\":" + Quoted(number) +
                     ",\"print_data\":" + PrintDataOf(number, message) + ",\"request_id\":\"sandbox\"}}");
}

// ---- the courier area service

// Sorting marks by the first digits of the region code: province, then city.
std::string MarkOf(const std::string& region) {
    static const std::vector<std::pair<std::string, std::string>> kMarks = {
        {"3101", "沪中"}, {"1101", "京东"}, {"4403", "深南"}, {"4401", "穗西"}, {"3301", "杭城"},
        {"31", "沪"},     {"11", "京"},     {"44", "粤"},     {"33", "浙"},     {"32", "苏"}};
    for (const auto& [prefix, mark] : kMarks)
        if (region.rfind(prefix, 0) == 0) return mark + " " + region.substr(0, 3) + "-" + region.substr(4);
    return "中转 " + region.substr(0, 3) + "-" + region.substr(4);
}

Reply BaseArea(const Request& request) {
    if (request.Field("msg_type") != "GET_AREA") return JsonReply("{\"status\":false,\"message\":\"msg_type错误\"}");
    const std::string region = request.Field("data");
    const bool digits = region.size() == 6 && region.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) return JsonReply("{\"status\":false,\"message\":\"区域编码不存在\",\"result\":null}");
    const std::string mark = MarkOf(region);
    return JsonReply("{\"status\":true,\"message\":\"\",\"result\":{\"mark\":" + Quoted(mark) +
                     ",\"printMark\":" + Quoted(mark + "-" + region.substr(3, 1)) + "}}");
}

// The print data of an issued number, for printing it again.
Reply TaobaoPrintData(const Request& request) {
    if (request.Field("sess") != sandbox::kTaobaoSession) return TaobaoRefusal("Invalid session", "invalid-sessionkey");
    const std::string number = QuotedValue(ProxyArgument(request), "waybill_code");
    const auto printData = numbers::IssuedPrintData(number);
    if (!printData) return TaobaoRefusal("面单号不存在", "isv.WAYBILL_NOT_EXIST");
    return JsonReply(
        "{\"cainiao_waybill_ii_query_by_waybillcode_response\":{\"modules\":{\"waybill_cloud_print_response\":[{"
        "\"print_data\":" +
        Quoted(*printData) + ",\"waybill_code\":" + Quoted(number) + "}]},\"request_id\":\"sandbox\"}}");
}

// A message of only the courier and the number asks for the number's print data.
bool AsksForPrintData(const std::string& message) {
    const QJsonObject asked = QJsonDocument::fromJson(QByteArray::fromStdString(message)).object();
    return asked.size() == 2 && asked.contains("cpCode") && asked.contains("waybillCode");
}

}  // namespace

std::optional<Reply> LinkWaybillCommand(const std::string& messageType, const std::string& message) {
    if (messageType == "TMS_WAYBILL_UPDATE") {
        const std::string number = QuotedValue(message, "waybillCode");
        if (AsksForPrintData(message)) {
            const auto printData = numbers::IssuedPrintData(number);
            if (!printData) return LinkRefusal("S17", "面单号不存在");
            return JsonReply("{\"success\":\"true\",\"waybillCode\":" + Quoted(number) +
                             ",\"printData\":" + Quoted(*printData) + "}");
        }
        if (const auto refusal = UpdateRefusal(number, message, false)) return LinkRefusal("S16", *refusal);
        return JsonReply("{\"success\":\"true\",\"waybillCode\":" + Quoted(number) +
                         ",\"printData\":" + PrintDataOf(number, message) + "}");
    }
    if (messageType != "TMS_WAYBILL_DISCARD") return std::nullopt;
    if (QuotedValue(message, "cpCode").empty()) return LinkRefusal("S01", "请求参数不完整");
    if (const auto refusal = GiveBack(QuotedValue(message, "waybillCode"))) return LinkRefusal("S15", *refusal);
    return JsonReply("{\"success\":\"true\",\"discardResult\":\"true\"}");
}

std::optional<Reply> PddWaybillCommand(const std::string& method,
                                       const std::vector<std::pair<std::string, std::string>>& pairs) {
    if (method == "pdd.waybill.update") {
        const std::string message = PairValue(pairs, "param_waybill_cloud_print_update_request");
        const std::string number = QuotedValue(message, "waybill_code");
        if (const auto refusal = UpdateRefusal(number, message, true)) return RouterRefusal(52002, *refusal);
        return JsonReply("{\"pdd_waybill_update_response\":{\"waybill_code\":" + Quoted(number) +
                         ",\"print_data\":" + PrintDataOf(number, message) + ",\"request_id\":\"sandbox\"}}");
    }
    if (method == "pdd.waybill.query.by.waybillcode") {
        const QJsonArray asked =
            QJsonDocument::fromJson(QByteArray::fromStdString(PairValue(pairs, "param_list"))).array();
        const std::string number = asked.at(0).toObject().value("waybill_code").toString().toStdString();
        const auto printData = numbers::IssuedPrintData(number);
        if (!printData) return RouterRefusal(52003, "面单号不存在");
        return JsonReply(
            "{\"pdd_waybill_query_by_waybillcode_response\":{\"modules\":[{\"object_id\":\"1\","
            "\"print_data\":" +
            Quoted(*printData) + ",\"waybill_code\":" + Quoted(number) + "}],\"request_id\":\"sandbox\"}}");
    }
    if (method != "pdd.waybill.cancel") return std::nullopt;
    if (PairValue(pairs, "wp_code").empty()) return RouterRefusal(10001, "wp_code不能为空");
    if (const auto refusal = GiveBack(PairValue(pairs, "waybill_code"))) return RouterRefusal(52001, *refusal);
    return JsonReply("{\"pdd_waybill_cancel_response\":{\"cancel_result\":true,\"request_id\":\"sandbox\"}}");
}

void AddWaybillCommandEndpoints(EndpointTable& table, const Config&) {
    table.Add("POST", "/qlkdata/qk/cancel1.jsp", TaobaoCancel);
    table.Add("POST", "/qlkdata/qk/update1.jsp", TaobaoUpdate);
    table.Add("POST", "/qlkdata/qk/waybgetcode.jsp", TaobaoPrintData);
    table.Add("", "/zto/api_utf8/baseArea", BaseArea);
    table.Add("GET", "/track/s", [](const Request& r) {
        return HtmlPage("快递查询", "<p>单号：" + HtmlEscaped(r.Field("q")) + "（" + HtmlEscaped(r.Field("cpcode")) +
                                        "）</p><p>本地测试服务器：已揽收，运输中。</p>");
    });
    table.Add("GET", "/track/", [](const Request&) { return HtmlPage("快递查询", "<p>请输入快递单号。</p>"); });
    table.Add("GET", "/taobao/wuliu/waybillsQuery.htm",
              [](const Request&) { return HtmlPage("电子面单记录", "<p>这里列出已取的电子面单。</p>"); });
}

}  // namespace devserver
