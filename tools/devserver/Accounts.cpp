// Users, notices and help: the shop's sub-accounts (read.jsp), the feedback and password mail
// (notebsv.php) and the help archives. The authorisation token (mytoken.jsp) is in Grant.cpp.
#include <cstdio>

#include "Endpoints.h"
#include "Zip.h"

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

void AddAccountEndpoints(EndpointTable& table, const Config&) {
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
    table.Add("GET", "/help/help.zip",
              [](const Request&) { return Reply{.body = kHelpPage, .contentType = "application/octet-stream"}; });
    for (const char* demo : {"demo", "demo1", "demo2", "demo3", "demo4", "demo6", "demo7", "demo8"}) {
        const std::string archive = StoredZip({{std::string(demo) + ".html", DemoPage(demo), 0644}});
        table.Add("GET", std::string("/help/") + demo + ".zip", [archive](const Request&) {
            return Reply{.body = archive, .contentType = "application/octet-stream"};
        });
    }
}

}  // namespace devserver
