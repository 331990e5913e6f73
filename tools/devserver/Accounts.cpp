// Users, notices and help: the shop's sub-accounts (read.jsp), the feedback and password mail
// (notebsv.php) and the help archives, each signed with the development key. The authorisation token (mytoken.jsp) is
// in Grant.cpp.
#include <cstdio>

#include "Endpoints.h"
#include "Zip.h"
#include "platform/net/Base64.h"
#include "platform/text/Signature.h"

namespace devserver {

namespace {

const char* kHelpPage =
    "<html><head><meta charset=\"utf-8\"><title>Quillark 帮助</title></head><body>"
    "<h3>Quillark 使用帮助</h3><ul>"
    "<li><a href=\"demo.html\">店铺授权</a></li><li><a href=\"demo1.html\">下载订单</a></li>"
    "<li><a href=\"demo2.html\">打印快递单</a></li><li><a href=\"demo3.html\">打印发货单</a></li>"
    "<li><a href=\"demo4.html\">发货</a></li><li><a href=\"demo6.html\">订单录入</a></li>"
    "<li><a href=\"demo7.html\">订单导入</a></li><li><a href=\"demo8.html\">数据备份</a></li>"
    "</ul><p>本地测试服务器提供的帮助页。</p></body></html>";

std::string DemoPage(const std::string& name) {
    return "<html><head><meta charset=\"utf-8\"><title>" + name + "</title></head><body><h3>" + name +
           "</h3><p>本地测试服务器提供的演示页。</p><p><a href=\"help.html\">返回帮助</a></p></body></html>";
}

}  // namespace

void AddAccountEndpoints(EndpointTable& table, const Config& config) {
    // Two sub-accounts of whichever shop asks with a token.
    table.AddBelow({"/qlkdata/qk/", "/qlkdata/"}, "POST", "read.jsp", [](const Request& request) {
        if (request.Field("sess").empty()) return Reply{.body = ""};
        return Reply{.body = "[{\"nick\":\"" + request.Field("user") + ":客服\"},{\"nick\":\"" + request.Field("user") +
                             ":仓库\"}]",
                     .contentType = "text/html; charset=utf-8"};
    });
    table.Add("POST", "/notebsv.php", [](const Request& request) {
        // The password mail has no mail server here: the developer reads it on the console.
        if (request.Field("val") == "6")
            std::fprintf(stderr, "devserver: mail to %s: %s\n", request.Field("username").c_str(),
                         request.Field("textarea").c_str());
        return Reply{.body = "ok"};
    });
    // Each help file with its signature beside it, made with the development key.
    auto addSigned = [&table, &config](const std::string& path, const std::string& bytes) {
        const std::string signature = Base64Encode(qlk::secure::SignEd25519(bytes, config.signingKeyPem)) + "\n";
        table.Add("GET", path,
                  [bytes](const Request&) { return Reply{.body = bytes, .contentType = "application/octet-stream"}; });
        table.Add("GET", path + ".sig",
                  [signature](const Request&) { return Reply{.body = signature, .contentType = "text/plain"}; });
    };
    addSigned("/help/help.zip", kHelpPage);
    for (const char* demo : {"demo", "demo1", "demo2", "demo3", "demo4", "demo6", "demo7", "demo8"})
        addSigned(std::string("/help/") + demo + ".zip",
                  StoredZip({{std::string(demo) + ".html", DemoPage(demo), 0644}}));
}

}  // namespace devserver
