/*
 * Composes the package-contents text of orders from plain values. Rows are read by
 * ContentsLineFrom and matched with the catalogue by goods id or title; ComposeRows then renames
 * each line, cleans its spec and adds its piece to a running text that ends up in the order's head
 * row. That text is carried from row to row, so an order's lines must stand together with the head
 * first. ComposeLine applies the same name, spec and piece rules to one line alone.
 */
#include "contents/domain/Contents.h"

#include <cstdlib>

#include "core/domain/Refund.h"

namespace qlk::contents {

namespace {

void ReplaceAllIn(std::string& text, const std::string& from, const std::string& to) {
    // An empty search text matches at every position, so the loop would never end. The search goes
    // on behind each replacement and does not look at joined text again: cutting "ab" from "aabb"
    // leaves "ab".
    if (from.empty()) return;
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

std::string Separator(const ContentsOptions& options) {
    if (!options.multi) return " ";
    switch (options.separatorStyle) {
    case kLineBreak: return "\r\n";
    case kSemicolon: return "；";
    default: return "";
    }
}

bool LeftOut(const ContentsLine& line, const ContentsPolicy& policy) {
    if (!line.refunded) return false;
    // An ordercount of 0, as read from an empty column, counts as a one-line order.
    return line.ordercount >= 2 || policy.skipRefundedSingleLine;
}

}  // namespace

ContentsLine ContentsLineFrom(const std::function<std::string(int column)>& text) {
    // atoi gives 0 for an empty text, so a row without a gid is later taken as a head line. The
    // column numbers follow kContentsColumns and have to change with it.
    auto number = [&](int column) { return std::atoi(text(column).c_str()); };
    ContentsLine line;
    line.tid = text(0);
    line.numIid = text(1);
    line.name = text(2);
    line.spec = text(3);
    line.properties = text(4);
    line.code = text(5);
    line.quantity = text(6);
    line.orderno = number(7);
    line.ordercount = number(8);
    line.gid = number(9);
    line.refunded = qlk::core::RefundHoldsLine(text(10));
    line.contents = text(11);
    // Goods the seller changed are the seller's, known by their name as a hand-made line's are:
    // the platform's goods id names other goods now.
    if (number(12) != 0) line.numIid.clear();
    return line;
}

GoodsCatalogue::GoodsCatalogue(std::vector<GoodsEntry> goods) : goods_(std::move(goods)) {
    for (std::size_t i = 0; i < goods_.size(); ++i) {
        // emplace keeps the entry already there, so of two goods with the same key the first wins.
        // The maps hold positions, not pointers, and stay valid when the catalogue is copied.
        byId_.emplace(goods_[i].zid, i);
        byTitle_.emplace(goods_[i].title, i);
    }
}

const GoodsEntry* GoodsCatalogue::ById(const std::string& zid) const {
    auto found = byId_.find(zid);
    return found == byId_.end() ? nullptr : &goods_[found->second];
}

const GoodsEntry* GoodsCatalogue::ByTitle(const std::string& title) const {
    auto found = byTitle_.find(title);
    return found == byTitle_.end() ? nullptr : &goods_[found->second];
}

GoodsKey GoodsKeyOf(const ContentsLine& line) {
    if (line.numIid.empty()) return {false, line.name};
    return {true, line.numIid};
}

bool NeedsGoods(const ContentsLine& line, const ContentsOptions& options, const ContentsPolicy& policy) {
    if (options.shortNames) return true;
    // Without an id the search would go by title and only give the line its own name back, so it
    // is skipped.
    return policy.catalogueTitleWithoutShortNames && !line.numIid.empty();
}

const GoodsEntry* FindGoods(const GoodsCatalogue& catalogue, const GoodsKey& key) {
    return key.byId ? catalogue.ById(key.value) : catalogue.ByTitle(key.value);
}

std::string LineName(const ContentsLine& line, const GoodsEntry* found, const ContentsOptions& options,
                     const ContentsPolicy& policy) {
    if (!found || !NeedsGoods(line, options, policy)) return line.name;
    return options.shortNames ? found->shortName : found->title;
}

std::string CleanSpec(std::string spec, const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        // Colons are unified before the cut, so the word "颜色:" turns "颜色：红" into "红". A word that
        // itself holds a full-width colon finds no match, and an empty word changes only the
        // colons.
        ReplaceAllIn(spec, "：", ":");
        ReplaceAllIn(spec, word, "");
    }
    return spec;
}

std::string LinePiece(const ContentsLine& line, const ContentsOptions& options, const ContentsPolicy& policy) {
    if (LeftOut(line, policy)) return {};
    std::string piece;
    if (options.numbering && line.ordercount > 1) piece += "(" + std::to_string(line.orderno) + ")";
    if (options.name) piece += line.name;
    if (options.spec) piece += " " + line.spec;
    if (options.code) piece += " " + line.code;
    if (options.quantity) piece += " *" + line.quantity;
    if (line.orderno < line.ordercount) piece += Separator(options);
    return piece;
}

std::vector<ComposedLine> ComposeRows(const std::vector<ContentsLine>& rows, const ContentsOptions& options,
                                      const ContentsPolicy& policy, const GoodsCatalogue& catalogue,
                                      ContentsSteps steps) {
    std::vector<ComposedLine> out;
    out.reserve(rows.size());
    std::string text;
    int head = -1;  // index of the current order's head line
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ContentsLine line = rows[i];
        // Looked up before the renaming below, since the key may be the line's present name.
        const GoodsEntry* found = NeedsGoods(line, options, policy) ? FindGoods(catalogue, GoodsKeyOf(line)) : nullptr;
        line.name = LineName(line, found, options, policy);
        if (steps.spec)
            line.spec = CleanSpec(policy.specFromProperties ? line.properties : line.spec, options.filterWords);
        ComposedLine composed{line.name, line.spec, line.contents};
        if (!steps.text) {
            out.push_back(std::move(composed));
            continue;
        }
        const bool headLine = line.gid < 2;
        if (headLine) {
            text.clear();
            head = static_cast<int>(i);
        } else if (head >= 0 && rows[static_cast<std::size_t>(head)].tid != line.tid) {
            // The list does not show this line's head: another order's goods stay out of its text.
            text.clear();
            head = -1;
        }
        text += LinePiece(line, options, policy);
        // Provisional for an order of several lines: the last line overwrites it. For a one-line
        // order it is already final.
        composed.contents = headLine || policy.subRowsCarryText ? text : std::string();
        out.push_back(std::move(composed));

        const bool lastLine = !headLine && line.orderno == line.ordercount;
        if (!lastLine || head < 0) continue;
        // Each pass adds exactly one row to out, so head, an index into rows, also finds the row
        // here.
        ComposedLine& headRow = out[static_cast<std::size_t>(head)];
        const bool deng = policy.headLineDeng && options.multi && options.separatorStyle == kNamePlusDeng;
        headRow.contents = deng ? headRow.name + "等" : text;
        // Row i got the finished text above, so only the rows between it and the head are filled.
        if (policy.subRowsCarryText)
            for (std::size_t k = static_cast<std::size_t>(head) + 1; k < i; ++k) out[k].contents = text;
    }
    return out;
}

ComposedLine ComposeLine(const ContentsLine& line, const GoodsEntry* found, const ContentsOptions& options) {
    ContentsLine final = line;
    final.name = LineName(line, found, options, kLineBuilderPolicy);
    final.spec = CleanSpec(line.spec, options.filterWords);
    return {final.name, final.spec, LinePiece(final, options, kLineBuilderPolicy)};
}

}  // namespace qlk::contents
