#pragma once
// The seller centre's sold-orders list and order detail pages, read as the web reader sees them:
// GBK text searched for fixed markers and cut at fixed byte offsets from them. Nothing here is
// parsed as HTML or JSON; a page that lacks what a row needs is refused before anything is written.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "download/domain/OrderRows.h"
#include "platform/data/Variant.h"

namespace qlk::download {

// Byte rules of the page texts (GBK). Positions count from 1; an absent marker is position 0.
namespace pagetext {
int Pos(std::string_view text, std::string_view marker);
// `text` from position p + k, p being the marker's position (from k when the marker is absent).
// False when the marker is absent.
bool CutAt(std::string& text, std::string_view marker, int k);
// `text` up to the marker, not including it; empty when absent.
std::string TakeTo(std::string_view text, std::string_view marker);
// `text` through the marker's first byte; empty when absent.
std::string HeadTo(std::string_view text, std::string_view marker);
}  // namespace pagetext

// A list page holds at most this many orders and goods lines; further markers are not read.
inline constexpr int kMaxListOrders = 15;
inline constexpr int kMaxListGoods = 150;

// What a list page's first 20000 characters show.
enum class ListPageKind {
    List,          // "已卖出": the sold-orders list
    Login,         // the marketplace's login page (it carries the CDN label)
    Unrecognised,  // neither
};
ListPageKind RecognisePage(std::string_view headGbk, std::string_view cdnLabel);

struct SoldList {
    bool totalFound = false;
    std::string total;  // digits as the page prints them
    std::vector<std::string> orderIds;
    std::vector<int> orderFlags;
    std::vector<std::string> goodsCodes;
};
// Reads order numbers, flags and merchant codes from the list page's HTML (GBK), from character
// 30000 on.
SoldList ReadSoldList(std::string_view listHtmlGbk);

// The number of orders the run reads: the total when it is a number within the orders found,
// else the orders found.
int OrdersToRead(const SoldList& list);

// One `shou` row of a detail page: the values written before the package contents are composed,
// and those written after.
struct DetailRow {
    std::string oid;  // the line's sub-order number; the first row is found by the order number
    std::vector<std::pair<std::string, Variant>> beforeContents;
    std::vector<std::pair<std::string, Variant>> afterContents;
};

struct DetailPage {
    // Empty when the page can be written; otherwise what was missing, for the log.
    std::string refusal;
    std::vector<DetailRow> rows;
    std::string payTime;  // of the order, as the page shows it
};

struct DetailInputs {
    std::string orderNo;
    int flag = 0;
    const std::vector<std::string>* goodsCodes = nullptr;
    int goodsIndex = 0;  // the next merchant code; advanced by one per line read
};

// Whether `url` lies on the site `base` names: the same scheme, host and port. Pages of any other
// site are not the seller centre's, whatever they hold.
bool OnSite(const std::string& url, const std::string& base);
// `orderNo` as it goes into a page address: every byte but the unreserved ones as %XX.
std::string AddressPart(const std::string& orderNo);
// Whether `url` is the detail page of `orderNo` on the site of `detailBase`: its biz_order_id,
// decoded, is the order's number.
bool IsDetailPageOf(const std::string& url, const std::string& detailBase, const std::string& orderNo);

// The rows of one order detail page (GBK HTML). Texts in the rows are UTF-8.
DetailPage ParseDetailPage(std::string_view detailHtmlGbk, DetailInputs& inputs);

// The rows a detail page writes of its order `orderNo`: its first line on the order's first stored
// row (`stored` as OrderStore::RowsOf gives them), each further line on the row that holds its
// sub-order number, else on a new row; each line's contents from `lineContents` between the
// values the page writes before and after them; all as the order rule lets them stand.
std::vector<OrderRow> MapDetailPage(const DetailPage& page, const std::string& orderNo, std::vector<OrderRow> stored,
                                    const std::function<std::string(OrderRow&)>& lineContents,
                                    const std::function<std::string(const std::vector<OrderRow>&)>& orderContents);

}  // namespace qlk::download
