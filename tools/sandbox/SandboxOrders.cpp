/*
 * Generates the order rows of the sandbox shops and the local account, repeatably: equal regions,
 * time and picture base give equal rows on every run. OrderLines and ShopOrderLines each set up a
 * Builder, add orders shop by shop and then take the rows out. For each order the Builder seeds a
 * Dice from shop and order index, draws buyer, goods, state, address and times from it, and writes
 * one row per goods line. No draw depends on an earlier one, so TaobaoRecipient can recompute a
 * single order's buyer and MergedPairs can regenerate a shop's rows, and both agree with what was
 * written elsewhere.
 */
#include "SandboxOrders.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace qlksandbox {

namespace {

// Counts of head orders. Partner orders come on top of these and take the indices from the count
// upwards, so changing a count also moves its shop's partner orders to other indices and thus to
// other draws.
constexpr int kTaobaoOrders = 140;
constexpr int kPddOrders = 100;
constexpr int kLocalOrders = 40;
// Every this many Taobao or Pinduoduo orders one gets a second order of the same buyer, merged
// into it; every other such Pinduoduo order is in refund.
constexpr int kMergeEvery = 15;
// Integer division keeps whole groups of kMergeEvery: 140 / 15 gives 9 Taobao pairs, 100 / 15
// gives 6 Pinduoduo pairs.
constexpr int kMergedPairs = kTaobaoOrders / kMergeEvery;
constexpr int kPddMergedPairs = kPddOrders / kMergeEvery;

// A number drawn from `key`, the same on every run.
std::uint64_t Draw(std::uint64_t key) {
    // The splitmix64 step: neighbouring keys such as order 4 and order 5 give unrelated results.
    // The arithmetic is unsigned and wraps on purpose, and changing a constant changes all
    // generated data.
    std::uint64_t z = key + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Draws of one order: `salt` tells the purposes apart.
class Dice {
public:
    // Shop in the bits from 40 up, order in the low 32, so equal order indices of two shops start
    // from different bases. The cast to uint32_t keeps the order out of the shop's bits.
    Dice(int shop, int order) : base_(static_cast<std::uint64_t>(shop) << 40 | static_cast<std::uint32_t>(order)) {}
    // Stateless: the result depends on shop, order and salt, not on how many draws came before. A
    // new draw with an unused salt therefore leaves the existing data as it is, while reusing a
    // salt repeats the same number.
    std::uint64_t Next(std::uint64_t salt) const { return Draw(base_ * 1315423911ull + salt); }
    // Gives 0 to bound - 1. The bound must be positive, since it is the divisor.
    int Below(std::uint64_t salt, int bound) const {
        return static_cast<int>(Next(salt) % static_cast<std::uint64_t>(bound));
    }
    bool Chance(std::uint64_t salt, int percent) const { return Below(salt, 100) < percent; }

private:
    std::uint64_t base_;
};

// N is deduced from the array, so a longer list is drawn from in full, but the new length also
// changes which entries existing orders get.
template <typename T, size_t N>
const T& Pick(const T (&list)[N], const Dice& dice, std::uint64_t salt) {
    return list[dice.Below(salt, static_cast<int>(N))];
}

// The lists hold UTF-8 text. A further surname of two characters has to be added to MaskName as
// well, which otherwise cuts it after the first one.
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴",   "周",  "徐", "孙",
                                 "马", "朱", "胡", "郭", "何", "林", "罗", "高", "郑",   "梁",  "谢", "宋",
                                 "唐", "许", "韩", "冯", "邓", "曹", "彭", "曾", "欧阳", "司马"};
const char* const kGiven[] = {"伟",   "芳",   "娜",   "敏",   "静",   "丽",   "强",   "磊",   "军",
                              "洋",   "勇",   "艳",   "杰",   "娟",   "涛",   "明",   "超",   "秀英",
                              "霞",   "平",   "刚",   "桂英", "晓东", "子涵", "雨轩", "浩然", "欣怡",
                              "梓萱", "一诺", "思远", "佳琪", "建华", "文静", "海燕", "志强", "春梅"};
const char* const kNickWords[] = {"阳光", "小猫", "爱购物的", "快乐的", "追风", "星空", "柠檬", "甜心", "大白", "奶茶"};
const char* const kStreets[] = {"人民路", "解放路", "中山路", "建设路", "和平路", "文化路",
                                "新华路", "青年路", "胜利路", "长江路", "学府街", "滨江大道"};
// The empty entry leaves about one address in six with just street and number.
const char* const kBuildings[] = {"",          "3栋2单元501",    "阳光小区8幢1203室", "万达广场B座1602",
                                  "12号楼402", "锦绣花园5-2-301"};
const char* const kTowns[] = {"城关街道", "新城街道", "西湖街道", "南湖街道", "东风镇", "长安街道"};
const char* const kMessages[] = {"请发EMS",    "邮政寄送，谢谢", "周末送货",
                                 "请尽快发货", "不要放快递柜",   "送人的，不要放发票"};
const char* const kMemos[] = {"已核对地址", "老客户，送小礼品", "加急", "缺货待补", "改发顺丰"};
const char* const kRefunds[] = {"已申请", "已同意", "已退货", "已拒绝", "已退款"};
// The prefix starts each waybill number of the courier; AddOrder appends twelve drawn digits.
struct Courier {
    const char* name;
    const char* code;
    const char* prefix;
};
const Courier kCouriers[] = {
    {"中通快递", "ZTO", "75"}, {"圆通速递", "YTO", "YT"}, {"韵达快递", "YUNDA", "43"}, {"申通快递", "STO", "77"}};

std::string Money(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The lowest `count` decimal digits, padded with zeros on the left: 7 in two digits is "07", 123
// in two digits is "23". Full 64-bit draws can thus be passed in without reducing them first.
std::string Digits(std::uint64_t value, int count) {
    std::string text(static_cast<size_t>(count), '0');
    for (int i = count - 1; i >= 0; --i, value /= 10)
        text[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
    return text;
}

}  // namespace

// Reads the text as UTC, and FormatTime writes UTC, so a time survives the round trip unchanged
// whatever the machine's time zone. Parts absent from the text stay zero: a bare date means
// midnight.
std::time_t ParseTime(const std::string& text) {
    std::tm parts{};
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday, &parts.tm_hour,
                &parts.tm_min, &parts.tm_sec);
    // std::tm counts years from 1900 and months from 0.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return timegm(&parts);
}

std::string FormatTime(std::time_t time) {
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

namespace {

// Uses salts 1 to 7 and leaves `detail` unset; TaobaoRecipient fills that in. The mobile is a
// three-digit prefix plus eight digits. About 15 in 100 also get a landline of the form
// 0ddd-dddddddd, and MaskLandline relies on its hyphen.
Recipient MakeRecipient(const Dice& dice) {
    Recipient person;
    person.name = std::string(Pick(kSurnames, dice, 1)) + Pick(kGiven, dice, 2);
    const char* const prefixes[] = {"138", "139", "150", "151", "158", "186", "187", "135", "177", "199"};
    person.mobile = std::string(Pick(prefixes, dice, 3)) + Digits(dice.Next(4), 8);
    if (dice.Chance(5, 15)) person.phone = "0" + Digits(dice.Next(6) % 900 + 100, 3) + "-" + Digits(dice.Next(7), 8);
    return person;
}

// The Taobao partner order merged into head order `head`, or -1.
// The street, number and building of an order's recipient.
std::string AddressDetail(const Dice& dice) {
    // House numbers run from 1 to 880. Salt 33 picks the street, and AddOrder draws it again for
    // the masked address.
    return std::string(Pick(kStreets, dice, 33)) + std::to_string(1 + dice.Below(34, 880)) + "号" +
           Pick(kBuildings, dice, 35);
}

// The partner order merged into head order `head` of a shop of `orders` orders and `pairs`
// partners, or -1.
int MergedPartnerOf(int head, int orders, int pairs) {
    // Heads sit in the middle of each group of 15: 7, 22, 37 and so on. Taobao order 22 has pair
    // index 1 and so partner 140 + 1 = 141.
    if (head % kMergeEvery != kMergeEvery / 2) return -1;
    const int pair = head / kMergeEvery;
    // Drops a head in the incomplete last group: Pinduoduo order 97 matches the pattern but has
    // pair index 6, and just pairs 0 to 5 exist.
    return pair < pairs ? orders + pair : -1;
}

// Masked as the platform shows them in the seller's copy.
std::string MaskName(const std::string& name) {
    // Lengths in bytes: one of these characters takes three in UTF-8, so a two-character surname
    // needs six. 王秀英 becomes 王**, 欧阳伟 becomes 欧阳**.
    const size_t first = name.rfind("欧阳", 0) == 0 || name.rfind("司马", 0) == 0 ? 6 : 3;
    return name.substr(0, first) + "**";
}
// Hides the fourth to seventh digits: 13812345678 becomes 138****5678. The number must have at
// least seven characters, or substr throws.
std::string MaskPhone(const std::string& mobile) { return mobile.substr(0, 3) + "****" + mobile.substr(7); }
// Keeps the area code with its hyphen and the last four digits: 0571-88880001 becomes
// 0571-****0001. An empty number stays empty, so AddOrder can still tell that there is none.
std::string MaskLandline(const std::string& phone) {
    return phone.empty() ? phone : phone.substr(0, phone.find('-') + 1) + "****" + phone.substr(phone.size() - 4);
}

// The second Taobao shop's orders exist only on the platform: the seed leaves them to its first
// download.
enum ShopKind { kTaobao, kPdd, kLocal, kTaobaoSecond };
constexpr int kTaobaoSecondOrders = 30;

bool OnTaobao(ShopKind kind) { return kind == kTaobao || kind == kTaobaoSecond; }

// `goods` points into the static list of GoodsList, which lives until the program ends, so lines
// can be copied freely.
struct Line {
    const Goods* goods;
    std::string spec;
    int quantity;
};

// An order's drawn state. The defaults describe a paid order waiting to be sent with nothing done
// to it yet; refundedLine is -1 while no line is in refund.
struct Stage {
    std::string status = "等待发货";
    bool cod = false;
    bool printed = false;
    bool shipped = false;
    bool numbered = false;  // a waybill number without printing
    bool notePrinted = false;
    bool unpaid = false;
    int refundedLine = -1;
    std::string refund;
};

// `lines` is the number of the order's own goods lines, before a partner's are added, so a refund
// drawn here falls on one of its own lines.
Stage StageOf(const Dice& dice, ShopKind kind, int lines) {
    Stage stage;
    const int roll = dice.Below(20, 100);
    // One roll splits the orders: 8% sent, 7% finished, 5% unpaid, 4% closed, and the remaining
    // 76% keep waiting. A roll of 14 is finished, 15 is unpaid.
    if (roll < 8)
        stage.status = "已发货";
    else if (roll < 15)
        stage.status = "已成功";
    else if (roll < 20)
        stage.status = "待付款", stage.unpaid = true;
    else if (roll < 24)
        stage.status = "已关闭";
    // The flags below are drawn for waiting orders alone. For sent and finished ones AddOrder
    // derives waybill number and sent mark from the status.
    if (stage.status != "等待发货") return stage;
    stage.cod = kind != kPdd && dice.Chance(21, 6);
    stage.printed = dice.Chance(22, 22);
    // The flags keep to possible combinations: sent and note-printed need a printed waybill,
    // `numbered` excludes one, and a refund excludes a sent order.
    stage.shipped = stage.printed && dice.Chance(23, 40);
    stage.numbered = !stage.printed && dice.Chance(24, 12);
    stage.notePrinted = stage.printed && dice.Chance(25, 50);
    if (!stage.shipped && dice.Chance(26, 7)) {
        stage.refundedLine = dice.Below(27, lines);
        stage.refund = Pick(kRefunds, dice, 28);
    }
    return stage;
}

// Collects rows over several AddOrders calls. It keeps a reference to the regions, so the caller's
// list must outlive it and must not be empty, because each order draws an index below its size.
class Builder {
public:
    Builder(const std::vector<Region>& regions, const std::string& now, const std::string& pictureBase)
        : regions_(regions), now_(ParseTime(now)), pictureBase_(pictureBase) {}

    void AddOrders(ShopKind kind, int count) {
        for (int order = 0; order < count; ++order) AddOrder(kind, order);
    }

    // Moves the rows out, so it is the last call on a builder.
    std::vector<Row> Take() { return std::move(rows_); }

private:
    // A shop sells its platform's goods; the local shop sells everything.
    static std::vector<const Goods*> GoodsOf(ShopKind kind) {
        std::vector<const Goods*> sold;
        // Goods with an empty platform match neither shop and are sold by the local account alone,
        // which offers the whole list.
        for (const Goods& goods : GoodsList())
            if (kind == kLocal || goods.platform == (OnTaobao(kind) ? "TB" : "PDD")) sold.push_back(&goods);
        return sold;
    }

    // Uses the salts from `salt` to `salt` + 22. AddOrder passes 100, which keeps them clear of
    // its own salts below 70.
    std::vector<Line> LinesOf(ShopKind kind, const Dice& dice, std::uint64_t salt) const {
        const std::vector<const Goods*> sold = GoodsOf(kind);
        const int roll = dice.Below(salt, 100);
        const int count = roll < 75 ? 1 : roll < 93 ? 2 : 3;
        std::vector<Line> lines;
        const int first = dice.Below(salt + 1, static_cast<int>(sold.size()));
        for (int i = 0; i < count; ++i) {
            // Takes neighbours in the list, wrapping at its end. An order has at most three lines
            // and each shop sells at least four goods, so no goods appear twice within one order.
            const Goods& goods = *sold[static_cast<size_t>(first + i) % sold.size()];
            lines.push_back(
                {&goods,
                 goods.specs[static_cast<size_t>(dice.Below(salt + 2 + i, static_cast<int>(goods.specs.size())))],
                 dice.Chance(salt + 10 + i, 80) ? 1 : 2 + dice.Below(salt + 20 + i, 2)});
        }
        return lines;
    }

    // Writes one order, with its partner's lines if it has one. Recipient, address, nick, times
    // and waybill come from the head order's draws for all rows; the partner contributes its goods
    // lines and its order number.
    void AddOrder(ShopKind kind, int order) {
        const Dice dice(kind + 1, order);
        // The indices follow the order of Shops(). The local account has no shop, hence the null
        // pointer tested below.
        const Shop* shop = kind == kLocal ? nullptr : &Shops()[kind == kTaobao ? 0 : kind == kPdd ? 1 : 2];
        const Recipient person = kind == kTaobao ? TaobaoRecipient(order) : MakeRecipient(dice);
        std::vector<Line> lines = LinesOf(kind, dice, 100);
        const int partner = kind == kTaobao ? MergedPartnerOf(order, kTaobaoOrders, kMergedPairs)
                            : kind == kPdd  ? MergedPartnerOf(order, kPddOrders, kPddMergedPairs)
                                            : -1;
        const Stage stage = StageOf(dice, kind, static_cast<int>(lines.size()));
        // The partner order is a second order of the same buyer, merged while both wait.
        std::vector<std::string> orderNumbers(lines.size(), OrderNumber(kind, order));
        std::size_t partnerRefunded = SIZE_MAX;  // the partner's line in refund, if any
        // The partner is left out when the head is printed or no longer waiting, so not every head
        // that MergedPartnerOf accepts ends up with a pair.
        if (partner >= 0 && stage.status == "等待发货" && !stage.printed) {
            const Dice partnerDice(kind + 1, partner);
            // Must come before the partner's lines are added, as the size is then the index of its
            // first line. Pinduoduo heads 22, 52 and 82 have an odd pair index and get a partner
            // in refund.
            if (kind == kPdd && (order / kMergeEvery) % 2 == 1) partnerRefunded = lines.size();
            for (const Line& line : LinesOf(kind, partnerDice, 100)) {
                lines.push_back(line);
                orderNumbers.push_back(OrderNumber(kind, partner));
            }
        }

        const Region& region = regions_[static_cast<size_t>(dice.Below(30, static_cast<int>(regions_.size())))];
        const std::string town = dice.Chance(31, 35) ? Pick(kTowns, dice, 32) : "";
        const std::string detail = AddressDetail(dice);
        // The same salt as in AddressDetail, so the masked address shows the recipient's real
        // street and hides number and building.
        const std::string shownDetail = OnTaobao(kind) ? std::string(Pick(kStreets, dice, 33)) + "***" : detail;
        const std::string name = OnTaobao(kind) ? MaskName(person.name) : person.name;
        const std::string mobile = OnTaobao(kind) ? MaskPhone(person.mobile) : person.mobile;
        const std::string landline = OnTaobao(kind) ? MaskLandline(person.phone) : person.phone;
        const std::string nick =
            kind == kPdd ? "pdd" + Digits(dice.Next(36), 9)
            : dice.Chance(37, 40)
                ? "tb" + Digits(dice.Next(38), 8)
                : std::string(Pick(kNickWords, dice, 39)) + Pick(kGiven, dice, 40) + std::to_string(dice.Below(41, 99));

        // Paid between ten minutes and just under five days before `now_`; the order was created
        // up to half an hour earlier.
        const std::time_t paid = now_ - 600 - static_cast<std::time_t>(dice.Below(50, 5 * 24 * 60)) * 60;
        const std::time_t created = paid - dice.Below(51, 30 * 60);
        const std::time_t printed = now_ - 300 - static_cast<std::time_t>(dice.Below(52, 20 * 60)) * 60;
        const Courier& courier = Pick(kCouriers, dice, 53);
        const std::string waybill =
            stage.printed || stage.numbered || stage.status == "已发货" || stage.status == "已成功"
                ? courier.prefix + Digits(dice.Next(54), 12)
                : "";
        const double freight = dice.Chance(55, 70) ? 0 : 6 + 2 * dice.Below(56, 3);
        const double insurance = kind != kLocal && dice.Chance(57, 30) ? 0.5 * (1 + dice.Below(58, 4)) : 0;

        // The total is goods plus freight: two T-shirts at 39.90 with a freight of 6 make 85.80.
        // The insurance gets its own column and is not added.
        double total = freight, weight = 0;
        int quantity = 0;
        std::string contents;
        for (const Line& line : lines) {
            total += line.goods->price * line.quantity;
            weight += 0.3 * line.quantity;
            quantity += line.quantity;
            contents += (contents.empty() ? "" : " ") + line.goods->shortName + " " + line.spec + "*" +
                        std::to_string(line.quantity);
        }
        // Covers an order's own further lines as well as a partner's. In any other state there are
        // no sub rows, and each row repeats the order's full values.
        const bool merged = stage.status == "等待发货" && lines.size() > 1;
        int refundedLines = 0;

        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            const bool head = i == 0;
            const bool subRow = merged && !head;
            Row row;
            // All rows share the head's number here, while 订单号 keeps the number of the order the
            // line came from. MergedPairs finds partners by this difference.
            row["tid"] = orderNumbers[0];
            row["订单号"] = orderNumbers[i];
            // Numbered through all lines of the merged order: after a head with two lines, the
            // partner's first line ends in 03.
            row["oid"] = orderNumbers[i] + Digits(i + 1, 2);
            row["orderno"] = std::to_string(i + 1);
            row["ordercount"] = std::to_string(lines.size());
            row["gid"] = subRow ? "3" : "0";
            row["odlb"] = "1";
            row["channel"] = shop ? shop->channel : "OTHERS";
            if (shop) row["店铺"] = shop->user;
            row["statu"] = stage.status;
            row["type"] = stage.cod ? "cod" : "fixed";
            row["cod"] = stage.cod ? "1" : "0";
            row["trade_from"] = OnTaobao(kind) ? "WAP,WAP" : kind == kPdd ? "PDD" : "";
            row["旗帜"] = dice.Chance(60, 12) ? std::to_string(1 + dice.Below(61, 5)) : "0";
            // The refund column is set on refunded lines alone and is absent elsewhere;
            // MergedPairs tests for its presence, so an empty value would count as a refund.
            if (static_cast<int>(i) == stage.refundedLine || i == partnerRefunded) {
                row["退款"] = i == partnerRefunded ? kRefunds[0] : stage.refund;
                ++refundedLines;
            }
            row["buyer_nick"] = nick;
            row["昵称"] = subRow ? "" : nick;
            row["name"] = name;
            row["姓名"] = subRow ? "已合并" : name;
            row["手机"] = mobile;
            row["固话"] = landline;
            row["电话"] = subRow ? "" : mobile + (landline.empty() ? "" : " " + landline);
            row["省"] = region.province;
            row["城市"] = region.city;
            row["区"] = region.district;
            if (!town.empty()) row["town"] = town;
            row["详细地址"] = shownDetail;
            row["地址"] = subRow ? ""
                                 : region.province + " " + region.city + " " + region.district + " " +
                                       (town.empty() ? "" : town + " ") + shownDetail;
            row["国家"] = "中国";
            if (kind != kLocal) row["oaid"] = "oaid" + Digits(dice.Next(62), 16);
            const bool message = head && dice.Chance(63, 18);
            row["message"] = message ? "1" : "0";
            if (message) row["买家留言"] = Pick(kMessages, dice, 64);
            // Taobao orders 3, 13, 23 and so on always carry this note. It holds the full name and
            // mobile that TaobaoRecipient returns for the order, where the other columns hold
            // masked ones.
            if (head && kind == kTaobao && order % 10 == 3)
                row["卖家备注"] = "客户来电：" + person.name + " " + person.mobile;
            else if (head && dice.Chance(65, 12))
                row["卖家备注"] = Pick(kMemos, dice, 66);
            row["品名"] = line.goods->title;
            row["规格"] = line.spec;
            row["properties"] = line.spec;
            row["商家编码"] = line.goods->code;
            if (!line.goods->numIid.empty()) row["num_iid"] = line.goods->numIid;
            row["pic"] = pictureBase_ + line.goods->picture;
            row["单价"] = Money(line.goods->price);
            row["数量"] = std::to_string(line.quantity);
            // Amounts of the whole order stand on its head row and are zero on sub rows, so adding
            // up the rows counts them once. Unit price, quantity and weight below belong to the
            // line.
            row["总数量"] = subRow ? "0" : std::to_string(quantity);
            row["付款总额"] = subRow ? "0" : Money(total);
            row["运费"] = subRow ? "0" : Money(freight);
            row["运费险"] = subRow ? "0" : Money(insurance);
            row["其它"] = "0";
            row["代收金额"] = stage.cod && !subRow ? Money(total) : "0";
            row["保价金额"] = "0";
            row["内件信息"] = subRow ? "" : contents;
            row["总重"] = subRow ? "0" : Money(weight);
            row["重量"] = Money(0.3 * line.quantity);
            // A merged order's number stands on its head row, as the program writes one.
            if (!waybill.empty() && !subRow) {
                row["快递"] = courier.name;
                row["快递单号"] = waybill;
                row["cpcode"] = courier.code;
            }
            row["creatime"] = FormatTime(created);
            // An unpaid order has neither column, rather than an empty one.
            if (!stage.unpaid) row["pay_time"] = row["paytime"] = FormatTime(paid);
            row["快单打印"] = stage.printed ? "1" : "0";
            row["货单打印"] = stage.notePrinted ? "1" : "0";
            row["已发货"] = stage.shipped || stage.status == "已发货" || stage.status == "已成功" ? "1" : "0";
            if (stage.printed) {
                row["printime"] = FormatTime(printed);
                row["序号"] = std::to_string(1 + order % 200);
            }
            if (stage.shipped) row["sendtime"] = FormatTime(printed + 1800);
            // Printed and finished orders wait for the archive; the rest stay in the working store.
            row["outb"] = stage.printed || stage.status == "已发货" || stage.status == "已成功" ? "1" : "0";
            rows_.push_back(std::move(row));
        }
        // Every line of an order of several carries the order's refund summary, as the merge writes
        // it: the lists tell such an order's state by it alone.
        if (lines.size() > 1)
            for (size_t i = rows_.size() - lines.size(); i < rows_.size(); ++i)
                rows_[i]["refound"] = refundedLines == 0                                ? "0"
                                      : refundedLines == static_cast<int>(lines.size()) ? "2"
                                                                                        : "1";
    }

    // Also called for partner indices, so a partner's number follows the same scheme as a head's.
    // Local order 7 becomes M20231200007.
    static std::string OrderNumber(ShopKind kind, int order) {
        if (kind == kTaobao) return TaobaoTid(order);
        if (kind == kTaobaoSecond)
            return std::to_string(3120457000000000000ull + static_cast<std::uint64_t>(order) * 10009 +
                                  Draw(0x7C00 + static_cast<std::uint64_t>(order)) % 10000);
        if (kind == kPdd) return "231211-" + Digits(Draw(0xD00 + static_cast<std::uint64_t>(order)), 15);
        return "M" + Digits(20231200000ull + static_cast<std::uint64_t>(order), 11);
    }

    const std::vector<Region>& regions_;
    std::time_t now_;
    std::string pictureBase_;
    std::vector<Row> rows_;
};

}  // namespace

const std::vector<Goods>& GoodsList() {
    // The order and number of entries feed the draws: inserting goods changes what existing orders
    // contain.
    static const std::vector<Goods> goods = {
        {"TB",
         "520000000001",
         "goods-tshirt.jpg",
         "夏季纯棉短袖T恤男宽松圆领",
         "纯棉T恤",
         {"白色 L", "黑色 XL", "灰色 M"},
         39.9,
         "TS-001",
         0xF2F2F2,
         0},
        {"TB",
         "520000000002",
         "goods-trousers.jpg",
         "冰丝阔腿裤女高腰垂感",
         "阔腿裤",
         {"黑色 M", "杏色 L"},
         69.0,
         "KT-207",
         0xD9C2A0,
         4},
        {"TB",
         "520000000003",
         "goods-soap.jpg",
         "手工皂天然精油洁面",
         "手工皂",
         {"玫瑰 100g", "薰衣草 100g"},
         19.9,
         "SP-033",
         0xB58BD6,
         5},
        {"TB", "520000000004", "goods-toy.jpg", "儿童卡通杯", "卡通杯", {"蓝色", "粉色"}, 35.0, "TY-904", 0x6FB7F0, 5},
        {"TB",
         "520000000005",
         "goods-bag.jpg",
         "帆布双肩包",
         "双肩包",
         {"卡其色", "黑色"},
         89.0,
         "BAG-305",
         0xC8A165,
         2},
        {"PDD",
         "310000000001",
         "goods-flask.jpg",
         "保温杯316不锈钢大容量",
         "保温杯",
         {"500ml 白", "750ml 蓝"},
         59.0,
         "CUP-220",
         0x3D7DD8,
         1},
        {"PDD",
         "310000000002",
         "goods-glass.jpg",
         "玻璃水杯带盖",
         "玻璃杯",
         {"400ml", "600ml"},
         22.9,
         "GL-110",
         0x9FD8E8,
         1},
        {"PDD",
         "310000000003",
         "goods-brush.jpg",
         "杯刷长柄海绵",
         "杯刷",
         {"2支装", "5支装"},
         9.9,
         "BR-012",
         0xF2B441,
         5},
        {"PDD", "310000000004", "goods-lid.jpg", "硅胶杯盖通用", "杯盖", {"透明", "灰色"}, 6.8, "LD-007", 0xA9A9A9, 1},
        {"",
         "",
         "goods-shoe.jpg",
         "轻便透气跑步鞋",
         "跑步鞋",
         {"40码 灰", "42码 黑", "38码 粉"},
         159.0,
         "SH-410",
         0xE0574F,
         3},
        {"", "", "goods-mug.jpg", "陶瓷马克杯带盖勺", "马克杯", {"奶白", "雾蓝"}, 29.9, "MG-076", 0x8FC9C4, 1},
        {"", "", "goods-slipper.jpg", "居家防滑棉拖鞋", "棉拖鞋", {"38-39", "42-43"}, 25.8, "SL-031", 0x9B6FD1, 3},
    };
    return goods;
}

// 140 heads and 9 partners make 149, so indices 0 to 148 are valid for TaobaoTid and
// TaobaoRecipient.
int TaobaoOrderCount() { return kTaobaoOrders + kMergedPairs; }

std::string TaobaoTid(int order) {
    // The step of 10007 is larger than the drawn part, at most 9999, so numbers rise with the
    // order index and cannot collide.
    const std::uint64_t number = 3120456000000000000ull + static_cast<std::uint64_t>(order) * 10007 +
                                 Draw(0x7B00 + static_cast<std::uint64_t>(order)) % 10000;
    return std::to_string(number);
}

Recipient TaobaoRecipient(int order) {
    // A merged partner order is the same buyer's second order.
    if (order >= kTaobaoOrders) order = (order - kTaobaoOrders) * kMergeEvery + kMergeEvery / 2;
    // Must be seeded as in AddOrder, kind plus one, or the recipient would differ from the one in
    // the order rows.
    const Dice dice(kTaobao + 1, order);
    Recipient person = MakeRecipient(dice);
    person.detail = AddressDetail(dice);
    return person;
}

const std::vector<Shop>& Shops() {
    // Positions carry meaning: AddOrder and ShopOrderLines address the shops by index, so a new
    // shop belongs at the end.
    static const std::vector<Shop> shops = {
        {"沙箱淘宝店", "TB", "TB"}, {"沙箱拼多多店", "PIN_DUO_DUO", "PIN_DUO_DUO"}, {"沙箱淘宝二店", "TB", "TB"}};
    return shops;
}

// Gives the same rows for a shop as OrderLines does, and is the one source of the second Taobao
// shop's orders. A user not in Shops() gets an empty list.
std::vector<Row> ShopOrderLines(const std::string& user, const std::vector<Region>& regions, const std::string& now,
                                const std::string& pictureBase) {
    Builder builder(regions, now, pictureBase);
    if (user == Shops()[0].user) builder.AddOrders(kTaobao, kTaobaoOrders);
    if (user == Shops()[1].user) builder.AddOrders(kPdd, kPddOrders);
    if (user == Shops()[2].user) builder.AddOrders(kTaobaoSecond, kTaobaoSecondOrders);
    return builder.Take();
}

std::vector<MergedPair> MergedPairs(const std::string& user, const std::vector<Region>& regions) {
    std::vector<MergedPair> pairs;
    // The fixed time is harmless here, as it affects nothing but the time columns and no pair
    // depends on those.
    for (const Row& row : ShopOrderLines(user, regions, "2000-01-01 00:00:00", "")) {
        const std::string& tid = row.at("tid");
        const std::string& number = row.at("订单号");
        if (number == tid) continue;
        // A partner's lines follow one another, so comparing with the last pair is enough to list
        // a partner of several lines once.
        if (pairs.empty() || pairs.back().partner != number) pairs.push_back({tid, number, false});
        if (row.count("退款")) pairs.back().partnerInRefund = true;
    }
    return pairs;
}

// A file that cannot be opened gives an empty list, not an error. Orders pick regions by index, so
// reordering the file changes their addresses.
std::vector<Region> ReadRegions(const std::filesystem::path& dataDir) {
    std::ifstream in(dataDir / "code.tsv", std::ios::binary);
    std::vector<Region> regions;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        // The text after the last tab, which the loop leaves over; a line without tabs becomes a
        // single cell and is dropped below.
        cells.push_back(line.substr(start));
        if (cells.size() >= 3 && !cells[0].empty()) regions.push_back({cells[0], cells[1], cells[2]});
    }
    return regions;
}

std::vector<Row> OrderLines(const std::vector<Region>& regions, const std::string& now,
                            const std::string& pictureBase) {
    Builder builder(regions, now, pictureBase);
    builder.AddOrders(kTaobao, kTaobaoOrders);
    builder.AddOrders(kPdd, kPddOrders);
    builder.AddOrders(kLocal, kLocalOrders);
    return builder.Take();
}

}  // namespace qlksandbox
