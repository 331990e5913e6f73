/*
 * Finds the header row of an order sheet and proposes, from keywords in its headers, which order
 * field each column fills. FindHeaderRow picks the row, HeaderTexts reads it up to its first empty
 * cell, and RecognizeColumns runs one list of rules over the texts from left to right. Order
 * matters twice: for one column a later rule replaces the outcome of an earlier one, and flags set
 * by columns further left change what the next columns can get. Texts are simplified and turned
 * into GBK for matching only, so the mapping shows them as the file has them.
 */
#include "exchange/domain/ColumnRecognition.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <unordered_map>

#include "platform/sheet/SheetReader.h"
#include "platform/text/Gbk.h"

namespace qlk::exchange {

namespace {

// The traditional forms of the characters of the rules' words, and their Japanese forms, each with
// its simplified form: a header written in traditional characters (a page of a Hong Kong or Taiwan
// system) or in Japanese ones (収件人) is matched as its simplified form would be. Both forms are
// two GBK bytes, so lengths stay as they were.
constexpr std::string_view kTraditionalToSimplified =
    "話话機机證证區区縣县發发郵邮倉仓庫库訂订單单電电編编碼码標标題题寶宝貝贝貨货類类規规號号屬属"
    "價价東东數数總总運运費费關关聯联額额銷销實实結结買买戶户帳帐暱昵稱称會会員员備备註注級级遞递鋪铺"
    "収收単单価价発发総总証证県县実实関关";

// The header with the traditional characters the rules know in simplified form, for matching only.
std::string SimplifiedForMatching(std::string_view utf8) {
    // Built once, on first use. Its views point into the constant table's literal, which lives as
    // long as the program.
    static const std::unordered_map<std::string_view, std::string_view> simplified = [] {
        std::unordered_map<std::string_view, std::string_view> pairs;
        // The table has no separators: each step reads two characters, the form to replace and its
        // simplified one, so an odd character would shift every pair after it.
        for (std::size_t at = 0; at < kTraditionalToSimplified.size();) {
            const std::string_view rest = kTraditionalToSimplified.substr(at);
            const std::size_t traditional = qlk::gbk::Utf8CharacterLength(rest);
            const std::size_t simple = qlk::gbk::Utf8CharacterLength(rest.substr(traditional));
            pairs.emplace(rest.substr(0, traditional), rest.substr(traditional, simple));
            at += traditional + simple;
        }
        return pairs;
    }();
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        // A step of at least one byte keeps the loop moving even if no character length is found;
        // substr cuts a length that runs past the end.
        const std::size_t length = std::max<std::size_t>(qlk::gbk::Utf8CharacterLength(utf8.substr(at)), 1);
        const std::string_view character = utf8.substr(at, length);
        const auto found = simplified.find(character);
        out += found == simplified.end() ? character : found->second;
        at += length;
    }
    return out;
}

// A header's GBK bytes with the rules' three tests.
class Header {
public:
    // The header is converted once and each test converts its word the same way, so GBK is always
    // compared with GBK.
    explicit Header(const std::string& utf8) : gbk_(qlk::gbk::FromUtf8(SimplifiedForMatching(utf8))) {}
    // Anywhere in the bytes, a match may start inside a character.
    bool Has(std::string_view word) const { return qlk::gbk::FindBytes(gbk_, Gbk(word)) > 0; }
    bool HasAny(std::initializer_list<std::string_view> words) const {
        for (auto w : words)
            if (Has(w)) return true;
        return false;
    }
    // Only where a character starts.
    int CharPos(std::string_view word) const { return qlk::gbk::Find(gbk_, Gbk(word)); }
    // Positions count from 1, and 0 means not found.
    bool HasChars(std::string_view word) const { return CharPos(word) > 0; }
    bool Is(std::string_view word) const { return gbk_ == Gbk(word); }
    // Bytes, not characters: 收件人 has a length of 6.
    int Length() const { return static_cast<int>(gbk_.size()); }

private:
    static std::string Gbk(std::string_view utf8) { return qlk::gbk::FromUtf8(utf8); }
    std::string gbk_;
};

// What a rule decides for a column: the order column it fills, empty for none, and the text put
// after the header in the readable line.
struct Outcome {
    const char* column;
    std::string suffix;
};

// Takes the order column first and the shown name second, the reverse of the entries in
// MappingFields: Field("城市", "市") fills 城市 and shows " => 市".
Outcome Field(const char* column, const char* display, bool spaced = true) {
    return {column, std::string(spaced ? " => " : " =>") + display};
}

// The range of a merge across that covers the cell from its left; nothing for any other cell.
const qlk::sheet::Sheet::MergedRange* CoveredFromTheLeft(const qlk::sheet::Sheet& sheet, int row, int column) {
    // A cell with text of its own speaks for itself, so only an empty one is looked up among the
    // merges.
    if (sheet.MergedRanges().empty() || !sheet.Cell(row, column).empty()) return nullptr;
    const qlk::sheet::Sheet::MergedRange* range = sheet.MergeOf(row, column);
    // The range must start further left. The range's own first column, and so any merge that only
    // runs down, counts as not covered.
    return range && range->first.column < column ? range : nullptr;
}

// A header cell as the sheet shows it: a cell that a merge across covers is part of its range and
// reads as the range's text, so it does not end the headers.
std::string_view HeaderText(const qlk::sheet::Sheet& sheet, int row, int column) {
    // The text comes from the range's first cell, which may also stand in a row above this one.
    const qlk::sheet::Sheet::MergedRange* range = CoveredFromTheLeft(sheet, row, column);
    return range ? sheet.Cell(range->first.row, range->first.column) : sheet.Cell(row, column);
}

}  // namespace

const std::vector<MappingField>& MappingFields() {
    // The column names are the same strings RecognizeColumns assigns, so renaming one means
    // changing it in both places.
    static const std::vector<MappingField> fields = {
        {"收件人", "姓名"},
        {"地址", "地址"},
        {"省", "省"},
        {"市", "城市"},
        {"区县", "区"},
        {"具体地址", "详细地址"},
        {"电话", "电话"},
        {"手机", "手机"},
        {"固话", "固话"},
        {"品名", "品名"},
        {"规格", "规格"},
        {"单价", "单价"},
        {"数量", "数量"},
        {"订单号", "订单号"},
        {"代收金额", "代收金额"},
        {"付款总额", "付款总额"},
        {"单位名称", "单位名称"},
        {"邮编", "邮编"},
        {"运费", "运费"},
        {"商家编码", "商家编码"},
        {"买家ID", "昵称"},
        {"快递单号", "快递单号"},
        {"快递公司", "快递"},
        {"店铺名称", "shop"},
        {"买家留言", "买家留言"},
        {"发件人姓名", "sendname"},
        {"发件人电话", "sendphone"},
        {"备注", "卖家备注"},
    };
    return fields;
}

int FindHeaderRow(const qlk::sheet::Sheet& sheet) {
    // The end is the first empty column, at least 1, so row 1 always replaces the starting 0 and
    // an empty sheet gives row 1.
    int candidate = 1, candidateEnd = 0;
    for (int row = 1; row <= 4; ++row) {
        int column = 1;
        for (;; ++column) {
            const std::string_view cell = HeaderText(sheet, row, column);
            if (cell.find("地址") != std::string::npos) return row;
            if (cell.empty()) break;
        }
        // Strictly greater, so the earlier row wins a tie. One title cell ends at column 2, five
        // headers in the next row end at 6, and that row becomes the candidate.
        if (column > candidateEnd) {
            candidate = row;
            candidateEnd = column;
        }
    }
    return candidate;
}

std::vector<std::string> HeaderTexts(const qlk::sheet::Sheet& sheet, int row) {
    std::vector<std::string> headers;
    // Covered cells add their range's text again, so index c always stands for column c + 1;
    // RecognizeColumns on a sheet relies on this.
    for (int column = 1; !HeaderText(sheet, row, column).empty(); ++column)
        headers.emplace_back(HeaderText(sheet, row, column));
    return headers;
}

ColumnMapping RecognizeColumns(const std::vector<std::string>& headers, std::string& platform) {
    ColumnMapping mapping;
    // These last over all headers. All but region mark a rule that has already taken its column;
    // region says that a province, city or district column was seen.
    bool recipient = false, address = false, mobile = false, landline = false, goods = false, spec = false,
         orderNo = false, region = false;
    for (const std::string& text : headers) {
        if (text.empty()) break;
        const Header h(text);
        Outcome decided{"", " =>"};
        // Runs one rule for the current header. A rule whose flag is already set is skipped and
        // leaves the outcome so far, so a second column of that kind can still be decided by
        // another rule.
        auto rule = [&](bool holds, Outcome outcome, bool* once = nullptr) {
            if (once && *once) return;
            if (!holds) return;
            decided = std::move(outcome);
            if (once) *once = true;
        };
        // Six bytes are three Chinese characters, so 收件人 and 收货人 match while 收件人电话 (10 bytes) is
        // left to the phone rule. A longer header needs 必填 and no phone word.
        rule((h.Has("收") && h.Has("人") && (h.Length() == 6 || (h.Has("必填") && !h.Has("话") && !h.Has("手机")))) ||
                 (h.Has("姓名") && !h.Has("代理商") && !h.Has("身份证")),
             Field("姓名", "收件人"), &recipient);
        // The assignment in the argument runs only inside the if, and region then stays true for
        // every header after this one.
        if (h.Has("省")) rule(region = true, Field("省", "省"));
        if (h.Has("市")) rule(region = true, Field("城市", "市"));
        if (h.Has("区") || h.Has("县")) rule(region = true, Field("区", "区县"));
        // Must follow the three region rules: after 省 or 市 an address column holds the detailed
        // part, 详细地址; without them it is the whole 地址.
        rule((h.Has("地址") || h.Is("街道")) && !h.HasAny({"发票", "邮箱", "仓库"}),
             region ? Field("详细地址", "具体地址") : Field("地址", "地址"), &address);
        rule(h.Has("手机") && !h.Has("订单"), Field("手机", "手机"), &mobile);
        rule(h.HasAny({"座机", "固话"}), Field("固话", "固话"), &landline);
        rule(h.Has("电话") && !h.Has("发票"), Field("电话", "电话"));
        rule(h.Has("单位") && !h.Has("发票"), Field("单位名称", "单位名称"));
        rule(h.HasAny({"邮编", "邮政编码"}), Field("邮编", "邮编"));
        const int goodsAt = h.CharPos("商品");
        // 商品 alone counts only at the end of the header: in 订购商品 it starts at byte 5, and 5 + 3 is
        // the length 8. 商品编号 fails this and becomes 商家编码 below.
        rule((h.HasChars("品") && h.HasChars("标题")) || (h.HasChars("品") && h.HasChars("名")) || h.HasChars("宝贝") ||
                 (goodsAt > 0 && goodsAt + 3 == h.Length()) || h.HasChars("货品标题") || h.HasChars("物品类型"),
             Field("品名", "品名"), &goods);
        rule(h.HasAny({"规格", "型号", "属性", "SKU"}), Field("规格", "规格"), &spec);
        if (h.HasAny({"单价", "价格", "京东价"})) {
            rule(true, Field("单价", "单价"));
            // The platform is changed only here; without such a header the caller's value stays.
            if (h.Has("京东价") && platform != "JD") platform = "JD";
        }
        rule(h.HasAny({"数量", "总数"}), Field("数量", "数量"));
        rule(h.HasAny({"运费", "邮费"}), Field("运费", "运费"));
        // 邮政编码 also contains 编码, and without the exclusion this later rule would replace the 邮编
        // decided above.
        rule((h.Has("商品") && h.HasAny({"编号", "ID"})) || (h.Has("编码") && !h.HasAny({"邮政", "关联"})),
             Field("商家编码", "商家编码"));
        rule((h.Has("订单") && h.Has("号") && !h.HasAny({"微商", "清关"})) || h.HasChars("订单id") ||
                 h.HasChars("订单ID"),
             Field("订单号", "订单号"), &orderNo);
        rule(h.Has("代收"), Field("代收金额", "代收金额"));
        rule((h.Has("付款") && h.Has("额")) ||
                 h.HasAny({"销售金额", "总金额", "实收金额", "实付款", "实收款", "结算金额"}),
             Field("付款总额", "付款总额"));
        rule(h.HasAny({"买家ID", "买家id", "用户id", "用户ID", "下单帐号", "昵称", "买家会员名", "用户名"}),
             Field("昵称", "买家ID"));
        rule(h.Has("留言"), Field("买家留言", "买家留言"));
        rule(h.Has("备注") && !h.Has("等级"), Field("卖家备注", "备注"));
        rule(h.HasAny({"物流单号", "运单号", "快递单号", "面单号"}), Field("快递单号", "快递单号"));
        rule(h.HasAny({"物流公司", "快递公司"}) && !h.Has("单号"), Field("快递", "快递公司"));
        rule(h.Has("店铺名称"), Field("shop", "店铺名称"));
        // The sender rules stand last because the general ones hold too: 发件人电话 is first decided as
        // 电话 and then replaced by sendphone.
        rule((h.HasAny({"发件人", "寄件人", "发货人"}) && !h.HasAny({"手机", "电话", "地址", "固话", "座机"})) ||
                 h.HasAny({"发件人姓名", "寄件人姓名"}),
             Field("sendname", "发件人姓名", false));
        rule(h.HasAny({"发件人电话", "寄件人电话", "发件人手机", "寄件人手机", "寄件电话", "发件电话", "发货电话"}),
             Field("sendphone", "发件人电话", false));
        // The three lists grow together, also for a header no rule matched, so one index fits them
        // all.
        mapping.headers.push_back(text);
        mapping.lines.push_back(text + decided.suffix);
        mapping.columns.push_back(decided.column);
    }
    return mapping;
}

ColumnMapping RecognizeColumns(const qlk::sheet::Sheet& sheet, int row, std::string& platform) {
    ColumnMapping mapping = RecognizeColumns(HeaderTexts(sheet, row), platform);
    for (std::size_t c = 0; c < mapping.headers.size(); ++c) {
        // A merged 数量 over columns 3 and 4 is mapped twice by the rules above; at index 3, column
        // 4 is covered and goes back to unmapped.
        if (!CoveredFromTheLeft(sheet, row, static_cast<int>(c) + 1)) continue;
        mapping.lines[c] = mapping.headers[c] + " =>";
        mapping.columns[c].clear();
    }
    return mapping;
}

}  // namespace qlk::exchange
