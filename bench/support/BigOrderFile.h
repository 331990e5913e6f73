#pragma once
// The order files of a shop with years of orders, for the benchmarks that measure how the program
// scales with them: a working file of any number of order lines (the Taobao and the Pinduoduo
// sandbox shop and the local shop; one-line, several-line, merged and split orders; several
// couriers; refunds; waiting, printed, shipped and closed orders over a year) and an archive
// holding every archived line, as start-up leaves it. The same lines come out on every run.
//
// Making a million lines takes seconds: the pair of files is made once per layout and kept in a
// folder of the system's temporary folder, and each use copies it over a freshly installed
// program folder.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "SandboxOrders.h"

namespace qlkbench {

struct BigOrderSpec {
    long lines = 1000000;
    // The newest payment, in the server's time; payments spread over `days` days before it. The
    // default is the fake maker's server clock of the program's tests (2023-12-11 16:00).
    std::string newest = "2023-12-11 15:00:00";
    int days = 365;
    // Orders paid within this many days of the newest are still being worked on: most wait to be
    // printed (outb 0), some are printed (and archived), a few are refunded or closed. Older ones
    // are mostly shipped and archived.
    int recentDays = 2;
};

// The two shops whose orders the files hold besides the local shop's, as the sandbox names them.
inline constexpr const char* kBigTaobaoShop = "沙箱淘宝店";
inline constexpr const char* kBigPddShop = "沙箱拼多多店";

namespace bigorders {

// Raise when the generator's output changes: the cache is keyed by it.
inline constexpr int kGeneratorVersion = 1;

inline std::uint64_t Draw(std::uint64_t key) {
    std::uint64_t z = key + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Draws of one order; `salt` tells the purposes apart.
struct Dice {
    std::uint64_t order;
    std::uint64_t Next(std::uint64_t salt) const { return Draw(order * 1315423911ull + salt); }
    int Below(std::uint64_t salt, int bound) const {
        return static_cast<int>(Next(salt) % static_cast<std::uint64_t>(bound));
    }
    bool Chance(std::uint64_t salt, int percent) const { return Below(salt, 100) < percent; }
};

inline std::uint64_t Fnv(std::uint64_t hash, const std::string& text) {
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

struct Db {
    sqlite3* handle = nullptr;
    explicit Db(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
    }
    ~Db() { sqlite3_close(handle); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : sqlite3_errmsg(handle);
            sqlite3_free(error);
            throw std::runtime_error(message + " in: " + sql.substr(0, 200));
        }
    }
    std::vector<std::string> Texts(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(handle));
        std::vector<std::string> texts;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            texts.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(statement);
        return texts;
    }
    // Readies the file for a fill in bulk: no journal, a large cache and no index on shou, whose
    // statements are returned to be run once the rows are in.
    std::vector<std::string> ForBulkFill() {
        Exec("PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; PRAGMA cache_size=-262144");
        const std::string indexes = "from sqlite_master where type='index' and tbl_name='shou' and sql is not null";
        const std::vector<std::string> made = Texts("select sql " + indexes);
        for (const std::string& name : Texts("select name " + indexes)) Exec("DROP INDEX \"" + name + "\"");
        return made;
    }
};

// The layout of both files: a cache made for another layout is not used.
inline std::uint64_t LayoutKey(const std::filesystem::path& programDir) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const char* name : {"order.dba", "backup.dba"}) {
        Db db(programDir / name);
        for (const std::string& sql : db.Texts("select sql from sqlite_master where sql is not null order by name"))
            hash = Fnv(hash, sql);
    }
    return hash;
}

using qlksandbox::FormatTime;
using qlksandbox::ParseTime;

inline std::string Digits(std::uint64_t value, int count) {
    std::string text(static_cast<size_t>(count), '0');
    for (int i = count - 1; i >= 0; --i, value /= 10)
        text[static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
    return text;
}

inline std::string Money(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

struct Goods {
    const char* title;
    const char* shortName;
    const char* specs[3];
    double price;
    const char* code;
};
inline const Goods kGoods[] = {
    {"夏季纯棉短袖T恤男宽松圆领", "纯棉T恤", {"白色 L", "黑色 XL", "灰色 M"}, 39.9, "TS-001"},
    {"冰丝阔腿裤女高腰垂感", "阔腿裤", {"黑色 M", "杏色 L", "灰色 S"}, 69.0, "KT-207"},
    {"手工皂天然精油洁面", "手工皂", {"玫瑰 100g", "薰衣草 100g", "茶树 100g"}, 19.9, "SP-033"},
    {"儿童卡通杯", "卡通杯", {"蓝色", "粉色", "黄色"}, 35.0, "TY-904"},
    {"帆布双肩包", "双肩包", {"卡其色", "黑色", "军绿"}, 89.0, "BG-118"},
    {"加厚珊瑚绒毛毯", "毛毯", {"1.5x2m 灰", "2x2.3m 米", "1x1.5m 粉"}, 59.0, "HM-520"},
    {"不锈钢保温饭盒三层", "饭盒", {"三层", "双层", "单层"}, 45.8, "FH-302"},
    {"防滑浴室拖鞋", "拖鞋", {"38-39", "40-41", "42-43"}, 12.9, "TX-015"},
    {"蓝牙无线耳机降噪", "耳机", {"白色", "黑色", "蓝色"}, 129.0, "EJ-880"},
    {"硅胶手机壳", "手机壳", {"透明", "磨砂黑", "天蓝"}, 9.9, "SJ-066"},
    {"有机五常大米5kg", "大米", {"5kg", "10kg", "2.5kg"}, 79.0, "DM-005"},
    {"家用多功能剪刀", "剪刀", {"大号", "中号", "小号"}, 15.5, "JD-210"},
};
inline constexpr int kGoodsCount = sizeof kGoods / sizeof kGoods[0];

struct Region {
    const char* province;
    const char* city;
    const char* district;
    const char* station;  // the courier's sorting centre
};
inline const Region kRegions[] = {
    {"广东省", "深圳市", "南山区", "深圳转运中心"},       {"浙江省", "杭州市", "西湖区", "杭州转运中心"},
    {"江苏省", "南京市", "鼓楼区", "南京转运中心"},       {"北京", "北京市", "朝阳区", "北京转运中心"},
    {"上海", "上海市", "浦东新区", "上海转运中心"},       {"四川省", "成都市", "武侯区", "成都转运中心"},
    {"湖北省", "武汉市", "洪山区", "武汉转运中心"},       {"山东省", "青岛市", "市南区", "青岛转运中心"},
    {"河南省", "郑州市", "金水区", "郑州转运中心"},       {"福建省", "厦门市", "思明区", "厦门转运中心"},
    {"陕西省", "西安市", "雁塔区", "西安转运中心"},       {"辽宁省", "沈阳市", "和平区", "沈阳转运中心"},
    {"湖南省", "长沙市", "岳麓区", "长沙转运中心"},       {"广西壮族自治区", "南宁市", "青秀区", "南宁转运中心"},
    {"黑龙江省", "哈尔滨市", "南岗区", "哈尔滨转运中心"}, {"云南省", "昆明市", "五华区", "昆明转运中心"},
};
inline constexpr int kRegionCount = sizeof kRegions / sizeof kRegions[0];

struct Courier {
    const char* name;
    const char* code;
    const char* prefix;
};
inline const Courier kCouriers[] = {{"中通快递", "ZTO", "7730"},
                                    {"圆通速递", "YTO", "YT"},
                                    {"韵达快递", "YUNDA", "4312"},
                                    {"申通快递", "STO", "7760"},
                                    {"极兔速递", "JTSD", "JT"}};

inline const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐",  "孙",
                                        "马", "朱", "胡", "郭", "何", "林", "罗", "高", "郑", "梁", "欧阳"};
inline const char* const kGiven[] = {"伟", "芳",   "娜",   "敏",   "静",   "丽",   "强",   "磊",   "军",   "洋",
                                     "勇", "秀英", "晓东", "子涵", "雨轩", "浩然", "欣怡", "建华", "海燕", "志强"};
inline const char* const kStreets[] = {"人民路", "解放路", "中山路", "建设路",
                                       "和平路", "文化路", "新华路", "滨江大道"};
inline const char* const kMessages[] = {"请发中通", "周末送货", "请尽快发货", "不要放快递柜", "送人的，不要放发票"};
inline const char* const kMemos[] = {"已核对地址", "老客户，送小礼品", "加急", "缺货待补"};

template <typename T, size_t N>
const T& Pick(const T (&list)[N], const Dice& dice, std::uint64_t salt) {
    return list[dice.Below(salt, static_cast<int>(N))];
}

// The columns a line fills, in the order the insert binds them.
inline const char* const kColumns[] = {
    "tid",      "订单号",   "oid",      "orderno",  "ordercount", "gid",      "odlb",       "channel",  "店铺",
    "shop",     "statu",    "type",     "cod",      "trade_from", "旗帜",     "退款",       "refound",  "buyer_nick",
    "昵称",     "name",     "姓名",     "电话",     "手机",       "省",       "城市",       "区",       "地址",
    "详细地址", "国家",     "oaid",     "message",  "品名",       "规格",     "properties", "商家编码", "num_iid",
    "pic",      "单价",     "数量",     "总数量",   "付款总额",   "运费",     "内件信息",   "买家留言", "卖家备注",
    "快递",     "快递单号", "cpcode",   "目的地",   "集包地",     "重量",     "总重",       "序号",     "creatime",
    "pay_time", "paytime",  "printime", "sendtime", "快单打印",   "货单打印", "已发货",     "outb"};
inline constexpr int kColumnCount = sizeof kColumns / sizeof kColumns[0];

struct Line {
    int goods;
    int spec;
    int quantity;
};

// What becomes of an order: its status and how far printing and shipping got.
struct Stage {
    const char* status = "等待发货";
    bool printed = false;
    bool notePrinted = false;
    bool shipped = false;
    bool refunded = false;  // every line refunded
    int refundedLine = -1;  // one line refunded
};

inline Stage StageOf(const Dice& dice, bool recent, int lines) {
    Stage stage;
    const int roll = dice.Below(20, 100);
    if (recent) {
        if (roll < 70) return stage;  // waiting to be printed
        if (roll < 88) {
            stage.printed = true;
            stage.notePrinted = dice.Chance(21, 60);
            return stage;
        }
        if (roll < 94) {
            stage.refundedLine = dice.Below(22, lines);
            if (lines == 1) stage.refunded = true;
            return stage;
        }
        stage.status = roll < 97 ? "已关闭" : "待付款";
        return stage;
    }
    if (roll < 88) {
        stage.status = roll < 40 ? "已发货" : "交易成功";
        stage.printed = stage.shipped = true;
        stage.notePrinted = dice.Chance(21, 50);
        return stage;
    }
    if (roll < 93) {
        stage.status = "交易关闭";
        stage.refunded = true;
        stage.refundedLine = 0;
        return stage;
    }
    if (roll < 98) {
        stage.status = "已关闭";
        return stage;
    }
    // Left waiting for long: never printed, never archived.
    return stage;
}

class Filler {
public:
    Filler(sqlite3* db, const BigOrderSpec& spec) : db_(db), spec_(spec), newest_(ParseTime(spec.newest)) {
        std::string sql = "INSERT INTO shou (";
        std::string marks;
        for (int i = 0; i < kColumnCount; ++i) {
            sql += std::string(i ? "," : "") + "\"" + kColumns[i] + "\"";
            marks += i ? ",?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &insert_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    ~Filler() { sqlite3_finalize(insert_); }

    void Fill() {
        // Orders are made until the lines are there.
        for (long order = 0; written_ < spec_.lines; ++order) AddOrder(order);
    }

private:
    void AddOrder(long order) {
        const Dice dice{static_cast<std::uint64_t>(order) + 1};
        const int shopRoll = dice.Below(1, 100);
        const int shop = shopRoll < 55 ? 0 : shopRoll < 90 ? 1 : 2;  // Taobao, Pinduoduo, local
        const int lineRoll = dice.Below(2, 100);
        int lineCount = lineRoll < 75 ? 1 : lineRoll < 93 ? 2 : 3;
        // A second order of the same buyer merged into this one (Taobao, several lines).
        const bool merged = shop == 0 && lineCount > 1 && dice.Chance(3, 20);
        // A several-line order split into two parcels: the cut-off part under a new order number.
        const bool split = !merged && lineCount > 1 && dice.Chance(4, 6);
        lineCount = static_cast<int>(std::min<long>(lineCount, spec_.lines - written_));
        const std::time_t span = static_cast<std::time_t>(spec_.days) * 86400;
        // Payments follow the lines written, so the newest line is paid at the newest time.
        const std::time_t paid =
            newest_ - span + static_cast<std::time_t>((span * (written_ + 1)) / spec_.lines) - dice.Below(5, 600);
        const bool recent = newest_ - paid < static_cast<std::time_t>(spec_.recentDays) * 86400;
        const Stage stage = StageOf(dice, recent, lineCount);
        const std::time_t created = paid - dice.Below(6, 1800);
        const std::time_t printed = paid + 3600 + dice.Below(7, 20 * 3600);
        const std::time_t sent = printed + 1800 + dice.Below(8, 3600 * 6);
        const Courier& courier = Pick(kCouriers, dice, 9);
        const Region& region = Pick(kRegions, dice, 10);

        const std::string tid = shop == 0   ? "3" + Digits(180000000000000ull + static_cast<std::uint64_t>(order), 18)
                                : shop == 1 ? "231211-" + Digits(static_cast<std::uint64_t>(order), 15)
                                            : "M" + Digits(20230000000ull + static_cast<std::uint64_t>(order), 11);
        const std::string partnerTid = "4" + Digits(180000000000000ull + static_cast<std::uint64_t>(order), 18);
        const std::string splitTid = "M" + Digits(30230000000ull + static_cast<std::uint64_t>(order), 11);
        const std::string person = std::string(Pick(kSurnames, dice, 11)) + Pick(kGiven, dice, 12);
        const std::string mobile = "13" + Digits(dice.Next(13), 9);
        const bool masked = shop == 0;
        const std::string name = masked ? person.substr(0, 3) + "**" : person;
        const std::string phone = masked ? mobile.substr(0, 3) + "****" + mobile.substr(7) : mobile;
        const std::string detail =
            std::string(Pick(kStreets, dice, 14)) + std::to_string(1 + dice.Below(15, 880)) + "号";
        const std::string shownDetail = masked ? std::string(Pick(kStreets, dice, 14)) + "***" : detail;
        const std::string address =
            std::string(region.province) + " " + region.city + " " + region.district + " " + shownDetail;
        const std::string nick = shop == 1 ? "pdd" + Digits(dice.Next(16), 9) : "tb" + Digits(dice.Next(16), 8);
        const std::string waybill = stage.printed ? courier.prefix + Digits(dice.Next(17), 10) : "";

        std::vector<Line> lines;
        for (int i = 0; i < lineCount; ++i)
            lines.push_back({dice.Below(30 + i, kGoodsCount), dice.Below(40 + i, 3), dice.Chance(50 + i, 80) ? 1 : 2});
        double total = 0, weight = 0;
        int quantity = 0;
        std::string contents;
        for (const Line& line : lines) {
            const Goods& goods = kGoods[line.goods];
            total += goods.price * line.quantity;
            weight += 0.3 * line.quantity;
            quantity += line.quantity;
            contents += (contents.empty() ? "" : " ") + std::string(goods.shortName) + " " + goods.specs[line.spec] +
                        "*" + std::to_string(line.quantity);
        }
        const double freight = dice.Chance(60, 70) ? 0 : 6;
        total += freight;
        const int splitAt = split ? 1 : lineCount;
        const bool archived = stage.printed;
        const int refundedLines = stage.refunded ? lineCount : stage.refundedLine >= 0 ? 1 : 0;

        for (int i = 0; i < lineCount; ++i) {
            const Line& line = lines[static_cast<size_t>(i)];
            const Goods& goods = kGoods[line.goods];
            const bool cutOff = i >= splitAt;
            const int partLines = cutOff ? lineCount - splitAt : splitAt;
            const int inPart = cutOff ? i - splitAt : i;
            const bool head = inPart == 0;
            const std::string& lineTid = cutOff ? splitTid : tid;
            const std::string& platformOrder = merged && i > 0 ? partnerTid : tid;
            const bool refundedHere = stage.refunded || i == stage.refundedLine;
            Set(0, lineTid);
            Set(1, platformOrder);
            Set(2, platformOrder + Digits(static_cast<std::uint64_t>(i + 1), 2));
            Set(3, std::to_string(inPart + 1));
            Set(4, std::to_string(partLines));
            Set(5, head ? "0" : "3");
            Set(6, partLines > 1 ? (refundedLines > 0 ? "2" : "1") : "0");
            Set(7, shop == 0 ? "TB" : shop == 1 ? "PIN_DUO_DUO" : "OTHERS");
            if (shop == 2)
                Null(8);
            else
                Set(8, shop == 0 ? kBigTaobaoShop : kBigPddShop);
            if (shop == 2)
                Null(9);
            else
                Set(9, shop == 0 ? kBigTaobaoShop : kBigPddShop);
            Set(10, stage.status);
            Set(11, "fixed");
            Set(12, "0");
            Set(13, shop == 0 ? "WAP,WAP" : shop == 1 ? "PDD" : "");
            Set(14, dice.Chance(61, 10) ? "1" : "0");
            if (refundedHere)
                Set(15, "已退款");
            else
                Null(15);
            Set(16, partLines > 1 ? (refundedLines == lineCount ? "2" : refundedLines > 0 ? "1" : "0") : "0");
            Set(17, nick);
            Set(18, head ? nick : "");
            Set(19, name);
            Set(20, head ? name : "已合并");
            Set(21, head ? phone : "");
            Set(22, phone);
            Set(23, region.province);
            Set(24, region.city);
            Set(25, region.district);
            Set(26, head ? address : "");
            Set(27, shownDetail);
            Set(28, "中国");
            if (shop == 2)
                Null(29);
            else
                Set(29, "oaid" + Digits(dice.Next(62), 16));
            const bool message = head && dice.Chance(63, 18);
            Set(30, message ? "1" : "0");
            Set(31, goods.title);
            Set(32, goods.specs[line.spec]);
            Set(33, goods.specs[line.spec]);
            Set(34, goods.code);
            Set(35, "52000000" + Digits(static_cast<std::uint64_t>(line.goods), 4));
            Set(36, "http://127.0.0.1:9/pic/goods-" + std::to_string(line.goods) + ".jpg");
            Set(37, Money(goods.price));
            Set(38, std::to_string(line.quantity));
            Set(39, head ? std::to_string(quantity) : "0");
            Set(40, head ? Money(total) : "0");
            Set(41, head ? Money(freight) : "0");
            Set(42, head ? contents : "");
            if (message)
                Set(43, Pick(kMessages, dice, 64));
            else
                Null(43);
            if (head && dice.Chance(65, 12))
                Set(44, Pick(kMemos, dice, 66));
            else
                Null(44);
            if (waybill.empty() || !head) {
                Null(45);
                Null(46);
                Null(47);
                Null(48);
                Null(49);
            } else {
                Set(45, courier.name);
                Set(46, cutOff ? waybill + "1" : waybill);
                Set(47, courier.code);
                Set(48, region.city);
                Set(49, region.station);
            }
            Set(50, Money(0.3 * line.quantity));
            Set(51, head ? Money(weight) : "0");
            Set(52, stage.printed ? std::to_string(1 + order % 500) : "0");
            Set(53, FormatTime(created));
            if (std::string(stage.status) == "待付款") {
                Null(54);
                Null(55);
            } else {
                Set(54, FormatTime(paid));
                Set(55, FormatTime(paid));
            }
            if (stage.printed)
                Set(56, FormatTime(printed));
            else
                Null(56);
            if (stage.shipped)
                Set(57, FormatTime(sent));
            else
                Null(57);
            Set(58, stage.printed ? "1" : "0");
            Set(59, stage.notePrinted ? "1" : "0");
            Set(60, stage.shipped ? "1" : "0");
            Set(61, archived ? "2" : "0");
            Step();
        }
    }

    void Set(int column, const std::string& text) {
        sqlite3_bind_text(insert_, column + 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Set(int column, const char* text) { sqlite3_bind_text(insert_, column + 1, text, -1, SQLITE_STATIC); }
    void Null(int column) { sqlite3_bind_null(insert_, column + 1); }
    void Step() {
        if (sqlite3_step(insert_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(insert_);
        ++written_;
    }

    sqlite3* db_;
    const BigOrderSpec& spec_;
    std::time_t newest_;
    sqlite3_stmt* insert_ = nullptr;
    long written_ = 0;
};

// Fills the files of `dir` (freshly installed) with the lines described, in one
// transaction each, with the indexes built once after the rows.
inline void Generate(const std::filesystem::path& dir, const BigOrderSpec& spec) {
    Db orders(dir / "order.dba");
    const std::vector<std::string> indexes = orders.ForBulkFill();
    orders.Exec("BEGIN");
    for (const char* shop : {kBigTaobaoShop, kBigPddShop}) {
        const bool taobao = std::string(shop) == kBigTaobaoShop;
        orders.Exec(std::string("INSERT INTO tuser (用户名, 密码, cp, shopid, type, lb, sort, shop, ver) SELECT '") +
                    shop + "', '1', 1, '" + shop + "', '" + (taobao ? "TB" : "PIN_DUO_DUO") + "', '" +
                    (taobao ? "淘宝" : "拼多多") + "', " + (taobao ? "1" : "2") + ", '" + shop +
                    "', 1 WHERE NOT EXISTS (SELECT 1 FROM tuser WHERE 用户名='" + shop + "')");
    }
    Filler(orders.handle, spec).Fill();
    orders.Exec("COMMIT");
    // No statistics: the program's own files have none, and the planner must do without them.
    for (const std::string& sql : indexes) orders.Exec(sql);

    Db archive(dir / "backup.dba");
    const std::vector<std::string> archiveIndexes = archive.ForBulkFill();
    std::string columns;
    for (int i = 0; i < kColumnCount; ++i) columns += std::string(i ? "," : "") + "\"" + kColumns[i] + "\"";
    archive.Exec("ATTACH DATABASE '" + (dir / "order.dba").string() + "' AS working");
    archive.Exec("BEGIN; INSERT INTO shou (" + columns + ") SELECT " + columns +
                 " FROM working.shou WHERE outb=2 ORDER BY id; COMMIT");
    archive.Exec("DETACH DATABASE working");
    for (const std::string& sql : archiveIndexes) archive.Exec(sql);
}

inline std::filesystem::path CacheRoot() { return std::filesystem::temp_directory_path() / "qlkbench-orders"; }

}  // namespace bigorders

// The folder of the cached pair of files made for the layout of `installedDir`'s files (a freshly
// installed program folder) and `spec`; made when missing. Two benchmark programs that make it at
// the same time each make their own and one of them is kept.
inline std::filesystem::path CachedBigOrderFiles(const std::filesystem::path& installedDir, const BigOrderSpec& spec) {
    namespace fs = std::filesystem;
    std::uint64_t key = bigorders::LayoutKey(installedDir);
    key =
        bigorders::Fnv(key, std::to_string(bigorders::kGeneratorVersion) + "/" + std::to_string(spec.lines) + "/" +
                                spec.newest + "/" + std::to_string(spec.days) + "/" + std::to_string(spec.recentDays));
    const fs::path cached = bigorders::CacheRoot() / (std::to_string(spec.lines) + "-" + std::to_string(key));
    if (fs::exists(cached / "backup.dba")) return cached;
    fs::create_directories(bigorders::CacheRoot());
    std::string pattern = (bigorders::CacheRoot() / "making-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    const fs::path making = pattern;
    try {
        for (const char* name : {"order.dba", "backup.dba"}) fs::copy_file(installedDir / name, making / name);
        bigorders::Generate(making, spec);
        std::error_code taken;
        fs::rename(making, cached, taken);
        if (taken) fs::remove_all(making);  // made meanwhile by another program
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(making, ignored);
        throw;
    }
    return cached;
}

// Puts the big order files in place of the freshly installed ones of `programDir`.
inline void UseBigOrderFiles(const std::filesystem::path& programDir, const BigOrderSpec& spec) {
    namespace fs = std::filesystem;
    const fs::path cached = CachedBigOrderFiles(programDir, spec);
    for (const char* name : {"order.dba", "backup.dba"})
        fs::copy_file(cached / name, programDir / name, fs::copy_options::overwrite_existing);
}

}  // namespace qlkbench
