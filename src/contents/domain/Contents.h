#pragma once
// The package-contents text (内件信息) of order lines: one composer for every caller, with the
// few points where the callers differ gathered in ContentsPolicy. No window, no dataset: the
// callers take the options and the goods from the controls and hand plain values in.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qlk::contents {

// Separator styles of the 多项 box, in the order the style picker lists them.
enum SeparatorStyle { kLineBreak = 0, kSemicolon = 1, kNamePlusDeng = 2 };

struct ContentsOptions {
    bool name = true;        // 品名
    bool spec = true;        // 规格属性
    bool code = false;       // 商家编码
    bool quantity = true;    // *数量
    bool numbering = false;  // 多项时前面加序号
    bool multi = true;       // 多项
    int separatorStyle = kLineBreak;
    bool shortNames = false;  // 使用简称
    std::vector<std::string> filterWords;
};

// What the goods-page rebuild, the merge run and the line builder do differently.
struct ContentsPolicy {
    // A refunded line of a one-line order adds nothing either (in longer orders it never does).
    bool skipRefundedSingleLine = false;
    // 规格 is cut again from the raw properties instead of from the current 规格.
    bool specFromProperties = false;
    // A line with a goods id found in the catalogue takes the catalogue's title back while short
    // names are off.
    bool catalogueTitleWithoutShortNames = false;
    // In the 品名加等 style the order's head line reads its own title followed by "等".
    bool headLineDeng = true;
    // Every line of an order carries the order's text, not only its head line.
    bool subRowsCarryText = false;
};

inline constexpr ContentsPolicy kRebuildPolicy{.skipRefundedSingleLine = true,
                                               .specFromProperties = true,
                                               .catalogueTitleWithoutShortNames = true,
                                               .headLineDeng = true,
                                               .subRowsCarryText = true};
inline constexpr ContentsPolicy kMergePolicy{};
inline constexpr ContentsPolicy kLineBuilderPolicy{.headLineDeng = false};

// One row of shou as the composer reads it.
struct ContentsLine {
    std::string tid;
    std::string numIid;      // num_iid
    std::string name;        // 品名
    std::string spec;        // 规格
    std::string properties;  // properties
    std::string code;        // 商家编码
    std::string quantity;    // 数量 as the field's text
    int orderno = 0;
    int ordercount = 0;
    int gid = 0;
    bool refunded = false;  // its refund holds it back (qlk::core::RefundHoldsLine)
    std::string contents;   // 内件信息 before the run
};

// The columns of shou a ContentsLine is read from, in the order ContentsLineFrom asks for them.
inline constexpr const char* kContentsColumns =
    "tid,num_iid,品名,规格,properties,商家编码,数量,orderno,ordercount,gid,退款,内件信息,商品已改";
// A line from the texts of those columns, `text(i)` giving column i (a null as "").
ContentsLine ContentsLineFrom(const std::function<std::string(int column)>& text);

struct GoodsEntry {
    std::string zid;
    std::string title;      // 品名
    std::string shortName;  // 简称
};

// The goods list the composers search, in the catalogue query's order: the first match wins.
class GoodsCatalogue {
public:
    GoodsCatalogue() = default;
    explicit GoodsCatalogue(std::vector<GoodsEntry> goods);
    const GoodsEntry* ById(const std::string& zid) const;
    const GoodsEntry* ByTitle(const std::string& title) const;
    bool Empty() const { return goods_.empty(); }

private:
    std::vector<GoodsEntry> goods_;
    std::unordered_map<std::string, std::size_t> byId_, byTitle_;
};

// A line is looked up by its title when it has no goods id, otherwise by the id.
struct GoodsKey {
    bool byId = false;
    std::string value;
};
GoodsKey GoodsKeyOf(const ContentsLine& line);
// Whether the composer needs the line's catalogue row at all.
bool NeedsGoods(const ContentsLine& line, const ContentsOptions& options, const ContentsPolicy& policy);
const GoodsEntry* FindGoods(const GoodsCatalogue& catalogue, const GoodsKey& key);

// The line's 品名 after the catalogue search; `found` is the goods row of GoodsKeyOf or null.
std::string LineName(const ContentsLine& line, const GoodsEntry* found, const ContentsOptions& options,
                     const ContentsPolicy& policy);
// Every "：" becomes ":" and then each word is cut out, word by word in list order. With no
// words the text stays as it is, full-width colons included.
std::string CleanSpec(std::string spec, const std::vector<std::string>& words);
// The line's own piece followed by the separator owed to the next line of its order; empty
// for a line the policy leaves out. `line` holds the final 品名 and 规格.
std::string LinePiece(const ContentsLine& line, const ContentsOptions& options, const ContentsPolicy& policy);

struct ComposedLine {
    std::string name;      // 品名
    std::string spec;      // 规格
    std::string contents;  // 内件信息
};

// Which steps a walk makes; the goods-page rebuild makes only the steps whose settings changed.
struct ContentsSteps {
    bool spec = true;
    bool text = true;
};

// Walks rows in list order (an order's lines follow each other, head line first) and gives
// every row its new 品名, 规格 and 内件信息. An order's text is finished at its last line and
// then written back to its head line (and, with subRowsCarryText, to its other lines). A head
// line is the last row with gid below 2 before that line with the same tid; a line whose head
// is not among the rows starts a text of its own.
std::vector<ComposedLine> ComposeRows(const std::vector<ContentsLine>& rows, const ContentsOptions& options,
                                      const ContentsPolicy& policy, const GoodsCatalogue& catalogue,
                                      ContentsSteps steps = {});

// The line builder: the 品名, the 规格 and the piece of a single line.
ComposedLine ComposeLine(const ContentsLine& line, const GoodsEntry* found, const ContentsOptions& options);

}  // namespace qlk::contents
