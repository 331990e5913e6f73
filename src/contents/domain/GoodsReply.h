#pragma once
// Replies of the goods refresh: the maker server's itemon.jsp / itemin.jsp for Taobao shops and
// the router's pdd.goods.list.get for the others, read into goods ids and titles.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Json {
class Value;
}

namespace qlk::contents {

struct GoodsKeys {
    std::string id;     // "num_iid" or "goods_id"
    std::string title;  // "title" or "goods_name"
};
GoodsKeys GoodsKeysFor(const std::string& shopType);

struct GoodsItem {
    std::string zid;
    std::string title;  // program text
};

struct GoodsPage {
    std::vector<GoodsItem> items;
    // Elements of the goods arrays, the ones passed over included.
    std::size_t elements = 0;
    // "total_count" wherever it stands, when the reply gives one.
    std::optional<long long> totalCount;
    // The reply parsed only after it was converted from GBK.
    bool convertedToUtf8 = false;
    // An element names a goods id below zero: the walk stopped there and the reply is refused.
    bool negativeId = false;
};

// Parses the reply as received; when that fails, converts it from GBK to UTF-8 and parses
// again. Nothing when neither parses, a value is past the range it is read in, or a goods id is
// below zero.
std::optional<GoodsPage> ReadGoodsReply(const std::string& replyBytes, const GoodsKeys& keys);

// Walks a parsed reply: objects member by member, depth first; every array reached through
// objects is a goods array whose elements' own members give an id and a title. An element
// without a usable id or title is passed over; an id below zero stops the walk (negativeId).
void ShowJsonDataitem(const Json::Value& value, const std::string& name, const GoodsKeys& keys, bool convertedToUtf8,
                      GoodsPage& into);

// The goods id as catalogue text: an integral JSON number or a text of digits.
std::optional<std::string> GoodsIdText(const Json::Value& value);

// The router's largest page; a shop with more goods than kGoodsMaxPages pages is cut off.
constexpr int kGoodsPageSize = 100;
constexpr int kGoodsMaxPages = 200;

enum class GoodsFetch { Goods, NoGoods, Reauthorise, BadStructure };

struct GoodsFetchResult {
    GoodsFetch outcome = GoodsFetch::NoGoods;
    std::vector<GoodsItem> items;
    bool converted = false;
};

// Every page of a shop's shown list: a Taobao shop's comes in one reply, another shop's page by
// page of kGoodsPageSize from the router. `request(page)` gives a page's reply bytes and raises
// on a network failure. The goods are counted whole only after every page came: a short page or
// the total reached ends the list; a page that asks for authorisation or does not parse ends the
// refresh with no goods.
GoodsFetchResult FetchGoodsList(const std::string& shopType, const std::function<std::string(int page)>& request);

}  // namespace qlk::contents
