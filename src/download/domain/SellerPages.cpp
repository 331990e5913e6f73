/*
 * Finds order data in a seller's list and detail pages by searching their GBK text for byte
 * markers, and lays a detail page over the stored rows of its order. ReadSoldList collects order
 * numbers, flags and one flat list of goods codes. ParseDetailPage turns a page into column lists,
 * or into a refusal naming what it lacks, and takes goods codes by the caller's goodsIndex, which
 * moves on one per goods line; orders therefore have to be parsed in the order of the codes.
 * MapDetailPage then sets those columns on rows and hands them to SettleOrder. Chinese text is
 * converted to UTF-8 once it is taken out.
 */
#include "download/domain/SellerPages.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/text/Gbk.h"
#include "platform/text/SysUtils.h"

namespace qlk::download {

namespace pagetext {

// Positions are 1-based and 0 means absent, so the position plus the marker's byte length is the
// first byte behind it. Lengths count GBK bytes, two for a Chinese character: ">昵称" is 5 long.
int Pos(std::string_view text, std::string_view marker) { return gbk::FindBytes(text, marker); }

// Keeps the text from byte p + k on: k equal to the marker's length lands just behind it, k = 1
// just behind its first byte. On a missing marker p is 0 and the text still loses its first k - 1
// bytes, so a caller that needs it whole must test with Pos first or keep a copy.
bool CutAt(std::string& text, std::string_view marker, int k) {
    const int p = Pos(text, marker);
    text = gbk::From(text, p + k);
    return p > 0;
}

// An absent marker and one at the very start both give an empty string; callers that must tell
// them apart check the cut before.
std::string TakeTo(std::string_view text, std::string_view marker) {
    const int p = Pos(text, marker);
    return p > 0 ? std::string(text.substr(0, p - 1)) : std::string();
}

// Keeps the marker's first byte, so "ab<c" up to "<" gives "ab<". A marker that is present thus
// yields at least one byte, and an empty result means it is absent.
std::string HeadTo(std::string_view text, std::string_view marker) {
    const int p = Pos(text, marker);
    return p > 0 ? std::string(text.substr(0, p)) : std::string();
}

}  // namespace pagetext

namespace {

using namespace pagetext;

// The page texts' markers are written here in UTF-8 and searched for in GBK.
std::string G(std::string_view utf8) { return gbk::FromUtf8(utf8); }

// The backslashes belong to the page text, where quotes of embedded data stand escaped. The cut
// lengths used with these markers depend on their size and may cover punctuation behind them:
// kLineMarker is 8 bytes and cut with 9, kQuantityMarker is 9 bytes and cut with 14. Change a
// marker and its cuts together.
const std::string kTagEnd = "\">";
const std::string kMemoMarker = "$1.0.$1.$1\">";
const std::string kLineMarker = "],\\\"id\\\"";
const std::string kStatusMarker = "2.$0.$0\">";
const std::string kPictureMarker = "\"pic\\\"";
const std::string kClosingPair = "\\\"";
const std::string kQuantityMarker = "\"quantity";
const std::string kPropertyMarker = "sku-mod__name";

// Nine bytes in GBK, which is why it is cut with 9. It is converted on the first call and kept for
// later ones.
const std::string& GoodsNameMarker() {
    static const std::string marker = G("宝贝详情\"");
    return marker;
}

// A text the page prints as a number, nothing else around it.
bool IsNumber(const std::string& text, double* value = nullptr) {
    // The caller's value is written only on success, so a default set beforehand survives a text
    // that is no number.
    double number = 0;
    if (text.empty() || !TryStrToFloat(text, number)) return false;
    if (value) *value = number;
    return true;
}

// Collects the markers a page lacks where a row needs them.
struct Missing {
    // Only the first absent name is kept, and empty means nothing is missing. Reading may go on
    // after a miss, because the page is refused at the end by this text.
    std::string what;
    void Need(bool present, std::string_view name) {
        if (!present && what.empty()) what = std::string(name);
    }
};

// A reading place in a page text that only moves on. Where each marker was found last is kept,
// so an order of many goods lines is searched through once, not once for every line.
class PageCursor {
public:
    // Holds a view, not a copy: the string behind it must outlive the cursor and stay unchanged.
    explicit PageCursor(std::string_view text) : text_(text) {}

    std::string_view Rest() const { return text_.substr(at_); }

    // As pagetext::Pos on the rest.
    int Pos(std::string_view marker) {
        // A kept hit is valid while it lies at or behind the cursor. With a hit at offset 500, a
        // cursor at 300 reuses it and returns 201, while a cursor at 501 searches again. A kept
        // "none" stays true because the cursor never moves back.
        Found& found = FoundOf(marker);
        if (found.from > at_ || (found.at != std::string_view::npos && found.at < at_)) {
            found.from = at_;
            found.at = text_.find(marker, at_);
        }
        return found.at == std::string_view::npos ? 0 : static_cast<int>(found.at - at_) + 1;
    }

    // As pagetext::CutAt on the rest.
    bool CutAt(std::string_view marker, int k) {
        const int p = Pos(marker);
        // Moves k - 1 bytes on a miss, as the string version does. The upper bound keeps at_
        // within the text, which substr in Rest needs in order not to throw.
        at_ = std::min(text_.size(), at_ + static_cast<size_t>(std::max(p + k, 1) - 1));
        return p > 0;
    }

    // As pagetext::TakeTo on the rest.
    std::string TakeTo(std::string_view marker) {
        const int p = Pos(marker);
        return p > 0 ? std::string(Rest().substr(0, p - 1)) : std::string();
    }

    // The rest's first `count` bytes, none when `count` is below 1.
    std::string Head(int count) const {
        return count < 1 ? std::string() : std::string(Rest().substr(0, static_cast<size_t>(count)));
    }

private:
    struct Found {
        std::string marker;
        // npos is greater than any cursor place, so a fresh entry forces the first search.
        size_t from = std::string_view::npos;  // where the search started
        size_t at = std::string_view::npos;    // the first occurrence from there; npos: none
    };
    Found& FoundOf(std::string_view marker) {
        for (Found& found : found_)
            if (found.marker == marker) return found;
        // The reference points into a vector that may grow on the next new marker, so it must not
        // be held across another FoundOf call.
        return found_.emplace_back(Found{std::string(marker)});
    }

    std::string_view text_;
    size_t at_ = 0;
    std::vector<Found> found_;
};

// Cuts the cursor past `count` tag ends: four for a property, two for an address line.
bool CutPastTagEnds(PageCursor& text, int count) {
    bool present = true;
    // The cut stands before the && so that it runs even after an earlier miss; the result is true
    // only if each tag end was found.
    for (int i = 0; i < count; ++i) present = text.CutAt(kTagEnd, 2) && present;
    return present;
}

std::string Utf8(std::string_view gbkText) { return gbk::ToUtf8(gbkText); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The columns a line's status text writes.
void AddStatus(std::vector<std::pair<std::string, Variant>>& row, const std::string& statusUtf8,
               const std::string& created, PageCursor& detail) {
    // Only the columns added here are written later. A status that matches no branch adds printime
    // but no statu.
    auto add = [&row](const char* column, Variant value) { row.emplace_back(column, std::move(value)); };
    if (statusUtf8 == "未发货") {
        add("statu", "等待发货");
    } else if (statusUtf8 == "已确认收货") {
        add("statu", "已成功");
        add("outb", 2);
        add("printime", created);
    } else if (statusUtf8 == "退款中") {
        add("statu", "等待发货");
        add("退款", "已申请");
        add("printime", created);
    } else if (statusUtf8 == "未确认收货") {
        add("statu", "已发货");
        add("printime", created);
    } else if (statusUtf8 == "未付款") {
        add("statu", "待付款");
    } else if (statusUtf8 == "已取消") {
        add("statu", "已关闭");
    } else if (statusUtf8.empty()) {
        add("statu", "等待发货");
        add("printime", created);
        // This moves the caller's line cursor, so the picture is searched for behind the refund
        // text. A closed refund writes an empty 退款, while an unknown text writes no such column.
        detail.CutAt("text", 7);
        const std::string refund = Utf8(detail.TakeTo("\""));
        if (refund == "退款中")
            add("退款", "已申请");
        else if (refund == "退款成功")
            add("退款", "已退款");
        else if (refund == "退款关闭")
            add("退款", "");
    } else {
        add("printime", created);
    }
}

// The joined property texts of the line whose goods section `section` starts; the section is
// consumed up to them. Empty optional when the line shows no property.
std::optional<std::string> ReadProperties(PageCursor& section) {
    if (section.Pos(kPropertyMarker) == 0) return std::nullopt;
    auto nextProperty = [&section] {
        section.CutAt(kPropertyMarker, 13);
        CutPastTagEnds(section, 4);
        return section.TakeTo("<");
    };
    std::string joined = nextProperty();
    for (;;) {
        // Both positions carry the same 13, so 13 itself means not found. A property at 200 and
        // the next goods name at 150 give a = 213 and b = 163: the property belongs to a later
        // line and the loop stops.
        const int a = section.Pos(kPropertyMarker) + 13;
        const int b = section.Pos(GoodsNameMarker()) + 13;
        if (a == 13 || (b > 13 && b < a)) break;
        joined += nextProperty();
    }
    return Utf8(joined);
}

// Holds GBK bytes as cut from the page. addressField ends at the comma, while addressText runs on
// through the postcode, because AddAddressParts needs the space before that comma.
struct Recipient {
    std::string name, phone, mobile, landline, addressField, addressText;
};

// The recipient of the address line (GBK): "name，phone，[landline，]address ，postcode".
Recipient ReadRecipient(const std::string& line) {
    static const std::string comma = G("，");
    auto field = [](std::string_view text) {
        const size_t at = text.find(comma);
        return std::string(at == std::string_view::npos ? text : text.substr(0, at));
    };
    auto after = [](std::string_view text) {
        const size_t at = text.find(comma);
        return at == std::string_view::npos ? std::string() : std::string(text.substr(at + comma.size()));
    };
    auto lessPrefix = [](std::string text) { return StartsWith(text, "86-") ? text.substr(3) : text; };
    Recipient r;
    r.name = field(line);
    const std::string rest = after(line);
    r.phone = lessPrefix(field(rest));
    const std::string third = after(rest);
    const std::string thirdField = third.find(comma) == std::string::npos ? std::string() : field(third);
    // Decides whether the third field is a landline: it starts with 8 (as in "86-") or 0, or is
    // shorter than two bytes, as when left blank. The address then starts one field later, and
    // phone joins both numbers, "86-0571-1" and "86-139" giving "0571-1 139".
    if (StartsWith(third, "8") || StartsWith(third, "0") || thirdField.size() < 2) {
        r.mobile = r.phone;
        r.landline = lessPrefix(thirdField);
        r.phone = r.landline + " " + r.mobile;
        r.addressText = after(third);
        // Without a landline field the single number goes to mobile when it starts with 1,
        // otherwise to landline; phone keeps it either way.
        r.addressField = field(r.addressText);
    } else {
        (StartsWith(r.phone, "1") ? r.mobile : r.landline) = r.phone;
        r.addressField = thirdField;
        r.addressText = third;
    }
    return r;
}

// The address text's space-separated parts: province, city, then district or town and detail.
void AddAddressParts(std::vector<std::pair<std::string, Variant>>& row, const std::string& text) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (int i = 0; i < 5; ++i) {
        const size_t space = from <= text.size() ? text.find(' ', from) : std::string::npos;
        // A part counts only when a space closes it, so the "，postcode" tail is dropped. Once no
        // space is left, from is put past the end and the remaining parts stay empty.
        if (space == std::string::npos) {
            parts.emplace_back();
            from = text.size() + 1;
        } else {
            parts.push_back(text.substr(from, space - from));
            from = space + 1;
        }
    }
    // Converted first because the words compared below are UTF-8 literals. "省 市 某镇 某路1号 ，000000"
    // has a town in third place: 区 becomes empty, town is 某镇 and the detail is the fourth part.
    // With a district in third place, town is the fourth part and the detail the fifth.
    const std::string third = Utf8(parts[2]);
    const bool town = third.find("镇") != std::string::npos || third.find("街道") != std::string::npos ||
                      third.find("乡") != std::string::npos || third.find("农场") != std::string::npos;
    row.emplace_back("省", Utf8(parts[0]));
    row.emplace_back("城市", Utf8(parts[1]));
    row.emplace_back("区", town ? std::string() : third);
    row.emplace_back("town", town ? third : Utf8(parts[3]));
    row.emplace_back("详细地址", Utf8(town ? parts[3] : parts[4]));
}

}  // namespace

// The list text is tested first, so a head that holds both texts counts as a list. An empty label
// switches the login test off.
ListPageKind RecognisePage(std::string_view headGbk, std::string_view cdnLabel) {
    if (Pos(headGbk, G("已卖出")) > 0) return ListPageKind::List;
    if (!cdnLabel.empty() && Pos(headGbk, G(cdnLabel)) > 0) return ListPageKind::Login;
    return ListPageKind::Unrecognised;
}

// Skips the first 29999 bytes, then takes one order per marker until none is left or the limit is
// reached. The total is read without cutting the text, so it may stand before or behind the
// orders.
SoldList ReadSoldList(std::string_view listHtmlGbk) {
    static const std::string totalMarker = "\"totalNumber";
    static const std::string orderMarker = "},\\\"id\\\"";
    static const std::string valueMarker = "\"value";
    SoldList list;
    std::string rest = gbk::From(listHtmlGbk, 30000);
    if (const int p = Pos(rest, totalMarker); p > 0) {
        list.totalFound = true;
        list.total = TakeTo(gbk::From(rest, p + 15), ",");
    }
    while (static_cast<int>(list.orderIds.size()) < kMaxListOrders) {
        const int p = Pos(rest, orderMarker);
        if (p == 0) break;
        // Starts one byte before the marker, where the flag digit stands; any other byte there
        // counts as flag 0.
        rest = gbk::From(rest, p - 1);
        const char flag = rest.empty() ? '\0' : rest[0];
        list.orderFlags.push_back(flag >= '0' && flag <= '9' ? flag - '0' : 0);
        // Flag (1), marker (8) and three bytes of punctuation make 12, so the number starts at
        // byte 13.
        rest = gbk::From(rest, 13);
        list.orderIds.push_back(TakeTo(rest, "\\"));
        const int next = Pos(rest, orderMarker);
        // Ends the search at the next order, so that its goods are not counted to this one.
        std::string segment = next > 0 ? rest.substr(0, next) : rest;
        while (Pos(segment, "itemInfo") > 0) {
            CutAt(segment, "itemInfo", 10);
            std::string code;
            if (const int v = Pos(segment, valueMarker); v > 0) {
                segment = gbk::From(segment, v + 11);
                code = Utf8(TakeTo(segment, "\\"));
            }
            // A goods entry without a value still adds an empty code. Codes are found by position
            // across all orders, so leaving one out would shift those of all later goods.
            if (static_cast<int>(list.goodsCodes.size()) < kMaxListGoods) list.goodsCodes.push_back(code);
        }
    }
    return list;
}

// The total counts only if its whole text is a number of at least 1; otherwise all orders found
// are read. A total of 3 with 20 found gives 3, a total of 50 gives 20.
int OrdersToRead(const SoldList& list) {
    const int found = static_cast<int>(list.orderIds.size());
    int total = 0;
    const std::string& t = list.total;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), total);
    if (!list.totalFound || error != std::errc() || end != t.data() + t.size() || total < 1) return found;
    return std::min(total, found);
}

// Cuts the order's own fields out of d one after another, then builds one row per goods line with
// three cursors. Misses are collected on the way; a single one empties the page's rows and sets
// refusal.
DetailPage ParseDetailPage(std::string_view detailHtmlGbk, DetailInputs& in) {
    DetailPage page;
    Missing missing;
    const std::string order = in.orderNo;
    // Kept so that a refused page puts goodsIndex back and a repeated reading gets the same codes.
    const int firstCode = in.goodsIndex;
    std::string d(detailHtmlGbk);

    // The order: nick, memo and message in the part before the nick, then freight and times.
    const int nickAt = Pos(d, G(">昵称"));
    missing.Need(nickAt > 0, "昵称");
    std::string a = gbk::Sub(d, 1, nickAt + 9);
    d = gbk::From(d, nickAt + 9);
    CutAt(d, kTagEnd, 2);
    const std::string nick = Utf8(TakeTo(d, "<"));
    std::optional<std::string> memo, message;
    if (Pos(a, kMemoMarker) > 0) {
        CutAt(a, kMemoMarker, 12);
        memo = Utf8(TakeTo(a, "<"));
    }
    if (Pos(a, G("留言：")) > 0) {
        CutAt(a, G("留言："), 5);
        CutAt(a, kTagEnd, 2);
        message = Utf8(TakeTo(a, "<"));
    }
    // The freight search uses d up, so d is put back afterwards and the times are searched from
    // the same place, wherever the freight stands.
    a = d;
    missing.Need(CutAt(d, ">(", 2) && CutAt(d, ":", 1), "运费");
    double freight = 0;
    missing.Need(IsNumber(TakeTo(d, "<"), &freight), "运费金额");
    d = a;
    // A cut of 1 on ">20" passes only the ">", so the time keeps its leading "20".
    missing.Need(CutAt(d, G(">创建"), 9) && CutAt(d, ">20", 1), "创建时间");
    const std::string created = Utf8(TakeTo(d, "<"));
    CutAt(d, G(">付款"), 9);
    // Stays at the creation time when no further ">20" follows.
    std::string paid = created;
    if (Pos(d, ">20") > 0) {
        CutAt(d, ">20", 1);
        paid = Utf8(TakeTo(d, "<"));
    }
    page.payTime = paid;
    missing.Need(CutAt(d, GoodsNameMarker(), 9) && CutAt(d, "_id", 1) && CutAt(d, ">", 1), "宝贝名称");
    const std::string firstGoodsName = Utf8(TakeTo(d, "<"));
    const std::string goodsSection = HeadTo(d, G("收款<"));
    missing.Need(!goodsSection.empty(), "收款");
    const std::string orderText = HeadTo(d, "payInfo");
    missing.Need(!orderText.empty(), "payInfo");

    // What every line of the order writes after its contents: the payment total and the recipient.
    std::vector<std::pair<std::string, Variant>> orderAfter;
    PageCursor total(orderText);
    // The payment total is optional: without it the column is left out and the page is not
    // refused.
    if (total.CutAt(G("收款<"), 5) && total.CutAt("<strong", 7) && total.CutAt(kTagEnd, 2)) {
        double paidTotal = 0;
        if (IsNumber(total.TakeTo("<"), &paidTotal)) orderAfter.emplace_back("付款总额", paidTotal);
    }
    PageCursor address(orderText);
    const bool addressFound = address.CutAt(G(">收货地址"), 9) && CutPastTagEnds(address, 2);
    const Recipient r = ReadRecipient(address.TakeTo("<"));
    orderAfter.emplace_back("昵称", nick);
    orderAfter.emplace_back("buyer_nick", nick);
    orderAfter.emplace_back("姓名", Utf8(r.name));
    orderAfter.emplace_back("name", Utf8(r.name));
    orderAfter.emplace_back("电话", Utf8(r.phone));
    orderAfter.emplace_back("手机", Utf8(r.mobile));
    orderAfter.emplace_back("固话", Utf8(r.landline));
    orderAfter.emplace_back("地址", Utf8(r.addressField));
    AddAddressParts(orderAfter, r.addressText);

    // The lines' data, their names and statuses in the goods section, each read on from the line before.
    PageCursor lines(orderText);
    PageCursor section(goodsSection);
    PageCursor names(goodsSection);
    // Runs at least once and passes one line marker each time. The lines cursor only moves
    // forward, so price, quantity, line number, refund text and picture must be read in this
    // order.
    for (int n = 1;; ++n) {
        DetailRow row;
        auto& before = row.beforeContents;
        auto add = [&before](const char* column, Variant value) { before.emplace_back(column, std::move(value)); };
        if (n == 1) {
            add("tid", order);
            add("订单号", order);
            add("旗帜", in.flag);
            if (memo) add("卖家备注", *memo);
            if (message) add("买家留言", *message);
            add("运费", freight);
        }
        add("orderno", n);
        add("ordercount", 1);
        add("channel", "TB");
        add("tid", order);
        add("订单号", order);
        add("creatime", created);
        add("paytime", paid);
        add("pay_time", paid);
        add("gid", 0);
        const bool priceFound = lines.CutAt("priceInfo", 14);
        const std::string price = lines.TakeTo("\\");
        missing.Need(priceFound && IsNumber(price), "单价");
        const bool quantityFound = lines.CutAt(kQuantityMarker, 14);
        const std::string quantity = lines.TakeTo("\\");
        missing.Need(quantityFound && IsNumber(quantity), "数量");
        // The text itself is stored; IsNumber above only checks it.
        add("单价", price);
        add("数量", quantity);
        add("总数量", quantity);
        missing.Need(lines.CutAt(kLineMarker, 9), "子订单号");
        row.oid = Utf8(lines.TakeTo(","));
        add("oid", row.oid);
        if (row.oid != order) add("odlb", 2);
        // Only looks ahead: section moves on in ReadProperties. Adding 8 to the 1-based position
        // gives the 0-based offset behind the 9-byte marker, and min keeps substr in range.
        const int statusAt = section.Pos(kStatusMarker);
        missing.Need(statusAt > 0, "状态");
        const std::string_view statusText =
            section.Rest().substr(std::min<size_t>(statusAt + 8, section.Rest().size()));
        AddStatus(before, Utf8(TakeTo(statusText, "<")), created, lines);
        if (auto properties = ReadProperties(section)) {
            add("properties", *properties);
            add("规格", *properties);
        }
        if (lines.Pos(kPictureMarker) > 0) {
            lines.CutAt(kPictureMarker, 9);
            // Drops the last 8 bytes before the closing pair: with the pair at position 30, 29
            // bytes precede it and 21 are kept. Without a pair, or with too short a text, nothing
            // is kept and pic is just "http:".
            std::string picture = lines.Head(lines.Pos(kClosingPair) - 9);
            std::erase(picture, '\\');
            add("pic", "http:" + Utf8(picture));
        } else {
            add("pic", "");
        }
        std::string goodsName = firstGoodsName;
        if (n > 1) {
            missing.Need(names.CutAt(GoodsNameMarker(), 9) && names.CutAt("_id", 1) && names.CutAt(">", 1), "宝贝名称");
            goodsName = Utf8(names.TakeTo("<"));
        }
        add("品名", goodsName);
        const bool more = lines.Pos(kLineMarker) > 0;

        auto& after = row.afterContents;
        after = orderAfter;
        // Checked after the line's own markers, so their names come first in the refusal.
        missing.Need(addressFound, "收货地址");
        const auto& codes = in.goodsCodes;
        const bool hasCode = codes && in.goodsIndex >= 0 && in.goodsIndex < static_cast<int>(codes->size());
        after.emplace_back("商家编码", hasCode ? (*codes)[in.goodsIndex] : std::string());
        ++in.goodsIndex;
        page.rows.push_back(std::move(row));
        if (!missing.what.empty() || !more) break;
    }
    page.refusal = missing.what;
    if (!page.refusal.empty()) {
        page.rows.clear();
        in.goodsIndex = firstCode;
    }
    return page;
}

// Compares scheme, host and port, but not the path. A port left out counts as -1, so an address
// with an explicit 443 does not match a base that has none.
bool OnSite(const std::string& url, const std::string& base) {
    const QUrl page(QString::fromStdString(url), QUrl::StrictMode);
    const QUrl site(QString::fromStdString(base), QUrl::StrictMode);
    return page.isValid() && site.isValid() && !site.host().isEmpty() &&
           page.scheme().compare(site.scheme(), Qt::CaseInsensitive) == 0 &&
           page.host().compare(site.host(), Qt::CaseInsensitive) == 0 && page.port(-1) == site.port(-1);
}

// Encodes reserved characters as well, so "12&3" becomes "12%263" and stays one query value.
std::string AddressPart(const std::string& orderNo) {
    return QUrl::toPercentEncoding(QString::fromStdString(orderNo)).toStdString();
}

// The key must occur exactly once, since queryItemValue returns just the first of several.
// Decoding fully matches a number written by AddressPart.
bool IsDetailPageOf(const std::string& url, const std::string& detailBase, const std::string& orderNo) {
    if (!OnSite(url, detailBase)) return false;
    const QUrlQuery query(QUrl(QString::fromStdString(url)));
    const QString key = QStringLiteral("biz_order_id");
    return query.hasQueryItem(key) && query.allQueryItemValues(key, QUrl::FullyDecoded).size() == 1 &&
           query.queryItemValue(key, QUrl::FullyDecoded).toStdString() == orderNo;
}

// Finds a row for each line, sets the columns in page order and lets SettleOrder finish. A refused
// page has no lines and passes on an empty list.
std::vector<OrderRow> MapDetailPage(const DetailPage& page, const std::string& orderNo, std::vector<OrderRow> stored,
                                    const std::function<std::string(OrderRow&)>& lineContents,
                                    const std::function<std::string(const std::vector<OrderRow>&)>& orderContents) {
    auto take = [&stored](const std::function<bool(const OrderRow&)>& wanted) {
        const auto held = std::find_if(stored.begin(), stored.end(),
                                       [&](const OrderRow& row) { return !row.IsNew() && wanted(row); });
        // Leaves a new row in place of the one taken, so the IsNew test keeps it from being given
        // to a second line.
        return held == stored.end() ? OrderRow() : std::exchange(*held, OrderRow());
    };
    // Each line on the row that holds it, wherever a merge put that row; the first line, held by
    // none, on the order's first row.
    std::vector<OrderRow> rows;
    for (const DetailRow& line : page.rows)
        rows.push_back(take([&](const OrderRow& row) { return !line.oid.empty() && row.Text("oid") == line.oid; }));
    // Runs after all lines were matched by oid; earlier, the first line could take a row that
    // belongs to a later one.
    if (!rows.empty() && rows.front().IsNew()) rows.front() = take([](const OrderRow&) { return true; });
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
        OrderRow& row = rows[i];
        for (const auto& [column, value] : page.rows[i].beforeContents) row.Set(column, value);
        // Must stand between the two loops: lineContents sees this line's name, quantity and
        // properties, but not yet the page's recipient and goods code. Without a function the
        // column is left alone.
        if (lineContents) row.Set("内件信息", lineContents(row));
        for (const auto& [column, value] : page.rows[i].afterContents) row.Set(column, value);
    }
    using namespace qlk::contents;
    return SettleOrder(std::move(rows), {Road::WebRead, LineForm::PerLine, orderNo, false, orderContents});
}

}  // namespace qlk::download
