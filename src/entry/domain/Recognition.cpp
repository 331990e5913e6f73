/*
 * Splits a pasted text into sender, recipient name, phones and region parts, and corrects the
 * region parts against the region table. Recognize cleans the text, cuts out the sender, completes
 * the province, takes out the phone and the name, and hands the rest to SplitAddress, which peels
 * it from the front. When no city comes out, SplitAddress calls Recognize again on a changed paste
 * box, with the shared RecognitionState counting the passes. The recognition works on GBK bytes
 * with positions from 1 and 0 for not found, so one Chinese character is 2 bytes. SplitPaste
 * separates goods from recipient and takes UTF-8.
 */
#include "entry/domain/Recognition.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "core/domain/KnownDistrict.h"
#include "core/domain/RegionCharacters.h"
#include "platform/text/Gbk.h"

namespace qlk::entry {

namespace {

using bytes::Range;
using bytes::RemoveFirst;
using bytes::Substring;
using qlk::gbk::Find;
using qlk::gbk::From;
using qlk::gbk::ReplaceAll;
using qlk::gbk::ReplaceFirst;

// The character-aligned search and replacements, after a byte search has found the pattern at all:
// most patterns are absent from most texts.
int FindAligned(std::string_view text, std::string_view sub) {
    // The second byte of one character and the first of the next can look like a third character,
    // so a byte hit is only a hint; no byte hit means no aligned hit either.
    return text.find(sub) == std::string_view::npos ? 0 : qlk::gbk::Find(text, sub);
}
std::string ReplaceFirstAligned(std::string_view text, std::string_view from, std::string_view to) {
    // A byte search finds an empty pattern everywhere, so it is turned away here. The removals
    // below count on that: an empty name, city or phone leaves the text unchanged.
    if (from.empty() || text.find(from) == std::string_view::npos) return std::string(text);
    return qlk::gbk::ReplaceFirst(text, from, to);
}
std::string ReplaceAllAligned(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty() || text.find(from) == std::string_view::npos) return std::string(text);
    return qlk::gbk::ReplaceAll(text, from, to);
}

// The source's literals are UTF-8 and the text is GBK, so a keyword must pass through here before
// it is compared with the text.
std::string G(std::string_view utf8) { return qlk::gbk::FromUtf8(utf8); }

std::vector<std::string> G(std::initializer_list<std::string_view> utf8) {
    std::vector<std::string> out;
    for (std::string_view word : utf8) out.push_back(G(word));
    return out;
}

// The field labels a pasted text may carry, each followed by its forms in traditional characters,
// as written and as the region names' reading leaves them, in GBK. A longer label goes before the
// shorter one it holds.
std::vector<std::string> FieldLabels() {
    // Taking 电话 out before 联系电话 would leave 联系 in the text as part of a name or address, hence the
    // order of the rows.
    const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> labels = {
        {"是:", {}},
        {"是：", {}},
        {"地址是", {}},
        {"联系方式", {"聯繫方式", "聯絡方式", "聯系方式"}},
        {"联系地址", {"聯繫地址", "聯絡地址", "聯系地址"}},
        {"联系电话", {"聯繫電話", "聯絡電話", "聯系電話"}},
        {"联系手机", {"聯繫手機", "聯絡手機", "聯系手機"}},
        {"固定电话", {"固定電話"}},
        {"座机", {"座機"}},
        {"固话", {"固話"}},
        {"收货人", {"收貨人"}},
        {"收件人", {}},
        {"收货", {"收貨"}},
        {"收件", {}},
        {"姓名", {}},
        {"邮寄", {"郵寄"}},
        {"电话号码", {"電話號碼"}},
        {"电话", {"電話"}},
        {"地址", {}},
        {"号码", {"號碼"}},
        {"手机号", {"手機號"}},
        {"手机", {"手機"}},
    };
    std::vector<std::string> words;
    auto add = [&words](const std::string& utf8) {
        // Each entry of the list removes one occurrence, so a word entered twice, as when a form
        // reads the same after conversion, would take out a second one.
        std::string word = G(utf8);
        if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
    };
    for (const auto& [label, traditional] : labels) {
        add(std::string(label));
        for (std::string_view form : traditional) {
            add(std::string(form));
            add(qlk::core::SimplifiedRegionCharacters(form));
        }
    }
    return words;
}

// The keywords of the routines in GBK, converted once.
struct Words {
    std::vector<std::string> labels = FieldLabels();
    std::string me = G("我:"), mine = G("我的"), colon = G("："), receive = G("收");
    std::vector<std::string> receivedMarks = G({"(收)", "（收）"});
    std::vector<std::string> receiveJoins = G({"收1", "收0", "收(0", "收（0", "收，", "收,", "收 ", "收\r\n"});
    // This list, municipalityShort and municipalities run in the same order and are paired by
    // index; CheckRegion also relies on 重庆市 standing at index 3.
    std::vector<std::string> doubled = G({"北京北京", "天津天津", "上海上海", "重庆重庆"});
    std::vector<std::string> municipalityShort = G({"北京", "天津", "上海", "重庆"});
    std::vector<std::string> municipalities = G({"北京市", "天津市", "上海市", "重庆市"});
    std::vector<std::string> senderWords = G({"发件人", "发货人", "寄件人"});
    std::string openParen = G("（"), closeParen = G("）"), comma = G("，"), pause = G("、"), semicolon = G("；"),
                stop = G("。");
    std::string province = G("省"), region = G("自治区"), city = G("市"), tibet = G("西藏"), xinjiang = G("新疆");
    std::string heilongjiang = G("黑龙江"), neimenggu = G("内蒙古"), zhangjia = G("张家"), ala = G("阿拉");
    std::string prefecture = G("自治州"), prefectureVariant = G("自制州"), zhou = G("州"), league = G("盟"),
                area = G("地区"), county = G("县"), district = G("区"), banner = G("旗");
    std::string town = G("镇"), township = G("乡"), street = G("街道"), mangshi = G("芒市");
    std::string company = G("公司"), courtyard = G("小区"), behalf = G("代");
    std::vector<std::string> addressMarks = G({"院", "街", "室", "楼", "号", "元", "层", "路", "局", "所"});
    std::vector<std::string> lateMarks = G({"院", "街", "室", "楼", "号", "元", "层"});
    std::vector<std::string> roadMarks = G({"路", "庄", "司"});
    std::vector<std::string> villageMarks = G({"村", "镇", "乡"});
    std::vector<std::string> nameSeparators = G({"。", "；", "、", "，", "\r\n"});
    std::vector<std::string> trailingSeparators = G({"，", "、", "；", "。", "  "});
    // Removed once each from the ends of a phone and from a name.
    std::vector<std::string> phoneEdgeMarks = G({" ", ",", "，", "\r\n", "、", "；", ";", "/", "\\", ".", "。"});
    std::vector<std::string> nameOnceMarks = G({"、", "；", ";", "/", "\\", "。", "."});
    std::vector<std::string> addressOnceMarks = G({"、", "；", ";", "/", "\\", ".", "。"});
};

const Words& W() {
    // Built on the first call and shared by the later ones, so the conversion to GBK is paid once.
    static const Words words;
    return words;
}

bool Contains(std::string_view text, std::string_view word) { return FindAligned(text, word) > 0; }
bool StartsWith(std::string_view text, std::string_view prefix) {
    // An empty prefix matches nothing here, unlike in the standard starts_with; CheckRegion uses
    // this to treat an empty city as one that fits no row.
    return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}
bool OneOf(std::string_view text, const std::vector<std::string>& words) {
    return std::find(words.begin(), words.end(), text) != words.end();
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }
int Length(std::string_view text) { return static_cast<int>(text.size()); }
// The byte at a position from 1; 0 outside the text.
char At(std::string_view text, int pos) { return pos >= 1 && pos <= Length(text) ? text[pos - 1] : '\0'; }
// Right only when pos is the first byte of a character, because a second byte may lie below 0x80.
int CharLength(std::string_view text, int pos) { return IsHigh(At(text, pos)) ? 2 : 1; }

std::string RemoveEach(std::string text, const std::vector<std::string>& words) {
    // One occurrence per word, in the list's order; a second occurrence of the same word stays in
    // the text.
    for (const std::string& word : words) text = RemoveFirst(text, word);
    return text;
}

// Removes the first occurrence of each of the name, its first 4 and its first 6 bytes.
std::string RemoveNameAndHeads(std::string text, std::string_view name) {
    // The whole name goes first, since cutting its first two characters out of it would leave the
    // ending behind. The heads then catch the name written short.
    for (const std::string& part : {std::string(name), Substring(name, 1, 4), Substring(name, 1, 6)})
        text = RemoveFirst(text, part);
    return text;
}

// Removes the name's first k bytes for k = its length, 2 less each time, while k > 3.
std::string RemoveShrinkingHeads(std::string text, std::string_view name) {
    // For 杭州市 k is 6 and then 4, so 杭州市 and then 杭州 are removed, once each. Stopping above 3 keeps
    // a single character from being removed on its own.
    for (int k = Length(name); k > 3; k -= 2) text = RemoveFirst(text, Substring(name, 1, k));
    return text;
}

// Strips labels, quotes and colons and repairs doubled municipalities, so that the later steps
// meet mostly names, numbers and address text. The order matters, as the patterns of some steps
// hold characters that others delete.
std::string Normalised(std::string t) {
    const Words& w = W();
    t = ReplaceAllAligned(t, "  ", " ");
    t = ReplaceAllAligned(t, "'", "");
    t = ReplaceAllAligned(t, w.me, "");
    t = ReplaceFirstAligned(t, w.mine, "");
    t = ReplaceAllAligned(t, "\"", "");
    t = ReplaceAllAligned(t, "?", "");
    t = RemoveEach(std::move(t), w.labels);
    // Colons go only after 我: and the labels 是: and 是： have been looked for, because those are
    // spelled with one.
    t = ReplaceAllAligned(ReplaceAllAligned(t, ":", ""), w.colon, "");
    t = RemoveEach(std::move(t), w.receivedMarks);
    // Only 收 is dropped and what follows it stays: 收1 becomes 1, so the phone keeps its first
    // digit.
    for (const std::string& join : w.receiveJoins) t = ReplaceFirstAligned(t, join, join.substr(w.receive.size()));
    for (std::size_t i = 0; i < w.doubled.size(); ++i) t = ReplaceFirstAligned(t, w.doubled[i], w.municipalityShort[i]);
    if (t.starts_with("\r\n")) t.erase(0, 2);
    if (t.size() >= 2 && t.ends_with(w.receive)) t.erase(t.size() - 2);
    // With its groups joined, a mobile reaches ReadPhones as 11 digits in a row; a blank left
    // inside it would be taken for the gap between two numbers.
    return bytes::JoinMobiles(t);
}

// The sender block: name up to the first digit, phone over digits, "-", blanks and brackets.
void CutSenderBlock(std::string& t, RecipientFields& fields) {
    const Words& w = W();
    int at = 0;
    for (const std::string& word : w.senderWords)
        if ((at = qlk::gbk::FindBytes(t, word)) > 0) break;
    // Without a sender word the sender fields keep the values they came with.
    if (at == 0) return;
    // Each of the sender words is three characters, 6 bytes, so this is the text right after the
    // word.
    const std::string rest = From(t, at + 6);
    std::size_t digit = 0;
    while (digit < rest.size() && !IsDigit(rest[digit])) ++digit;
    // When no digit follows, digit is the end of the text: all the rest becomes the sender's name
    // and the phone is empty.
    std::size_t end = digit;
    while (end < rest.size()) {
        const char c = rest[end];
        if (IsDigit(c) || c == '-' || c == ' ' || c == '(' || c == ')') {
            ++end;
        } else if (rest.compare(end, 2, w.openParen) == 0 || rest.compare(end, 2, w.closeParen) == 0) {
            // A full-width bracket is two bytes and must be passed whole, or the scan would go on
            // from its middle.
            end += 2;
        } else {
            break;
        }
    }
    fields.senderName = rest.substr(0, digit);
    fields.senderPhone = rest.substr(digit, end - digit);
    // What stood before the sender word and what follows the sender's phone are joined, so the
    // recipient may be written on either side.
    t = Substring(t, 1, at - 1) + rest.substr(end);
}

// The province's name in the working text: a short name completed, or a province found by its city.
void FindProvince(const RegionTables& regions, std::string& t, RecipientFields& fields, RecognitionState& state) {
    const Words& w = W();
    // region is the piece searched for a province name and offset its position in t; without any
    // marker the whole text is searched from 1.
    std::string region = t;
    int offset = 1;
    if (const int n = FindAligned(t, w.province); n > 0) {
        // Three characters before 省 are enough for a name as long as 黑龙江.
        region = Substring(t, n - 6, 6);
        offset = std::max(n - 6, 1);
    } else if (const int o = FindAligned(t, w.region); o > 0) {
        // The name before 自治区 differs in length: 西藏 is 4 bytes, 广西壮族 8 and 新疆维吾尔 10. With 新疆维吾尔自治区
        // at the start, o is 11, the 4 bytes at 1 are 新疆, and 10 bytes are taken.
        if (Substring(t, o - 4, 4) == w.tibet) {
            region = w.tibet;
            offset = o - 4;
        } else if (Substring(t, o - 10, 4) != w.xinjiang) {
            region = Substring(t, o - 8, 8);
            offset = o - 8;
        } else {
            region = Substring(t, o - 10, 10);
            offset = o - 10;
        }
        offset = std::max(offset, 1);
    } else {
        for (const std::string& municipality : w.municipalities)
            if (const int m = FindAligned(t, municipality); m > 0) {
                region = municipality;
                offset = m;
                break;
            }
    }

    // Stays 0 when neither a province nor a known city is found, which Recognize then treats as a
    // province before the phone.
    state.provincePos = 0;
    for (int i = 1; i < Length(region); ++i) {
        // When the byte before i opens a two-byte character, i stands on its second half and moves
        // on by one, so each window begins at a character.
        if (i > 1 && IsHigh(At(region, i - 1))) ++i;
        const std::string window = Substring(region, i, 6);
        for (const std::string& full : regions.Provinces()) {
            const bool threeCharacters = full.starts_with(w.heilongjiang) || full.starts_with(w.neimenggu);
            // Two characters tell the provinces apart except for 黑龙江 and 内蒙古, whose short names
            // are three characters long.
            const std::string shortName = Substring(full, 1, threeCharacters ? 6 : 4);
            const int found = FindAligned(window, shortName);
            if (found == 0) continue;
            // Turns a position in the window into one in t, each of the three parts counting from
            // 1: offset 3, i 1 and found 1 give 3.
            state.provincePos = offset + (i - 1) + (found - 1);
            const std::string tail = Substring(t, state.provincePos, 16);
            const int city = FindAligned(tail, w.city);
            // The short name is completed only if no ending follows it. In 浙江杭州市 the 市 is at 9, so
            // 浙江 becomes 浙江省; in 北京市 it is at 5, directly behind the name, and the text stays as
            // it is.
            if (!Contains(tail, w.province) && !Contains(tail, w.region) && (city == 0 || city > 5))
                t = ReplaceFirstAligned(t, shortName,
                                        OneOf(shortName, w.municipalityShort) ? shortName + w.city : full);
            return;
        }
    }

    for (int p = 1; p < Length(t);) {
        std::string prefix = Substring(t, p, 4);
        // Several cities begin with 张家 (张家口, 张家界, 张家港) or 阿拉, so two characters would not decide
        // between them and a third is added.
        if (prefix == w.zhangjia || prefix == w.ala) prefix = Substring(t, p, 6);
        p += IsHigh(At(t, p + 1)) ? 1 : 2;
        if (const Region* found = regions.FirstWithCityPrefix(prefix)) {
            fields.province = found->province;
            // The province is written in front of the city, so that SplitAddress finds it where a
            // complete address has it; its position is then looked up in the changed text.
            t = ReplaceFirstAligned(t, prefix, found->province + prefix);
            state.provincePos = FindAligned(t, found->province);
            return;
        }
    }
}

// The position, from 1, and the length in bytes of the phone within the scanned text.
struct PhoneRun {
    int start = 0;
    int length = 0;
};

// The phone run: digits with the separators and brackets a written number carries, scanned whole.
PhoneRun ScanPhone(std::string_view t) {
    const Words& w = W();
    // If no character opens a run, the start stays one past the end with length 0, so a province
    // found in the text still counts as standing before the phone.
    PhoneRun run{Length(t) + 1, 0};
    bool bracket = false;
    for (int pos = 1; pos <= Length(t);) {
        const char b = At(t, pos);
        const int width = CharLength(t, pos);
        const std::string two = Substring(t, pos, 2);
        const bool high = IsHigh(b);
        const bool fullOpen = high && two == w.openParen, fullClose = high && two == w.closeParen;
        const bool lineBreak = two == "\r\n";
        // A run of more than 6 bytes, or more than 11 once it holds an opening bracket or a
        // hyphen, is long enough for a phone and ends at the next Chinese character or line break.
        // Full-width brackets, ， and 、 do not end it, since a second number may follow them.
        if (((run.length > 6 && !bracket) || (run.length > 11 && bracket)) && (high || lineBreak) && !fullOpen &&
            !fullClose && !(high && (two == w.comma || two == w.pause)))
            break;
        if (!IsDigit(b)) {
            // A hyphen counts after three bytes, as behind an area code, and separators only after
            // more than 6; brackets count anywhere, even as the first character of a run.
            const bool taken = (b == '-' && run.length > 2) ||
                               (run.length > 6 && ((high && (two == w.pause || two == w.comma)) || b == '/' ||
                                                   b == ' ' || b == ',' || b == '.' || lineBreak)) ||
                               b == '(' || b == ')' || fullOpen || fullClose;
            if (!taken) {
                // The run so far was not a phone: the 12 of 12号 is dropped at 号 and the scan goes
                // on behind it.
                run.length = 0;
                bracket = false;
                pos += width;
                continue;
            }
        }
        if (fullOpen || b == '(' || b == '-') bracket = true;
        if (run.length == 0) run.start = pos;
        run.length += width;
        pos += width;
    }
    return run;
}

// The first split point of a phone: its position and width, or 0.
std::pair<int, int> SplitPoint(std::string_view phone) {
    const Words& w = W();
    std::pair<int, int> best{0, 0};
    for (const std::string& mark : {std::string(" "), std::string(","), w.pause, w.comma, std::string("\r\n")})
        if (const int at = FindAligned(phone, mark); at > 0 && (best.first == 0 || at < best.first))
            best = {at, Length(mark)};
    return best;
}

// Sorts the run into mobile and landline by the leading 1 of each half. Both fields are set on
// every path, so an empty run clears both.
void ReadPhones(std::string phone, RecipientFields& fields) {
    const Words& w = W();
    phone = RemoveFirst(phone, "86-");
    // Only the first two and the last two bytes are cleaned. A mark further inside must survive,
    // because it is where two numbers are split; one left at the start would split off an empty
    // first half.
    phone = RemoveEach(Substring(phone, 1, 2), w.phoneEdgeMarks) + From(phone, 3);
    const int n = Length(phone);
    if (n > 2) phone = Substring(phone, 1, n - 2) + RemoveEach(Substring(phone, n - 1, 2), w.phoneEdgeMarks);
    const auto [at, width] = SplitPoint(phone);
    const std::string before = at > 0 ? Substring(phone, 1, at - 1) : std::string();
    const std::string after = at > 0 ? From(phone, at + width) : std::string();
    const int length = Length(phone);
    if (!phone.starts_with('1')) {
        if (at > 0 && after.starts_with('1')) {
            fields.landline = before;
            fields.mobile = after;
        } else if (at == 0 && length >= 17 && At(phone, length - 10) == '1') {
            // A landline and a mobile without a gap: in a run of 24 bytes with a 1 at position 14,
            // the first 13 are the landline and the last 11 the mobile.
            fields.landline = Substring(phone, 1, length - 11);
            fields.mobile = From(phone, length - 10);
        } else {
            fields.landline = phone;
            fields.mobile.clear();
        }
    } else if (at > 0) {
        // Two mobiles stay together in the mobile field with their separator; a second number that
        // does not begin with 1 is the landline.
        fields.mobile = after.starts_with('1') ? phone : before;
        fields.landline = after.starts_with('1') ? std::string() : after;
    } else if (length > 11 && At(phone, 12) != '1') {
        // Whatever follows the 11 digits directly is the landline. If position 12 is a 1, the run
        // counts as mobiles written together and stays whole in the branch below.
        fields.mobile = Substring(phone, 1, 11);
        fields.landline = From(phone, 12);
    } else {
        fields.mobile = phone;
        fields.landline.clear();
    }
}

std::string AddressText(std::string t) {
    const Words& w = W();
    // Commas and line breaks all go, while blanks stay inside the address; the other marks are
    // removed once each.
    t = ReplaceAllAligned(ReplaceAllAligned(ReplaceAllAligned(t, ",", ""), w.comma, ""), "\r\n", "");
    return RemoveEach(std::move(t), w.addressOnceMarks);
}

bool IsMunicipality(std::string_view name) { return OneOf(name, W().municipalities); }

}  // namespace

namespace bytes {

std::string Substring(std::string_view text, int start, int count) { return qlk::gbk::Sub(text, start, count); }

std::string Range(std::string_view text, int a, int b) {
    // Both ends are included and a start before the text is moved to 1: from -1 to 2 gives the
    // first two bytes. Callers can therefore look back from a position near the start without
    // checking it.
    a = std::max(a, 1);
    return b < a ? std::string() : qlk::gbk::Sub(text, a, b - a + 1);
}

std::string Trim(std::string_view text) {
    std::size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    // Control characters and line breaks go along with blanks. The second byte of a GBK character
    // is 0x40 or higher, so no character is cut in half.
    return std::string(text.substr(first, last - first));
}

std::string RemoveFirst(std::string_view text, std::string_view gone) { return ReplaceFirstAligned(text, gone, ""); }

// Drops the country prefix and the marks between the groups of a mobile and copies everything else
// unchanged: +86 138-0000-0000 becomes 13800000000.
std::string JoinMobiles(std::string_view text) {
    auto digitAt = [&text](std::size_t i) { return i < text.size() && IsDigit(text[i]); };
    // The 11 digits of a mobile at i, grouped 3-4-4 or not; the end of the match, or 0.
    auto mobileAt = [&](std::size_t i, std::string& digits, bool& grouped) -> std::size_t {
        digits.clear();
        grouped = false;
        if (i >= text.size() || text[i] != '1') return 0;
        for (int group : {3, 4, 4}) {
            // A blank or hyphen is skipped only between two groups and only with a digit behind
            // it; a mark within a group makes the match fail.
            if (!digits.empty() && i < text.size() && (text[i] == ' ' || text[i] == '-') && digitAt(i + 1)) {
                grouped = true;
                ++i;
            }
            for (int k = 0; k < group; ++k, ++i) {
                if (!digitAt(i)) return 0;
                digits += text[i];
            }
        }
        // A digit after the eleventh means a longer number, which is not a mobile and stays as
        // written.
        return digitAt(i) ? 0 : i;
    };
    std::string out;
    std::string digits;
    for (std::size_t i = 0; i < text.size();) {
        if (IsHigh(text[i])) {
            // Both bytes are copied together so that the second is not examined as a character of
            // its own; the minimum covers a text that ends after the first byte.
            out.append(text.substr(i, std::min<std::size_t>(2, text.size() - i)));
            i += 2;
            continue;
        }
        // A match may not start inside a number, or the tail of a longer one could be rewritten.
        const bool afterDigit = i > 0 && IsDigit(text[i - 1]);
        std::size_t lead = 0;
        if (!afterDigit) {
            // The longer prefixes are tried before +86, which would otherwise match first and
            // leave its blank or hyphen in front of the number.
            for (std::string_view prefix : {"+86 ", "+86-", "+86", "86-"})
                if (text.substr(i, prefix.size()) == prefix) {
                    lead = prefix.size();
                    break;
                }
        }
        bool grouped = false;
        if (!afterDigit) {
            // A mobile with neither prefix nor groups needs no change and is copied digit by digit
            // below.
            if (const std::size_t end = mobileAt(i + lead, digits, grouped); end > 0 && (lead > 0 || grouped)) {
                out += digits;
                i = end;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

}  // namespace bytes

Recognizer::Recognizer(const RegionTables& regions, std::string surnames)
    : regions_(regions), surnames_(std::move(surnames)) {}

RecognitionOutcome Recognizer::Recognize(std::string_view text, std::string_view pasteBox, RecipientFields& fields,
                                         RecognitionState& state) const {
    RecognitionOutcome outcome;
    std::string t = Normalised(std::string(text));
    // SplitAddress leaves the province alone when it finds no ending for one, so the value of an
    // earlier recognition would remain without this.
    fields.province.clear();
    // The sender goes before the province and the phone are looked for; otherwise his could be
    // taken for the recipient's.
    CutSenderBlock(t, fields);
    FindProvince(regions_, t, fields, state);

    state.snapshot = t;
    // The positions of province and phone refer to this text, in which the phone still stands, so
    // the name is cut from the copy and not from t.
    const std::string snapshot = t;
    const int before = Length(t);
    const PhoneRun run = ScanPhone(t);
    state.phonePos = run.start;
    const std::string phone = Substring(t, run.start, run.length);
    t = RemoveFirst(t, phone);
    ReadPhones(phone, fields);

    const int p = state.provincePos, q = state.phonePos, l = run.length;
    std::string name;
    if (p < q) {
        // True when at least 4 bytes, two characters, follow the phone; they are the name. In the
        // next case the name is whatever stands before the province.
        if (q + l + 2 < before) {
            name = Substring(snapshot, q + l, before);
        } else if (p > 2) {
            name = Substring(snapshot, 1, p - 1);
        } else {
            // With the province at the start and next to nothing behind the phone, the name must
            // end right before the phone, so the last nine characters there are examined.
            name = RecognizeName(Substring(snapshot, q - 18, 18), state, outcome);
            if (name.empty()) {
                // Without a name the address is split as it stands, and fields.name keeps its
                // former value.
                SplitAddress(AddressText(t), pasteBox, fields, state, outcome);
                return outcome;
            }
        }
    } else {
        // The phone comes first here. With the phone at 1, 11 bytes long, and the province at 16,
        // the name is the 4 bytes from 12 to 15.
        name = q > 2 ? Substring(snapshot, 1, q - 1) : Substring(snapshot, q + l, p - q - l);
    }
    // Nothing at the expected place: the last nine characters of the text without the phone are
    // tried.
    if (name.empty()) name = RecognizeName(Substring(t, Length(t) - 17, 18), state, outcome);
    // The name is removed before it is cleaned, because only its uncleaned form occurs in the
    // text.
    t = RemoveFirst(t, name);
    const Words& w = W();
    for (const std::string& blank : {std::string(" "), std::string(","), w.comma, std::string("\r\n")})
        name = ReplaceAllAligned(name, blank, "");
    fields.name = RemoveEach(std::move(name), w.nameOnceMarks);

    SplitAddress(AddressText(t), pasteBox, fields, state, outcome);
    return outcome;
}

// Finds the name at the end of a window of up to 18 bytes, nine characters, whose positions the
// steps below are built on. Each step narrows the window, and Kind remembers which mark did so,
// because the fallback without a surname depends on it.
std::string Recognizer::RecognizeName(std::string_view window, RecognitionState& state,
                                      RecognitionOutcome& outcome) const {
    const Words& w = W();
    std::string win(window);
    // 1. A name after a separator, when no digit follows.
    for (int i = 16; i >= 1; --i) {
        // i is the last byte of a separator; starting at 16 leaves at least one character behind
        // it.
        const char b = At(win, i);
        const bool oneByte = b == '/' || b == '.' || b == '\\' || b == ';' || b == ' ' || b == ',';
        if (!OneOf(Range(win, i - 1, i), w.nameSeparators) && !oneByte) continue;
        const std::string after = From(win, i + 1);
        const std::string head = Substring(after, 1, 16);
        if (std::none_of(head.begin(), head.end(), IsDigit)) return after;
        // Only the separator nearest the end is considered: with a digit behind it the text there
        // is address, and the marks decide.
        break;
    }
    enum class Kind { plain, marker, company, roadBefore, roadEnd, village };
    Kind kind = Kind::plain;
    std::string rest, alternative;
    // 2. The last address marker.
    for (int j = 16; j >= 1; --j) {
        if (!OneOf(Range(win, j - 2, j - 1), w.addressMarks) && Range(win, j - 4, j - 1) != w.courtyard &&
            !IsDigit(At(win, j - 1)))
            continue;
        // j is the first byte behind the marker, so rest is all that follows it; with 室 at 11 and
        // 12 it starts at 13. It is taken before 公司 is cut out, which would move the positions.
        rest = From(win, j);
        if (Contains(win, w.company)) {
            win = RemoveFirst(win, w.company);
            kind = Kind::company;
        } else {
            kind = Kind::marker;
        }
        break;
    }
    // 3. A road mark late in the window.
    for (int j = 11; j <= 16; ++j) {
        if (!OneOf(Range(win, j, j + 1), w.roadMarks)) continue;
        // The mark itself may belong to the name, so this keeps it with up to three characters
        // behind it, for use when no surname turns up.
        alternative = Range(win, j, j + 7);
        if (j < 15) {
            win = Range(win, j + 2, j + 9);
            kind = Kind::roadBefore;
        } else {
            // Too little follows a mark at 15 or 16, so the two characters before it and the one
            // after it are joined; step 8 puts the mark back.
            win = Range(win, j - 4, j - 1) + Range(win, j + 2, j + 3);
            kind = Kind::roadEnd;
        }
        break;
    }
    // 4. A village mark.
    if (OneOf(Range(win, 13, 14), w.villageMarks)) {
        // The seventh character is a village mark, so the name can only start at 15; this
        // overrides a road mark found before.
        win = Range(win, 15, 22);
        kind = Kind::village;
    }
    // 5. The candidate.
    std::string candidate = win;
    if (kind == Kind::plain || kind == Kind::marker || kind == Kind::company) {
        // With 公司 removed the window is 4 bytes shorter, and the positions counted from its end
        // move with it: 11 to 18 becomes 7 to 14. A separator at the very end is stepped over, by
        // 2 bytes or by 1.
        const int shift = kind == Kind::company ? 4 : 0;
        const char last = At(win, 18 - shift);
        if (OneOf(Range(win, 17 - shift, 18 - shift), w.trailingSeparators))
            candidate = Range(win, 9 - shift, 16 - shift);
        else if (last == ',' || last == '.' || last == ';' || last == ' ')
            candidate = Range(win, 10 - shift, 17 - shift);
        else
            candidate = Range(win, 11 - shift, 18 - shift);
    }
    // 6. Whoever collects on behalf has no surname there.
    if (candidate.starts_with(w.behalf)) candidate = "--" + Range(candidate, 3, 8);
    // 7. The surname list.
    if (surnames_.empty()) {
        // Reported to the caller, since without the list only a name after a separator, which
        // returned above, can be found.
        outcome.surnamesMissing = true;
        return {};
    }
    // The snapshot changes from the text to the list here; Recognize is not disturbed, as it cuts
    // from its own copy.
    state.snapshot = surnames_;
    const std::string& list = surnames_;
    // Four characters are more than a usual name, so the search starts at the second one, unless
    // the first two occur together in that stretch of the list or the candidate is shorter.
    const int first = FindAligned(Range(list, 1328, 4327), Range(candidate, 1, 4)) > 0 || Length(candidate) < 8 ? 1 : 3;
    int surname = 0;
    for (int s = first; s < 9 && surname == 0; s += 2) {
        const std::string character = Range(candidate, s, s + 1);
        const int at = FindAligned(list, character);
        if (at == 0) continue;
        // The bytes around the entry show whether the character is a surname by itself or only
        // part of one. 欧 followed by 阳 in the list counts when the candidate goes on with 阳 too.
        const char before = At(list, at - 1), after = At(list, at + 2);
        if ((before == ' ' || before == '\n') &&
            (after == ' ' || after == '\r' || Range(list, at + 2, at + 3) == Range(candidate, s + 2, s + 3)))
            surname = s;
    }
    // 8. The result.
    if (surname == 0) {
        // No surname: the text behind the address marker, or from the road mark on, is returned;
        // failing both, the third and fourth characters of the candidate.
        if (kind == Kind::marker || kind == Kind::company) return rest;
        if (kind == Kind::roadBefore || kind == Kind::roadEnd) return alternative;
        return Range(candidate, 5, 8);
    }
    if (surname == 7) {
        // The surname is the last character, so the one before it is taken along, as in 小王, unless
        // it belongs to the address: with 楼王 at the end only 王 is returned.
        const bool lateMark = OneOf(Range(candidate, 5, 6), w.lateMarks) || Range(candidate, 3, 6) == w.courtyard ||
                              IsDigit(At(candidate, 6));
        return From(candidate, lateMark ? 7 : 5);
    }
    std::string name = From(candidate, surname);
    // Restores the mark that step 3 left out. For 王小路明 the window was 王小明; its last character goes
    // and 路明 is added, giving the four characters again.
    if (kind == Kind::roadEnd && Length(name) > 2) name = Substring(name, 1, Length(name) - 2) + alternative;
    return name;
}

void Recognizer::SplitAddress(std::string_view text, std::string_view pasteBox, RecipientFields& fields,
                              RecognitionState& state, RecognitionOutcome& outcome) const {
    const Words& w = W();
    // e is the position behind the part being looked for, and s loses that part only once it is
    // accepted, so a rejected piece stays for the next steps.
    std::string s(text);
    // 1. Province.
    int e = 0;
    if (const int at = FindAligned(s, w.province); at > 0)
        e = at + 2;
    else if (const int at2 = FindAligned(s, w.region); at2 > 0)
        e = at2 + 6;
    else if (const int at3 = FindAligned(s, w.city); at3 > 0)
        e = at3 + 2;
    if (e > 0) {
        // For 浙江省杭州市 the 省 is at 5 and e is 7, so bytes 1 to 6 are the province. With no ending at
        // all, the province FindProvince may have set is kept.
        fields.province = bytes::Trim(Range(s, 1, e - 1));
        s = bytes::Trim(From(s, e));
    }
    // 2. City.
    e = FindAligned(s, w.prefecture) + 6;
    // A missing mark gives position 0, so e equal to the mark's own width means not found: 6 for
    // 自治州, 2 for 市 and 4 for 地区.
    if (e == 6) e = FindAligned(s, w.city) + 2;
    // In 锡林郭勒盟锡林浩特市 the 市 belongs to the level below, so the city must end at 盟.
    if (e != 2 && Contains(Range(s, 1, e - 1), w.league)) e = FindAligned(s, w.league) + 2;
    // A piece holding 地区 or 县 has run past the city. In 阿克苏地区库车市 it is cut back to 阿克苏地区; with 县
    // and no 地区, e becomes 4 and the city is cleared below.
    const bool byArea = e == 2 || Contains(Range(s, 1, e - 1), w.area) || Contains(Range(s, 1, e - 1), w.county);
    if (byArea) e = FindAligned(s, w.area) + 4;
    fields.city = Range(s, 1, e - 1);
    // A municipality is its own city: a repeated name is dropped from the text, and any other text
    // is left for the district while the city takes the province's name.
    if (IsMunicipality(fields.province)) {
        if (fields.city == fields.province)
            s = From(s, e);
        else
            fields.city = fields.province;
    } else if (!byArea) {
        // A piece ending in 市, 自治州 or 盟 is a city only if the table has it; otherwise it stays in
        // the text, since 市 also occurs in words such as 市场.
        if (regions_.FirstWithCity(fields.city)) {
            s = bytes::Trim(From(s, e));
        } else {
            fields.city.clear();
        }
    } else if (e == 4) {
        fields.city.clear();
    } else {
        s = bytes::Trim(From(s, e));
    }
    // 3. District: one the region table lists under the city is taken whole, by the import's own
    // rule, before any cut at a marker.
    const std::array<const std::string*, 4> districtMarks{&w.county, &w.district, &w.city, &w.banner};
    const std::string known =
        fields.city.empty() ? std::string() : qlk::core::KnownDistrictAtStart(regions_.DistrictsOfCity(fields.city), s);
    bool districtFound = !known.empty();
    if (districtFound) {
        fields.district = known;
        // Set so that the cut after the loop removes a district from the table in the same way as
        // one found by its marker.
        e = Length(known) + 1;
    }
    for (const std::string* mark : districtMarks) {
        if (districtFound) break;
        e = FindAligned(s, *mark) + 2;
        const std::string candidate = Range(s, 1, e - 1);
        // A piece that holds another of the marks spans two units, so this mark is passed over and
        // a later one may give the shorter piece.
        const bool others = std::any_of(districtMarks.begin(), districtMarks.end(), [&](const std::string* other) {
            return other != mark && Contains(candidate, *other);
        });
        if (e <= 2 || others) continue;
        if (const Region* row = regions_.FirstInProvinceWithDistrict(fields.province, candidate)) {
            fields.district = candidate;
            districtFound = true;
            if ((mark == &w.county || mark == &w.city) && fields.city.empty()) fields.city = row->city;
        }
        // The first piece without a second mark decides, whether or not the province has such a
        // district.
        break;
    }
    if (districtFound)
        s = bytes::Trim(From(s, e));
    else
        fields.district.clear();
    // 4. Street or town.
    bool streetFound = false;
    // Each mark with the two that must not stand in its piece. No table is asked, so a street or
    // town rests on its ending alone.
    const struct {
        const std::string* mark;
        const std::string* other1;
        const std::string* other2;
    } streetMarks[] = {
        {&w.town, &w.township, &w.street}, {&w.township, &w.town, &w.street}, {&w.street, &w.township, &w.town}};
    for (const auto& level : streetMarks) {
        const int width = Length(*level.mark);
        e = FindAligned(s, *level.mark) + width;
        const std::string candidate = Range(s, 1, e - 1);
        if (e <= width || Contains(candidate, *level.other1) || Contains(candidate, *level.other2)) continue;
        fields.street = candidate;
        streetFound = true;
        break;
    }
    // 5. Detail.
    if (streetFound) {
        s = bytes::Trim(From(s, e));
    } else {
        fields.street.clear();
    }
    fields.detail = s;
    // 6. City completion.
    if (!fields.city.empty() || fields.province.empty() || (fields.detail.empty() && fields.street.empty())) return;
    // The city may have ended up in the street when it was written without 市, as in 杭州西湖街道, so
    // both are joined again before the start is compared with the table.
    fields.detail = fields.street + fields.detail;
    if (const Region* city = regions_.FirstInProvinceWithCityPrefix(fields.province, Substring(fields.detail, 1, 4))) {
        fields.city = city->city;
        fields.detail = RemoveShrinkingHeads(fields.detail, fields.city);
        // Removing the city by its heads can leave the ending of a shortened name at the front, so
        // 自治州, its variant or a bare 州 is cut off too.
        if (Contains(fields.city, w.prefecture)) {
            if (fields.detail.starts_with(w.prefecture) || fields.detail.starts_with(w.prefectureVariant))
                fields.detail = From(fields.detail, 7);
            else if (fields.detail.starts_with(w.zhou))
                fields.detail = From(fields.detail, 3);
        }
        const Region* district =
            regions_.FirstInCityWithDistrictPrefix(fields.province, fields.city, Substring(fields.detail, 1, 4));
        if (!district) return;
        fields.district = district->district;
        fields.detail = RemoveShrinkingHeads(fields.detail, fields.district);
        if (streetFound) {
            fields.street = RemoveNameAndHeads(RemoveNameAndHeads(fields.street, fields.city), fields.district);
            // The detail was given the street at its front above, so the cleaned street is taken
            // out again to avoid having it twice.
            fields.detail = RemoveFirst(fields.detail, fields.street);
        }
        return;
    }
    // 7. Re-recognition on a changed copy of the paste box.
    ++state.depth;
    const int p = state.provincePos;
    // These values are taken before the next pass, because Recognize overwrites the fields and the
    // positions in state.
    const std::string a = Range(pasteBox, p, p + 3);
    std::string b = From(pasteBox, std::max(p, 1));
    // The first two passes drop the two characters at the province's position. Later passes use
    // the whole box without 省 and 自治区 and with the municipalities shortened.
    std::string r = state.depth < 3 ? RemoveFirst(pasteBox, a) : std::string(pasteBox);
    std::string leading = state.phonePos > state.provincePos
                              ? fields.name
                              : Substring(fields.province, 1, a.empty() ? 0 : FindAligned(fields.province, a) - 1);
    if (state.depth > 2) {
        r = RemoveFirst(RemoveFirst(r, w.province), w.region);
        for (std::size_t i = 0; i < w.municipalities.size(); ++i)
            r = ReplaceFirstAligned(r, w.municipalities[i], w.municipalityShort[i]);
    }
    if (state.depth < 5 && Recognize(r, pasteBox, fields, state).surnamesMissing) outcome.surnamesMissing = true;
    leading = RemoveNameAndHeads(RemoveNameAndHeads(leading, fields.city), fields.district);
    // The values found by the new pass are removed from the old text, so that the detail does not
    // repeat the name or the phones.
    for (const std::string* gone : {&fields.name, &fields.mobile, &fields.landline}) b = RemoveFirst(b, *gone);
    // The inner passes raise the same count, so the detail is replaced only if none of them had to
    // start another one.
    if (state.depth < 2) fields.detail = leading + b;
}

// Changes the fields in place and returns what the user is to be told. Names are compared by their
// first two characters, so a district or city written without its ending still matches.
std::vector<std::string> CheckRegion(const RegionTables& regions, RecipientFields& f) {
    const Words& w = W();
    std::vector<std::string> messages;
    auto head = [](std::string_view name) { return Substring(name, 1, 4); };
    bool notInProvince = false, missing = false;
    // 1. District against province.
    if (!f.district.empty()) {
        // One matching district settles the city, and a message is added only if that replaces a
        // city already given. With several, a city that fits none is reported but left unchanged.
        const std::vector<const Region*> rows = regions.InProvinceWithDistrictPrefix(f.province, head(f.district));
        if (rows.empty()) {
            notInProvince = true;
        } else if (!StartsWith(rows.front()->city, head(f.city))) {
            if (rows.size() == 1) {
                if (!f.city.empty()) messages.push_back("城市录入有误，将自动纠错，请核实！");
                f.city = rows.front()->city;
            } else if (std::none_of(rows.begin(), rows.end(),
                                    [&](const Region* r) { return StartsWith(r->city, head(f.city)); })) {
                messages.push_back("城市录入有误，请核实！");
            }
        }
    } else {
        missing = true;
    }
    // 2. Nothing found.
    if (f.city.empty() && f.district.empty()) {
        // With neither city nor district there is nothing to correct from, so the detail is
        // emptied and the other steps are skipped.
        f.detail.clear();
        messages.push_back("地址录入有误，请核实是否有错别字！");
        return messages;
    }
    // 3. District from the street.
    bool districtFromStreet = false;
    if (f.district.empty()) {
        const std::string prefix =
            head(f.city) == w.zhangjia || head(f.city) == w.ala ? Substring(f.city, 1, 6) : head(f.city);
        // A street of at least two characters is used before the detail. It is a reference, so the
        // district found is also cut out of that field.
        std::string& source = Length(f.street) > 3 ? f.street : f.detail;
        const std::string probe = head(source);
        const std::vector<const Region*> rows = regions.WithCityPrefix(prefix);
        std::vector<std::string> districts;
        for (const Region* r : rows) districts.push_back(r->district);
        // A whole district the table lists goes whole, as in the split; else its first two characters.
        if (const std::string known = qlk::core::KnownDistrictAtStart(districts, source); !known.empty()) {
            f.district = known;
            source = From(source, Length(known) + 1);
            districtFromStreet = true;
        } else if (std::any_of(districts.begin(), districts.end(),
                               [&](const std::string& d) { return StartsWith(d, probe); })) {
            f.district = probe;
            source = From(source, 5);
            districtFromStreet = true;
        }
    }
    // 4. City from the district field.
    if (f.city.empty() && !districtFromStreet) {
        // 德宏州芒市 becomes 德宏州 and 芒市; the general rule, two characters for the city, would give 德宏
        // and 州芒市. For 杭州西湖区 that rule gives 杭州 and 西湖区.
        if (Contains(f.district, w.mangshi)) {
            f.city = Substring(f.district, 1, Length(f.district) - 4);
            f.district = w.mangshi;
        } else {
            f.city = head(f.district);
            f.district = From(f.district, 5);
        }
    }
    // 5. Province from city and district.
    if (notInProvince && !f.city.empty()) {
        // The district was not in the given province, so city and district together look for the
        // right one, and the province is replaced without a message.
        const std::vector<const Region*> rows = regions.WithCityPrefix(head(f.city));
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const Region* r) { return StartsWith(r->district, head(f.district)); });
        if (row == rows.end())
            messages.push_back("省份、城市或区县录入有误！");
        else if ((*row)->province != f.province)
            f.province = (*row)->province;
        return messages;
    }
    // 6. Province from the city alone.
    if (missing && !f.city.empty()) {
        const Region* row = regions.FirstWithCityPrefix(head(f.city));
        if (!row) {
            messages.push_back("城市录入有误！");
        } else if (row->province == f.province) {
        } else if (IsMunicipality(f.province)) {
            // A district that already carries its ending is complete; otherwise it may be only the
            // two characters cut off in step 3.
            if (Contains(f.district, w.county) || Contains(f.district, w.district)) return messages;
            std::string& source = Length(f.street) > 3 ? f.street : f.detail;
            int end = FindAligned(source, w.district);
            if (end == 0 && f.province == w.municipalities[3]) end = FindAligned(source, w.county);
            if (end > 0) {
                // Adds the rest of the name up to and including its ending: with 浦东 as the
                // district and 新区 opening the source, end is 3, 4 bytes move over, and 浦东新区
                // results.
                f.district += Substring(source, 1, end + 1);
                source = From(source, end + 2);
            }
        } else {
            messages.push_back("省份或城市录入有误！");
        }
    }
    return messages;
}

// Format 4 has the goods in front, format 5 at the end; with other formats, or without a
// separator, the whole text is the recipient.
PasteParts SplitPaste(std::string_view text, int pasteFormat) {
    PasteParts parts;
    parts.recipient = std::string(text);
    if (pasteFormat != 4 && pasteFormat != 5) return parts;
    // The separator nearest the goods is used, the first or the last one, so further ones stay in
    // the recipient. A line break goes before any comma, wherever it stands.
    const bool goodsFirst = pasteFormat == 4;
    std::size_t at = std::string::npos, width = 0;
    const std::string_view wideComma = "，";
    if (const std::size_t lineBreak = goodsFirst ? text.find("\r\n") : text.rfind("\r\n");
        lineBreak != std::string::npos) {
        at = lineBreak;
        width = 2;
    } else {
        const std::size_t wide = goodsFirst ? text.find(wideComma) : text.rfind(wideComma);
        const std::size_t narrow = goodsFirst ? text.find(',') : text.rfind(',');
        // For A,B，C the goods are A in format 4, where the narrow comma comes first, and C in
        // format 5, where the wide one comes last.
        const bool takeWide =
            wide != std::string::npos && (narrow == std::string::npos || (goodsFirst ? wide < narrow : wide > narrow));
        at = takeWide ? wide : narrow;
        width = takeWide ? wideComma.size() : 1;
    }
    if (at == std::string::npos) return parts;
    const std::string before = bytes::Trim(text.substr(0, at)), after = bytes::Trim(text.substr(at + width));
    // Set whenever a separator was found, even if the goods text beside it is empty.
    parts.hasGoods = true;
    parts.goods = goodsFirst ? before : after;
    parts.recipient = goodsFirst ? after : before;
    return parts;
}

std::string PastedLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // Each \r is dropped and each \n written as \r\n, so a\nb and a\r\nb both become a\r\nb
        // and existing pairs are not doubled.
        if (c == '\r') continue;
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace qlk::entry
