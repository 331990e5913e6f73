// The template site (rept/<id>.zip), the custom-area ids of a seller (mystd.jsp) and stand-in
// pages of the Cainiao cloud print and the Taobao open platform's documents.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Endpoints.h"
#include "Sandbox.h"

namespace devserver {

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The ids of the catalogue the installer seeds (third column of data/report.tsv).
std::set<std::string> CatalogueIds(const fs::path& dataDir) {
    std::set<std::string> ids;
    std::ifstream in(dataDir / "report.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string cell;
        for (int column = 0; column < 3 && std::getline(cells, cell, '\t'); ++column)
            if (column == 2) ids.insert(cell);
    }
    return ids;
}

}  // namespace

void AddTemplateEndpoints(EndpointTable& table, const Config&) {
    const fs::path dataDir = DataDir();
    const std::set<std::string> ids = CatalogueIds(dataDir);
    // The template file of data/templates; print-component templates have none and, like
    // unknown ids, are not found.
    table.Add("GET", "/rept/*", [dataDir, ids](const Request& request) {
        const std::string name = request.path.substr(std::string("/rept/").size());
        const size_t dot = name.rfind(".zip");
        const std::string id = dot == std::string::npos || dot + 4 != name.size() ? "" : name.substr(0, dot);
        if (id.empty() || !ids.count(id))
            return Reply{.status = 404, .body = "no template " + name, .contentType = "text/plain"};
        const fs::path file = dataDir / "templates" / (id + ".rmf");
        if (!fs::exists(file))
            return Reply{.status = 404, .body = "no template file " + name, .contentType = "text/plain"};
        return Reply{.body = ReadFile(file), .contentType = "application/octet-stream"};
    });
    // A sandbox Taobao seller has a custom area on two standard templates; an empty token (the
    // local account) has none, and a token the server does not know is refused.
    table.AddBelow({"/qlkdata/qk/"}, "POST", "mystd.jsp", [](const Request& request) {
        const std::string session = request.Field("sess");
        if (session.empty()) return Reply{.body = "{}"};
        if (session != sandbox::kTaobaoSession && session != qlksandbox::kTaobaoSecondSession &&
            session != sandbox::kTmallSession)
            return Reply{
                .body = R"({"error_response":{"code":27,"msg":"Invalid session","sub_code":"invalid-sessionkey"}})"};
        return Reply{.body = "{\"1040\":880001,\"1041\":\"880002\"}"};
    });
    table.Add("GET", "/cloudprint/templates.htm", [](const Request& request) {
        return HtmlPage("菜鸟云打印模板（本地测试页）",
                        "<p>应用：" + HtmlEscaped(request.Field("appKey")) + "</p><p>此处列出商家的自定义区模板。</p>");
    });
    table.Add("GET", "/cloudprint/editor.htm", [](const Request& request) {
        return HtmlPage("菜鸟云打印模板编辑（本地测试页）", "<p>自定义区模板：" + HtmlEscaped(request.Field("id")) +
                                                                "</p><p>保存和发布后请清除打印组件缓存。</p>");
    });
    table.Add("GET", "/doc.htm", [](const Request& request) {
        return HtmlPage("菜鸟打印常见问题（本地测试页）",
                        "<p>文档编号：" + HtmlEscaped(request.Field("docId")) + "</p>");
    });
}

}  // namespace devserver
