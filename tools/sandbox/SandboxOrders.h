#pragma once
// The sandbox's shops, goods and orders, made the same way every time from their numbers, so the
// installer's seed and the stand-in server agree on them without sharing a file: the server
// finds a Taobao order by its recipient as the maker's server does, and serves the goods'
// pictures.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qlksandbox {

struct Goods {
    std::string platform;  // "TB", "PDD" or "" for goods sold outside the platforms
    std::string numIid;    // the platform's item id (the stand-in goods lists name the same)
    std::string picture;   // file name below the picture host's "pic/"
    std::string title;
    std::string shortName;
    std::vector<std::string> specs;
    double price;
    std::string code;      // merchant code
    std::uint32_t colour;  // 0xRRGGBB of its picture
    int shape;             // what its picture shows: 0 shirt, 1 cup, 2 bag, 3 shoe, 4 trousers, 5 box
};
const std::vector<Goods>& GoodsList();

struct Recipient {
    std::string name;
    std::string mobile;
    std::string phone;   // landline, often empty
    std::string detail;  // street, number and building; only the platform's own orders carry it here
};

// The Taobao shop's platform orders: their numbers and (unmasked) recipients.
int TaobaoOrderCount();
std::string TaobaoTid(int order);
Recipient TaobaoRecipient(int order);

struct Region {
    std::string province, city, district;
};

struct Shop {
    std::string user;     // tuser.用户名; empty for the local shop's orders
    std::string type;     // tuser.type
    std::string channel;  // shou.channel
};
// The Taobao shop, the Pinduoduo shop and a second Taobao shop whose orders only its platform
// holds until the first download.
const std::vector<Shop>& Shops();

// One row of table shou: column name to text value; a column left out stays empty (null).
using Row = std::map<std::string, std::string>;

// The order lines of every sandbox shop and of the local shop, all stages of their life:
// waiting, printed, shipped, finished, unpaid, closed, refunding, cash on delivery, merged and
// several-line orders. Times lie in the days before `now` ("yyyy-MM-dd HH:mm:ss", server time);
// pictures are addressed below `pictureBase` (ending in "/").
std::vector<Row> OrderLines(const std::vector<Region>& regions, const std::string& now, const std::string& pictureBase);
// The lines of one shop's orders as its platform holds them (user: the shop's 用户名), made as
// OrderLines makes them.
std::vector<Row> ShopOrderLines(const std::string& user, const std::vector<Region>& regions, const std::string& now,
                                const std::string& pictureBase);

// The orders of a shop (user: its 用户名) that the seed merges with a second order of the same
// buyer: the head order's number, its partner's, and whether a line of the partner is in refund.
struct MergedPair {
    std::string head, partner;
    bool partnerInRefund = false;
};
std::vector<MergedPair> MergedPairs(const std::string& user, const std::vector<Region>& regions);

// "yyyy-MM-dd HH:mm:ss" and the Unix seconds it names when read as UTC (the sandbox's times are
// the server zone's wall times).
std::time_t ParseTime(const std::string& text);
std::string FormatTime(std::time_t time);

// The region table's rows from code.tsv in a data folder; none when it cannot be read.
std::vector<Region> ReadRegions(const std::filesystem::path& dataDir);

}  // namespace qlksandbox
