// The package-contents text as every composer builds it: options against orders, and the
// points where the goods-page rebuild, the merge run and the line builder differ.
#include <gtest/gtest.h>

#include <functional>

#include "contents/domain/Contents.h"

namespace {

using namespace qlk::contents;

// These tests feed hand-made order rows through ComposeRows, ComposeLine and CleanSpec and compare
// the resulting title, spec and contents text. Rows are built by small helpers and grouped into
// orders by tid, with orderno counting up to ordercount. Two parameterized suites run tables
// through ComposeRows: one fixes the text with an empty catalogue, the other fixes the title with
// a small one. The plain tests after them cover spec cleaning and the piece that a single line
// yields. Cases build on default options and change just what they name, so a changed default
// shows up in many of them.
ContentsLine Line(std::string tid, int orderno, int ordercount, int gid, std::string name, std::string spec,
                  std::string quantity) {
    ContentsLine line;
    line.tid = std::move(tid);
    line.orderno = orderno;
    line.ordercount = ordercount;
    line.gid = gid;
    line.name = std::move(name);
    // The copy into properties has to come before spec is moved on the next line; in the other
    // order properties would receive a moved-from string.
    line.properties = spec;
    line.spec = std::move(spec);
    line.quantity = std::move(quantity);
    return line;
}

// Takes the row by value, so the shared const rows can be passed in and stay unrefunded for the
// other cases.
ContentsLine Refunded(ContentsLine line) {
    line.refunded = true;
    return line;
}

ContentsLine WithCode(ContentsLine line, std::string code) {
    line.code = std::move(code);
    return line;
}

// One complete order of a single line: orderno and ordercount are both 1, so no separator or
// number is expected in its text.
const std::vector<ContentsLine> kSingle = {Line("A", 1, 1, 0, "T恤", "白色", "2")};
// One order of two lines under the same tid. The head has orderno 1 and gid 0, the second line
// orderno 2 and gid 3.
const std::vector<ContentsLine> kPair = {Line("A", 1, 2, 0, "T恤", "白色", "2"),
                                         Line("A", 2, 2, 3, "裤子", "黑色", "1")};
// The third line has an empty spec, so the joined text also shows the doubled blank in "帽子  *3".
const std::vector<ContentsLine> kTriple = {Line("A", 1, 3, 0, "T恤", "白色", "2"),
                                           Line("A", 2, 3, 3, "裤子", "黑色", "1"),
                                           Line("A", 3, 3, 3, "帽子", "", "3")};

struct TextCase {
    const char* what;
    // Changes the default options in place; an empty function is allowed and leaves them as they
    // are.
    std::function<void(ContentsOptions&)> set;
    ContentsPolicy policy;
    std::vector<ContentsLine> rows;
    std::vector<std::string> expected;  // 内件信息 of each row
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.what; }

class ContentsText : public ::testing::TestWithParam<TextCase> {};

// Whole vectors are compared, so a missing or extra row fails as well as a wrong text. The
// catalogue is empty, which keeps titles as the rows give them.
TEST_P(ContentsText, RowsGetTheirText) {
    const TextCase& c = GetParam();
    ContentsOptions options;
    if (c.set) c.set(options);
    std::vector<std::string> got;
    for (const ComposedLine& line : ComposeRows(c.rows, options, c.policy, GoodsCatalogue()))
        got.push_back(line.contents);
    EXPECT_EQ(got, c.expected) << c.what;
}

const auto none = [](ContentsOptions&) {};

// Blanks come before the spec, code and quantity parts, so without the title the text is " 白色 *2",
// and an empty spec leaves two blanks. For kPair the merge policy joins "T恤 白色 *2", CR LF and "裤子
// 黑色 *1" on the head and leaves the second row empty; the rebuild policy repeats the joined text
// on the rows of kTriple. The separator belongs to the piece before it, which is why a refunded
// last line still leaves a trailing CR LF.
INSTANTIATE_TEST_SUITE_P(
    OptionsAndOrders, ContentsText,
    ::testing::Values(
        TextCase{"defaults, one line", none, kMergePolicy, kSingle, {"T恤 白色 *2"}},
        TextCase{"title off starts with a blank",
                 [](ContentsOptions& o) { o.name = false; },
                 kMergePolicy,
                 kSingle,
                 {" 白色 *2"}},
        TextCase{
            "an empty spec keeps its blank", none, kMergePolicy, {Line("A", 1, 1, 0, "T恤", "", "2")}, {"T恤  *2"}},
        TextCase{"merchant code",
                 [](ContentsOptions& o) { o.code = true; },
                 kMergePolicy,
                 {WithCode(Line("A", 1, 1, 0, "T恤", "白色", "2"), "A01")},
                 {"T恤 白色 A01 *2"}},
        TextCase{"nothing ticked",
                 [](ContentsOptions& o) { o.name = o.spec = o.quantity = false; },
                 kMergePolicy,
                 kSingle,
                 {""}},
        TextCase{"numbers only on orders of several lines",
                 [](ContentsOptions& o) { o.numbering = true; },
                 kMergePolicy,
                 kSingle,
                 {"T恤 白色 *2"}},
        TextCase{"merge: line breaks, numbered, head carries all",
                 [](ContentsOptions& o) { o.numbering = true; },
                 kMergePolicy,
                 kPair,
                 {"(1)T恤 白色 *2\r\n(2)裤子 黑色 *1", ""}},
        TextCase{"rebuild: every line carries the text",
                 none,
                 kRebuildPolicy,
                 kTriple,
                 {"T恤 白色 *2\r\n裤子 黑色 *1\r\n帽子  *3", "T恤 白色 *2\r\n裤子 黑色 *1\r\n帽子  *3",
                  "T恤 白色 *2\r\n裤子 黑色 *1\r\n帽子  *3"}},
        TextCase{"多项 off joins with a blank",
                 [](ContentsOptions& o) { o.multi = false; },
                 kMergePolicy,
                 kPair,
                 {"T恤 白色 *2 裤子 黑色 *1", ""}},
        TextCase{"semicolons",
                 [](ContentsOptions& o) { o.separatorStyle = kSemicolon; },
                 kMergePolicy,
                 kPair,
                 {"T恤 白色 *2；裤子 黑色 *1", ""}},
        TextCase{"品名加等: the head reads its title and 等",
                 [](ContentsOptions& o) { o.separatorStyle = kNamePlusDeng; },
                 kRebuildPolicy,
                 kPair,
                 {"T恤等", "T恤 白色 *2裤子 黑色 *1"}},
        TextCase{"品名加等 on a one-line order gives the line's text",
                 [](ContentsOptions& o) { o.separatorStyle = kNamePlusDeng; },
                 kMergePolicy,
                 kSingle,
                 {"T恤 白色 *2"}},
        TextCase{"品名加等 without 多项 joins with blanks",
                 [](ContentsOptions& o) { o.separatorStyle = kNamePlusDeng, o.multi = false; },
                 kMergePolicy,
                 kPair,
                 {"T恤 白色 *2 裤子 黑色 *1", ""}},
        TextCase{"merge: a refunded one-line order keeps its text",
                 none,
                 kMergePolicy,
                 {Refunded(kSingle[0])},
                 {"T恤 白色 *2"}},
        TextCase{"rebuild: a refunded one-line order gets none", none, kRebuildPolicy, {Refunded(kSingle[0])}, {""}},
        TextCase{"a refunded last line keeps the separator before it",
                 none,
                 kMergePolicy,
                 {kPair[0], Refunded(kPair[1])},
                 {"T恤 白色 *2\r\n", ""}},
        TextCase{
            "a refunded head line drops out", none, kMergePolicy, {Refunded(kPair[0]), kPair[1]}, {"裤子 黑色 *1", ""}},
        TextCase{"orders in a row each get their own text",
                 none,
                 kMergePolicy,
                 {kPair[0], kPair[1], Line("B", 1, 1, 0, "袜子", "", "5")},
                 {"T恤 白色 *2\r\n裤子 黑色 *1", "", "袜子  *5"}},
        TextCase{"a head line without its other lines gets its own piece",
                 none,
                 kRebuildPolicy,
                 {kPair[0]},
                 {"T恤 白色 *2\r\n"}},
        TextCase{"a last line never reaches the head of another order",
                 none,
                 kRebuildPolicy,
                 {Line("B", 1, 1, 0, "袜子", "", "5"), kPair[1]},
                 {"袜子  *5", "裤子 黑色 *1"}}));

// The rows are chosen to collide: 1001 appears twice to show that the first wins, the row without
// an id can be reached by its title, and 2002 is titled T恤 to catch a title lookup for a line
// whose own id is unknown.
GoodsCatalogue Goods() {
    return GoodsCatalogue({{"1001", "纯棉短袖T恤男夏季", "短袖"},
                           {"", "手工皂", "皂"},
                           {"1001", "重复的行", "不该用"},
                           {"2002", "T恤", "二号"}});
}

struct NameCase {
    const char* what;
    bool shortNames;
    ContentsPolicy policy;
    // Empty means the line has no goods id; with an id present, the title is not used for the
    // search.
    std::string numIid;
    std::string name;
    std::string expected;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class ContentsNames : public ::testing::TestWithParam<NameCase> {};

// Uses a one-line order with an empty spec, since just the composed title is checked. The goods id
// is set separately because Line() does not take one.
TEST_P(ContentsNames, TitleComesFromTheCatalogueAsThePolicySays) {
    const NameCase& c = GetParam();
    ContentsOptions options;
    options.shortNames = c.shortNames;
    ContentsLine line = Line("A", 1, 1, 0, c.name, "", "1");
    line.numIid = c.numIid;
    const std::vector<ComposedLine> out = ComposeRows({line}, options, c.policy, Goods());
    EXPECT_EQ(out[0].name, c.expected) << c.what;
}

// With short names off the policies part: for id 1001, merge leaves "平台标题" alone, while rebuild
// turns "短袖" back into the full catalogue title. A line without an id keeps "皂", which is a short
// name in the catalogue and not a title. A trailing blank is enough to miss "手工皂".
INSTANTIATE_TEST_SUITE_P(
    Catalogue, ContentsNames,
    ::testing::Values(
        NameCase{"by goods id, first row wins", true, kMergePolicy, "1001", "平台标题", "短袖"},
        NameCase{"by title when the line has no goods id", true, kMergePolicy, "", "手工皂", "皂"},
        NameCase{"a goods id is never looked up by title", true, kMergePolicy, "9999", "T恤", "T恤"},
        NameCase{"merge leaves the title alone with short names off", false, kMergePolicy, "1001", "平台标题",
                 "平台标题"},
        NameCase{"rebuild gives the catalogue title back", false, kRebuildPolicy, "1001", "短袖", "纯棉短袖T恤男夏季"},
        NameCase{"rebuild keeps a short name on a line without goods id", false, kRebuildPolicy, "", "皂", "皂"},
        NameCase{"unknown goods keep their title", true, kRebuildPolicy, "", "没有的", "没有的"},
        NameCase{"the search is exact", true, kMergePolicy, "", "手工皂 ", "手工皂 "}));

// The colon change comes first, which lets a word typed with a half-width colon match a full-width
// one: "颜色分类：白色;尺码：XL" becomes "颜色分类:白色;尺码:XL", then "白色;XL". A list holding just an empty word
// still triggers the colon change, an empty list does not.
TEST(ContentsSpec, FilterWordsCutFromTheSpecAfterColonsTurnHalfWidth) {
    EXPECT_EQ(CleanSpec("颜色分类：白色", {"颜色分类:"}), "白色");
    EXPECT_EQ(CleanSpec("颜色分类：白色;尺码：XL", {"颜色分类:", "尺码:"}), "白色;XL");
    EXPECT_EQ(CleanSpec("颜色分类：白色", {}), "颜色分类：白色") << "no words, no colon change";
    EXPECT_EQ(CleanSpec("Size:XL size:xl", {"Size:"}), "XL size:xl") << "case-sensitive";
    EXPECT_EQ(CleanSpec("颜色：白色", {""}), "颜色:白色") << "an empty word removes nothing";
}

TEST(ContentsSpec, RebuildCutsFromPropertiesOnlyWhenTheWordsChanged) {
    ContentsOptions options;
    options.filterWords = {"颜色:"};
    ContentsLine line = Line("A", 1, 1, 0, "T恤", "旧规格", "1");
    // Line() made properties equal to spec; different values here reveal which of the two the
    // composer reads.
    line.properties = "颜色：红";
    line.contents = "旧内件";
    // With the spec flag set, the result comes from properties: "颜色：红" turns into "颜色:红", and
    // cutting "颜色:" leaves "红".
    EXPECT_EQ(ComposeRows({line}, options, kRebuildPolicy, {}, {.spec = true, .text = true})[0].spec, "红");
    // With both flags off, the stored spec and contents come back as they were, although filter
    // words are set.
    const ComposedLine kept = ComposeRows({line}, options, kRebuildPolicy, {}, {.spec = false, .text = false})[0];
    EXPECT_EQ(kept.spec, "旧规格");
    EXPECT_EQ(kept.contents, "旧内件");
    EXPECT_EQ(ComposeRows({line}, options, kMergePolicy, {})[0].spec, "旧规格") << "the merge cleans the current 规格";
}

// The worked examples of the line builder, with the word 颜色分类: in the list.
TEST(ContentsLineBuilder, PieceOfOneLine) {
    // The checks below share one line and one options object, so each change carries over to those
    // after it.
    ContentsOptions options;
    options.filterWords = {"颜色分类:"};
    ContentsLine line = Line("A", 1, 1, 0, "T恤", "颜色分类：白色", "2");
    ComposedLine one = ComposeLine(line, nullptr, options);
    EXPECT_EQ(one.contents, "T恤 白色 *2");
    EXPECT_EQ(one.spec, "白色");

    // With ordercount 3 the line is no longer the last, so it gains its number and a trailing CR
    // LF; at orderno 3 the CR LF goes and the number becomes 3.
    options.numbering = true;
    line.ordercount = 3;
    EXPECT_EQ(ComposeLine(line, nullptr, options).contents, "(1)T恤 白色 *2\r\n");
    line.orderno = 3;
    EXPECT_EQ(ComposeLine(line, nullptr, options).contents, "(3)T恤 白色 *2");

    // Back to the head line, so the missing separator is due to the style and not to the line
    // being last.
    line.orderno = 1;
    options.separatorStyle = kNamePlusDeng;
    EXPECT_EQ(ComposeLine(line, nullptr, options).contents, "(1)T恤 白色 *2") << "no separator and no 等";
    line.refunded = true;
    EXPECT_EQ(ComposeLine(line, nullptr, options).contents, "") << "refunded line of a three-line order";
    // An ordercount of 0 is handled like a one-line order: the refunded line keeps its text and
    // gets no number, though numbering is still on.
    line.ordercount = 0;
    EXPECT_EQ(ComposeLine(line, nullptr, options).contents, "T恤 白色 *2") << "import rows before numbering";

    options.shortNames = true;
    // The entry is handed in directly, so its empty id does not matter; its third field replaces
    // the title.
    const GoodsEntry goods{"", "T恤", "短T"};
    EXPECT_EQ(ComposeLine(line, &goods, options).name, "短T");
}

}  // namespace
