// What the order-detail window reaches: the couriers that reach an address (reacha.jsp), the
// unmasked recipient of Taobao orders (oaiddecrypt.jsp) and of Pinduoduo orders (the
// receiver-decryption service), the courier companies' branch-query pages and the web search.
//
// Stand-in ciphertexts and receiver ids are "~" + Base64 of the UTF-8 plain text + "~", so "+",
// "/" and "=" occur in them; a Taobao receiver id carries "name|mobile|phone|address_detail".
// The sandbox shop's own Taobao orders are revealed by their order number.
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "Endpoints.h"
#include "Sandbox.h"
#include "SandboxOrders.h"
#include "platform/net/Base64.h"
#include "platform/text/Gbk.h"

namespace devserver {

namespace {

Reply Answer(std::string body, const char* contentType) {
    Reply reply;
    reply.body = std::move(body);
    reply.contentType = contentType;
    return reply;
}
Reply Utf8Json(const std::string& json) { return Answer(json, "application/json; charset=utf-8"); }
Reply HtmlReply(const std::string& html) { return Answer(html, "text/html; charset=utf-8"); }

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// "%2B" is how the program sends "+" of a ciphertext; nothing else is encoded.
std::string PlusRestored(std::string text) {
    for (size_t at; (at = text.find("%2B")) != std::string::npos;) text.replace(at, 3, "+");
    return text;
}

// The plain text of a stand-in ciphertext; none when it is not one.
bool Deciphered(const std::string& cipher, std::string& plain) {
    if (cipher.size() < 3 || cipher.front() != '~' || cipher.back() != '~') return false;
    plain = Base64Decode(cipher.substr(1, cipher.size() - 2));
    return !plain.empty();
}

std::string JsonText(const std::string& text) { return Quoted(JsonEscaped(text)); }

// Couriers that do not reach addresses holding one of the words.
const std::map<std::string, std::vector<std::string>> kNotReaching = {
    {"tiantian", {"乡", "村"}},
    {"zhaijisong", {"乡", "村", "镇"}},
    {"kuaijiesudi", {"新疆", "西藏"}},
    {"suer", {"新疆", "西藏", "青海"}},
};

Reply Reachable(const Request& request) {
    const std::string address = qlk::gbk::ToUtf8(request.Field("adr"));
    std::string reply;
    for (const std::string& record : Split(request.Field("sn"), ';')) {
        const std::vector<std::string> parts = Split(record, ',');
        if (parts.size() < 2 || parts[0].empty()) continue;
        bool reaches = true;
        if (auto words = kNotReaching.find(parts[0]); words != kNotReaching.end())
            for (const std::string& word : words->second) reaches = reaches && address.find(word) == std::string::npos;
        if (reaches) reply += parts[0] + "," + parts[1] + ",;";
    }
    return Answer(reply, "text/html; charset=gbk");
}

// name|mobile|phone|address_detail of a stand-in receiver id, or of a sandbox Taobao order (whose
// address the seller's copy already shows); none for anything else.
std::vector<std::string> ReceiverOf(const std::string& oaid, const std::string& tid) {
    std::string plain;
    if (Deciphered(oaid, plain)) return Split(plain, '|');
    if (const auto recipient = sandbox::HeldRecipient(tid))
        return {recipient->name, recipient->mobile, recipient->phone};
    return {};
}

Reply TaobaoReceiver(const Request& request) {
    if (request.Field("sess") != sandbox::kTaobaoSession)
        return GbkReply(R"({"error_response":{"code":27,"msg":"Invalid session"}})");
    // argu=[{"oaid":"...","tid":"...","scene":"1002"}], the bytes that would end the field percent-encoded.
    const std::string argument = PercentDecoded(ProxyArgument(request));
    const std::vector<std::string> fields = ReceiverOf(QuotedValue(argument, "oaid"), QuotedValue(argument, "tid"));
    if (fields.size() < 3)
        return GbkReply(R"({"error_response":{"code":15,"msg":"Remote service error","sub_msg":"该订单不支持解密"}})");
    std::string receiver = R"({"name":)" + JsonText(fields[0]) + R"(,"mobile":)" + JsonText(fields[1]) +
                           R"(,"phone":)" + JsonText(fields[2]);
    if (fields.size() > 3) receiver += R"(,"address_detail":)" + JsonText(fields[3]);
    return GbkReply(R"({"top_oaid_decrypt_response":{"receiver_list":{"receiver":[)" + receiver + "}]}}}");
}

Reply PddReceiver(const Request& request) {
    if (request.Field("sess") != sandbox::kPddToken)
        return Utf8Json(R"({"success":false,"error_msg":"店铺授权已失效"})");
    std::string plain;
    if (!Deciphered(PlusRestored(request.Field("cryp")), plain))
        return Utf8Json(R"({"success":false,"error_msg":"密文不正确"})");
    return Utf8Json(R"({"success":true,"decrypted_data":)" + JsonText(plain) + "}");
}

// Where each company's page takes the pasted text and the query click, as screen offsets from
// the middle of the screen (x) and from its top (y); the courier window's bar is 34 pixels high.
struct PageLayout {
    const char* company;
    int inputDx, inputY, buttonDx, buttonY;
};
const std::map<std::string, PageLayout> kLayouts = {
    {"zto", {"中通", 116, 493, 360, 500}},        {"sto", {"申通", 27, 521, 150, 518}},
    {"best", {"百世", -335, 365, 138, 365}},      {"yunda", {"韵达", 261, 378, 406, 373}},
    {"fast", {"快捷", 218, 265, 338, 265}},       {"uc", {"优速", 180, 401, 68, 399}},
    {"tiantian", {"天天", -300, 489, -144, 489}}, {"yto", {"圆通", -100, 200, 100, 200}},
    {"sf", {"顺丰", -100, 200, 100, 200}},        {"zjs", {"宅急送", -100, 200, 100, 200}},
    {"deppon", {"德邦", -100, 200, 100, 200}},
};

std::string Placed(int dx, int y, int width) {
    return "position:absolute;left:calc(50% + " + std::to_string(dx - width / 2) +
           "px);top:" + std::to_string(y - 34 - 12) + "px;width:" + std::to_string(width) + "px;height:24px;";
}

Reply BranchPage(const Request& request, const std::string& imageHost) {
    // /couriers/<key>/<page path>
    const std::string rest = request.path.substr(std::string("/couriers/").size());
    const std::string key = rest.substr(0, rest.find('/'));
    const std::string page = rest.find('/') == std::string::npos ? std::string() : rest.substr(rest.find('/') + 1);
    const auto layout = kLayouts.find(key);
    if (layout == kLayouts.end()) {
        Reply missing = HtmlReply("no such courier");
        missing.status = 404;
        return missing;
    }
    const PageLayout& l = layout->second;
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + std::string(l.company) +
                       "网点查询</title></head><body style=\"margin:0;font:14px sans-serif\">"
                       "<div style=\"background:#c00;color:#fff;padding:10px 20px;font-size:20px\">" +
                       l.company + "快递 · 网点查询</div>";
    if (key == "sto" && page.rfind("Service/", 0) == 0) {
        // The customer-service page leads to the branch page; its pictures come from the image host.
        html += "<p style=\"padding:20px\">客户服务 <img src=\"http://" + HtmlEscaped(imageHost) +
                "/wd.png\" alt=\"网点查询\"></p></body></html>";
        return HtmlReply(html);
    }
    html += "<p style=\"padding:0 20px;color:#666\">请输入地区后点击查询（" + HtmlEscaped(page) +
            "）</p>"
            "<input id=\"q\" style=\"" +
            Placed(l.inputDx, l.inputY, 180) +
            "\" placeholder=\"省市区\">"
            "<button id=\"go\" style=\"" +
            Placed(l.buttonDx, l.buttonY, 80) +
            "\">查询</button>"
            "<div id=\"r\" style=\"position:absolute;left:20px;top:" +
            std::to_string(l.inputY + 30) +
            "px;font-size:16px;color:#060\"></div>"
            "<script>document.getElementById('go').onclick=function(){var q=document.getElementById('q').value;"
            "document.getElementById('r').textContent=q?('查询结果：'+q+' 由" +
            l.company + "快递'+q+'营业部派送，电话 0000-0000000'):'请输入地区';};</script></body></html>";
    return HtmlReply(html);
}

}  // namespace

std::optional<qlksandbox::Recipient> sandbox::HeldRecipient(const std::string& tid) {
    for (int order = 0; order < qlksandbox::TaobaoOrderCount(); ++order)
        if (qlksandbox::TaobaoTid(order) == tid) return qlksandbox::TaobaoRecipient(order);
    return std::nullopt;
}

void AddDetailEndpoints(EndpointTable& table, const Config& config) {
    table.AddBelow(kNoticeBases, "POST", "reacha.jsp", Reachable);
    table.AddBelow(kNoticeBases, "POST", "oaiddecrypt.jsp", TaobaoReceiver);
    for (const char* kind : {"receiverName", "receiverPhone", "receiverAddress"})
        table.Add("POST", std::string("/pdd/control/decrypt/v1/") + kind + "/", PddReceiver);
    const std::string host = config.origin.substr(config.origin.find("://") + 3);
    table.Add("GET", "/couriers/*", [imageHost = host + "/couriers/sto-img"](const Request& request) {
        return BranchPage(request, imageHost);
    });
    table.Add("GET", "/search/s", [](const Request& request) {
        return HtmlReply(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>搜索</title></head><body>"
            "<h3>搜索结果</h3><p id=\"wd\">" +
            HtmlEscaped(PercentDecoded(request.Field("wd"))) + "</p></body></html>");
    });
}

}  // namespace devserver
