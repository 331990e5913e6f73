// The shops' goods lists: the maker server's itemon.jsp / itemin.jsp for the sandbox Taobao shop
// (GBK, as the maker's server answers) and the router's pdd.goods.list.get for the sandbox
// Pinduoduo shop (UTF-8, by pages).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Endpoints.h"
#include "Sandbox.h"

namespace devserver {

namespace {

// Answers goods queries from two constant tables, so requests share no changing state. The Taobao
// listings are two POST endpoints over one builder and differ only in the flag they pass; the
// Pinduoduo listing is not registered here, because the router calls it directly. Both filter on
// onSale and join their JSON by hand: ids go in bare, as numbers, and titles go in unescaped, so a
// title added to a table must hold no quote or backslash.
struct SandboxGoods {
    const char* id;
    const char* title;
    bool onSale;
};

// The ids are the num_iid of the sandbox orders.
const SandboxGoods kTaobaoGoods[] = {
    {"520000000001", "夏季纯棉短袖T恤男宽松圆领", true},
    {"520000000002", "冰丝阔腿裤女高腰垂感", true},
    {"520000000003", "手工皂天然精油洁面", true},
    {"520000000004", "儿童卡通杯", false},
    {"520000000005", "帆布双肩包", false},
};

const SandboxGoods kPddGoods[] = {
    {"310000000001", "保温杯316不锈钢大容量", true},
    {"310000000002", "玻璃水杯带盖", true},
    {"310000000003", "杯刷长柄海绵", true},
    {"310000000004", "硅胶杯盖通用", false},
};

Reply TaobaoGoods(const Request& request, bool onSale) {
    if (request.Field("sess") != sandbox::kTaobaoSession)
        return GbkReply(R"({"error_response":{"code":27,"msg":"Invalid session","sub_code":"invalid-sessionkey"}})");
    std::string items;
    for (const SandboxGoods& goods : kTaobaoGoods) {
        if (goods.onSale != onSale) continue;
        // The comma is written before an item, and only once items holds one, so an empty list
        // stays valid JSON.
        items +=
            std::string(items.empty() ? "" : ",") + R"({"num_iid":)" + goods.id + R"(,"title":")" + goods.title + "\"}";
    }
    const char* response = onSale ? "items_onsale_get_response" : "items_inventory_get_response";
    // The total is counted over the table with the same test as the loop: 3 on sale, 2 in the
    // inventory.
    return GbkReply(std::string(R"({")") + response + R"(":{"items":{"item":[)" + items + R"(]},"total_results":)" +
                    std::to_string(std::count_if(std::begin(kTaobaoGoods), std::end(kTaobaoGoods),
                                                 [&](const SandboxGoods& g) { return g.onSale == onSale; })) +
                    "}}");
}

// std::stoi throws on text without leading digits or out of int range, which gives the fallback;
// "12x" still reads as 12.
int NumberOr(const std::string& text, int fallback) {
    try {
        return text.empty() ? fallback : std::stoi(text);
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

Reply PddGoodsList(const std::vector<std::pair<std::string, std::string>>& pairs) {
    // A missing is_onsale lists the goods on sale; only "0" asks for the others.
    const bool onSale = PairValue(pairs, "is_onsale") != "0";
    const int page = std::max(1, NumberOr(PairValue(pairs, "page"), 1));
    const int pageSize = std::clamp(NumberOr(PairValue(pairs, "page_size"), 10), 1, 100);
    std::vector<const SandboxGoods*> listed;
    for (const SandboxGoods& goods : kPddGoods)
        if (goods.onSale == onSale) listed.push_back(&goods);
    std::string items;
    // Page 2 of size 2 starts at index 2 and stops before 4, so it holds just the third of three
    // goods on sale. A page past the end is an empty list with the full total_count.
    for (std::size_t i = static_cast<std::size_t>((page - 1) * pageSize);
         i < listed.size() && i < static_cast<std::size_t>(page * pageSize); ++i)
        items += std::string(items.empty() ? "" : ",") + R"({"goods_id":)" + listed[i]->id + R"(,"goods_name":")" +
                 listed[i]->title + R"(","is_onsale":)" + (onSale ? "1" : "0") + "}";
    return Reply{.body = R"({"goods_list_get_response":{"goods_list":[)" + items + R"(],"total_count":)" +
                         std::to_string(listed.size()) + R"(,"request_id":"sandbox"}})",
                 .contentType = "application/json;charset=utf-8"};
}

void AddGoodsEndpoints(EndpointTable& table, const Config&) {
    table.Add("POST", "/qlkdata/qk/itemon.jsp", [](const Request& r) { return TaobaoGoods(r, true); });
    table.Add("POST", "/qlkdata/qk/itemin.jsp", [](const Request& r) { return TaobaoGoods(r, false); });
}

}  // namespace devserver
