// The marketplace's seller centre as the web-page order reader sees it: a login page, the seller
// home it ends on, the sold-orders list and each order's detail page, over plain http on three
// host names of this machine (login.localhost, home.localhost, trade.localhost). Paths alone
// route here, so each host's pages keep a folder of their own; the login sets a host-only
// cookie on the login and trade hosts, as the browser takes none for "localhost" itself.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "Endpoints.h"

namespace devserver {

namespace {

std::atomic<int> listedOrders = 3;
std::atomic<int> sessionGeneration = 1;

std::string SessionCookie() { return "qlkweb=s" + std::to_string(sessionGeneration.load()); }

// The login's cookie as a seller who stays logged in gets it: kept for a month, so a browser
// profile that keeps cookies still holds the login at the next start.
std::string KeptLoginCookie() { return SessionCookie() + "; Path=/; Max-Age=2592000"; }

bool LoggedIn(const Request& request) { return request.cookie.find(SessionCookie()) != std::string::npos; }

std::string Port(const Config& config) { return config.origin.substr(config.origin.rfind(':') + 1); }

std::string HostBase(const Config& config, const std::string& host) {
    return "http://" + host + ".localhost:" + Port(config);
}

std::string LoginAddress(const Config& config) { return HostBase(config, "login") + "/weblogin/login.htm"; }

Reply ToLogin(const Config& config) { return Reply{.status = 302, .location = LoginAddress(config)}; }

// In standards mode, as the marketplace's pages are: the browser then hands the reader the whole
// document, the head with the login's CDN label and the list's data included, not only the body.
Reply Page(const std::string& html) {
    return Reply{.body = "<!DOCTYPE html>" + html, .contentType = "text/html; charset=utf-8"};
}

struct WebLine {
    std::string oid, title, itemId, code, price, quantity, colour, size, status;
};

struct WebOrder {
    std::string id, nick, memo, message, freight, created, paid, total, recipient;
    int flag = 0;
    std::vector<WebLine> lines;
};

// The status text a detail page shows for the list's status.
std::string StatusText(const std::string& auctionStatus) {
    if (auctionStatus == "SEND") return "未确认收货";
    if (auctionStatus == "SUCCESS") return "已确认收货";
    if (auctionStatus == "NOT_PAID") return "未付款";
    if (auctionStatus == "DROP") return "已取消";
    return "未发货";
}

// The made-up orders of the list: one, two or three goods lines, memos and messages now and then,
// a landline, a town in the address's third place.
std::vector<WebOrder> Orders(const std::string& auctionStatus) {
    static const char* const recipients[] = {
        "张三，86-13800000001，浙江省 杭州市 西湖区 文三路 100号 ，310000",
        "李四，86-13800000002，0-571-88886666，浙江省 杭州市 余杭区 五常街道 文一西路 ，311100",
        "王五，86-13800000003，江苏省 苏州市 周庄镇 中市街 8号 ，215300",
        "赵六，86-13800000004，广东省 广州市 从化区 太平镇 广场路 ，510900",
    };
    static const char* const goods[][3] = {
        {"儿童卡通杯", "600001", "CUP-01"}, {"陶瓷饭碗", "600002", "BOWL-02"}, {"不锈钢勺", "600003", "SPOON-03"}};
    const std::string status = StatusText(auctionStatus);
    std::vector<WebOrder> orders;
    for (int i = 1; i <= listedOrders.load(); ++i) {
        WebOrder order;
        order.id = std::to_string(3100000000LL + i);
        order.flag = i % 5;
        order.nick = "web_buyer" + std::to_string(i);
        if (i % 3 == 1) order.memo = "备注" + std::to_string(i);
        if (i % 2 == 0) order.message = "请尽快发货";
        order.freight = i % 4 == 0 ? "0.00" : "8.00";
        // Newest first, as the seller centre lists them: the reader moves the list's start date
        // back to the last order it read.
        const int day = std::max(1, 30 - i);
        order.created = "2026-11-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " 09:00:00";
        order.paid = order.created.substr(0, 11) + "09:05:00";
        order.recipient = recipients[i % 4];
        const int count = i % 3 + 1;
        double sum = 0;
        for (int n = 0; n < count; ++n) {
            const auto& g = goods[(i + n) % 3];
            WebLine line{count == 1 ? order.id : order.id + std::to_string(n + 1),
                         g[0],
                         g[1],
                         g[2],
                         std::to_string(10 + 5 * ((i + n) % 3)) + ".00",
                         std::to_string(n + 1),
                         n % 2 ? "蓝色" : "红色",
                         n == 1 ? "" : "L",
                         status};
            if (status == "未发货" && count == 3 && n == 2) line.status = "退款中";
            sum += std::stod(line.price) * (n + 1);
            order.lines.push_back(line);
        }
        order.total = std::to_string(static_cast<int>(sum) + (order.freight == "8.00" ? 8 : 0)) + ".00";
        orders.push_back(order);
    }
    return orders;
}

Reply SoldList(const Config& config, const Request& request) {
    if (!LoggedIn(request)) return ToLogin(config);
    const std::vector<WebOrder> orders = Orders(request.Field("auctionStatus"));
    std::string html =
        "<html><head><meta charset=\"utf-8\"><title>已卖出的宝贝</title>"
        "<meta name=\"spm-id\" content=\"tb-beacon-aplus\"><!-- ";
    html.append(30000, '.');
    html +=
        " --></head><body><h1>已卖出的宝贝</h1><script>var soldData = JSON.parse('{\\\"page\\\":{\\\"pageSize\\\":15,"
        "\\\"totalNumber\\\":" +
        std::to_string(orders.size()) + ",\\\"currentPage\\\":1},\\\"mainOrders\\\":[";
    for (size_t i = 0; i < orders.size(); ++i) {
        const WebOrder& order = orders[i];
        if (i) html += ",";
        html += "{\\\"extra\\\":{\\\"flag\\\":" + std::to_string(order.flag) + "},\\\"id\\\":\\\"" + order.id +
                "\\\",\\\"subOrders\\\":[";
        for (size_t n = 0; n < order.lines.size(); ++n) {
            const WebLine& line = order.lines[n];
            if (n) html += ",";
            html += "{\\\"itemInfo\\\":{\\\"title\\\":\\\"" + line.title +
                    "\\\",\\\"extra\\\":[{\\\"name\\\":\\\"商家编码\\\",\\\"value\\\":\\\"" + line.code + "\\\"}]}}";
        }
        html += "]}";
    }
    html += "]}');</script>";
    for (const WebOrder& order : orders) html += "<p>订单号：" + order.id + "</p>";
    html += "</body></html>";
    return Page(html);
}

Reply DetailPage(const Config& config, const Request& request) {
    if (!LoggedIn(request)) return ToLogin(config);
    const std::string id = request.Field("biz_order_id");
    for (const WebOrder& order : Orders("")) {
        if (order.id != id) continue;
        std::string html = "<html><head><meta charset=\"utf-8\"><title>交易详情</title></head><body>";
        if (!order.memo.empty())
            html +=
                "<div class=\"memo\"><span data-reactid=\".0.$1.0.$1.$1\">" + HtmlEscaped(order.memo) + "</span></div>";
        if (!order.message.empty())
            html += "<dl><dt>买家留言：</dt><dd class=\"msg\">" + HtmlEscaped(order.message) + "</dd></dl>";
        html += "<dl><dt>昵称：</dt><dd><a class=\"nick\">" + order.nick + "</a></dd></dl>";
        html += "<dl><dt>运费</dt><dd><em>(快递:" + order.freight + "</em>)</dd></dl>";
        html += "<dl><dt>创建时间：</dt><dd>" + order.created + "</dd></dl>";
        html += "<dl><dt>付款时间：</dt><dd>" + order.paid + "</dd></dl><div class=\"goods\">";
        std::string data;
        for (const WebLine& line : order.lines) {
            html += "<div class=\"item\"><a title=\"宝贝详情\" data-item_id=\"" + line.itemId + "\" href=\"" +
                    HostBase(config, "item") + "/" + line.itemId + "\">" + line.title + "</a>";
            html += "<span data-reactid=\".2.$0.$0\">" + line.status + "</span>";
            auto property = [&html](const std::string& name, const std::string& value) {
                html += "<div class=\"sku-mod__name\"><span class=\"k\">" + name +
                        "</span><span class=\"s\">：</span>"
                        "<span class=\"v\">" +
                        value + "</span></div>";
            };
            property("颜色分类", line.colour);
            if (!line.size.empty()) property("尺码", line.size);
            html += "</div>";
            if (!data.empty()) data += ",";
            data += "{\\\"priceInfo\\\":\\\"" + line.price + "\\\",\\\"quantity\\\":\\\"" + line.quantity +
                    "\\\",\\\"tags\\\":[],\\\"id\\\":" + line.oid + ",\\\"pic\\\":\\\"" + "//" +
                    "img.localhost:" + Port(config) + "/goods/" + line.itemId + ".jpg_sum.jpg\\\"}";
        }
        html += "</div><script>var lines = JSON.parse('[" + data + "]');</script>";
        html += "<dl><dt>实收款</dt><dd><strong class=\"pay\">" + order.total + "</strong></dd></dl>";
        html += "<dl><dt>收货地址：</dt><dd class=\"addr\"><span class=\"a\">" + order.recipient + "</span></dd></dl>";
        html += "<div id=\"payInfo\"></div></body></html>";
        return Page(html);
    }
    return Reply{.status = 404, .body = "no such order", .contentType = "text/plain"};
}

}  // namespace

void AddSellerCentreEndpoints(EndpointTable& table, const Config& config) {
    table.Add("GET", "/weblogin/login.htm", [config](const Request&) {
        return Page(
            "<html><head><meta charset=\"utf-8\"><title>登录</title>"
            "<meta name=\"assets\" content=\"//g.qlkcdn.localhost/login/\"></head><body>"
            "<h1>卖家登录</h1><form action=\"/weblogin/enter\" method=\"get\"><input name=\"user\" "
            "value=\"sandbox_seller\"><button id=\"login\" type=\"submit\">登录</button></form></body></html>");
    });
    // The login's session reaches the seller centre's host too, then the seller home opens.
    table.Add("GET", "/weblogin/enter", [config](const Request&) {
        return Reply{
            .status = 302, .location = HostBase(config, "trade") + "/webtrade/enter", .setCookie = KeptLoginCookie()};
    });
    table.Add("GET", "/webtrade/enter", [config](const Request&) {
        Reply reply = Page("<html><body><script>location.replace('" + HostBase(config, "home") +
                           "/webhome/index.htm');</script></body></html>");
        reply.setCookie = KeptLoginCookie();
        return reply;
    });
    table.Add("GET", "/webhome/index.htm", [](const Request&) {
        return Page("<html><head><meta charset=\"utf-8\"><title>卖家中心</title></head><body>卖家中心</body></html>");
    });
    table.Add("GET", "/webtrade/trade/itemlist/list_sold_items.htm",
              [config](const Request& request) { return SoldList(config, request); });
    table.Add("GET", "/webtrade/trade/detail/trade_order_detail.htm",
              [config](const Request& request) { return DetailPage(config, request); });
    // How many orders the list shows (0, 1, 3, 15, 16 ...), and a logout that ends every session.
    table.Add("", "/devserver/web", [](const Request& request) {
        if (const std::string orders = request.Field("orders"); !orders.empty())
            listedOrders = std::max(0, std::atoi(orders.c_str()));
        if (request.Field("logout") == "1") ++sessionGeneration;
        return Reply{.body = "ok", .contentType = "text/plain"};
    });
}

}  // namespace devserver
