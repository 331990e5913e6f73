// What the manual order form's writers decide before they write, without the form: the typed
// time, mobile and insured value, the lines a save writes and the parts a split makes.
#include <gtest/gtest.h>

#include "core/domain/Settings.h"
#include "entry/domain/FormRules.h"

namespace {

using qlk::entry::OrderLine;

// These tests call the form's rules directly on typed texts and on goods lines built in memory,
// with no window or database. `Line` sets only name, id and gid and leaves the rest at its
// defaults, so a test that needs a quantity or a refund sets it afterwards. An id ties a line to a
// stored row, and gid 1 marks it as ticked for a split. `Ids` turns the resulting lines into short
// texts, so that one comparison covers which lines came out, in what order and with which ids.
OrderLine Line(const std::string& name, const std::string& id, int gid = 0) {
    OrderLine line;
    line.name = name;
    line.id = id;
    line.gid = gid;
    return line;
}

std::vector<std::string> Ids(const std::vector<OrderLine>& lines) {
    std::vector<std::string> ids;
    // A line without an id ends in a bare colon, as in "甲:", so a dropped id shows up in the
    // comparison.
    for (const OrderLine& line : lines) ids.push_back(line.name + ":" + line.id);
    return ids;
}

TEST(FormRules, TheTypedTimeTakesSlashesAndDotsAndIsStoredInItsOneForm) {
    // The form reads dates in the program's formats, which start-up sets.
    const TFormatSettings before = FormatSettings;
    // The formats are global to the process, so the earlier ones are put back at the end. The
    // checks in between are EXPECT ones, which carry on after a failure and still reach that step.
    qlk::core::SetProgramDateFormats();
    EXPECT_EQ(qlk::entry::StoredOrderTime(" 2023/12/11 10:05:00 "), "2023-12-11 10:05:00");
    EXPECT_EQ(qlk::entry::StoredOrderTime("2023.12.11 10:05:00"), "2023-12-11 10:05:00");
    EXPECT_EQ(qlk::entry::StoredOrderTime("2023-12-11 10:05:00"), "2023-12-11 10:05:00");
    EXPECT_FALSE(qlk::entry::StoredOrderTime("明天上午"));
    EXPECT_FALSE(qlk::entry::StoredOrderTime(""));
    FormatSettings = before;
}

TEST(FormRules, AMobileIsDoubtedUnlessItIsOneOrMoreMobileNumbers) {
    struct Case {
        const char* mobile;
        bool doubtful;
    };
    // Blank input is not doubted, and spaces inside a number don't count. Ten digits, twelve
    // digits, a leading 2 and a landline are each doubted, while two full numbers joined by a
    // slash pass.
    for (const Case& c : {Case{"", false}, Case{"   ", false}, Case{"13800000001", false}, Case{"138 0000 0001", false},
                          Case{"13800000001/13900000002", false}, Case{"1380000000", true}, Case{"138000000012", true},
                          Case{"23800000001", true}, Case{"0571-88888888", true}})
        EXPECT_EQ(qlk::entry::MobileDoubtful(c.mobile), c.doubtful) << "'" << c.mobile << "'";
}

TEST(FormRules, TheInsuredValueIsANumberOrNothingAndEmptyIsNought) {
    // An empty text gives a value of 0, which differs from the missing result that refused text
    // gives.
    EXPECT_EQ(qlk::entry::InsuredValue(""), 0.0);
    EXPECT_EQ(qlk::entry::InsuredValue(" 12.5 "), 12.5);
    EXPECT_FALSE(qlk::entry::InsuredValue("十元"));
    EXPECT_FALSE(qlk::entry::InsuredValue("-3")) << "no order carries a negative amount";
}

TEST(FormRules, TheGoodsNameIsTheTypedOneOrTheFirstLines) {
    EXPECT_EQ(qlk::entry::GoodsNameAfterFirstLine(" 杯子 ", {Line("盘子", "")}), "杯子");
    // Both the typed name and the one taken from the line lose their outer spaces; a name of
    // spaces alone counts as not typed.
    EXPECT_EQ(qlk::entry::GoodsNameAfterFirstLine("", {Line(" 盘子 ", ""), Line("碗", "")}), "盘子");
    EXPECT_EQ(qlk::entry::GoodsNameAfterFirstLine("  ", {}), "");
}

TEST(FormRules, ASaveAppendsANewOrderAndAUsersCopyAndUpdatesWhatItConfirms) {
    // Stands for the form's own fields. It has no id, so an id next to this name in a result was
    // taken from the grid line.
    const OrderLine typed = Line("字段里的", "");
    struct Case {
        const char* what;
        std::vector<OrderLine> grid;
        bool editing, confirming;
        std::vector<std::string> written;
    };
    // With one grid line or none the typed fields are written; with two lines the grid's are. A
    // new order drops the ids, so "甲" with id 7 becomes "甲:". A copy of a one-line order drops its
    // id too, while confirming keeps it and gives "字段里的:7". Two opened lines keep their ids either
    // way, and a line added without one stays without.
    const Case cases[] = {
        {"a new order of one line", {Line("表格里的", "")}, false, false, {"字段里的:"}},
        {"a new order with nothing in the grid", {}, false, false, {"字段里的:"}},
        {"a new order of two lines", {Line("甲", "7"), Line("乙", "8")}, false, false, {"甲:", "乙:"}},
        {"the user's copy of an opened one-line order", {Line("表格里的", "7")}, true, false, {"字段里的:"}},
        {"the user's save of an opened two-line order",
         {Line("甲", "7"), Line("乙", "8")},
         true,
         false,
         {"甲:7", "乙:8"}},
        {"the confirmation of an opened one-line order", {Line("表格里的", "7")}, true, true, {"字段里的:7"}},
        {"the confirmation of an opened two-line order",
         {Line("甲", "7"), Line("乙", "")},
         true,
         true,
         {"甲:7", "乙:"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ids(qlk::entry::LinesToSave(c.grid, typed, c.editing, c.confirming)), c.written) << c.what;
}

TEST(FormRules, ASplitNeedsTwoLinesAndATickedLineBelowTheHead) {
    using qlk::entry::SplitRefusal;
    struct Case {
        std::vector<OrderLine> lines;
        std::optional<SplitRefusal> refusal;
    };
    // The order of the checks shows here: a single ticked line is refused for the number of lines,
    // not for its ticked head. When both lines are ticked, the head is the reason. No value means
    // the split may go ahead.
    const Case cases[] = {
        {{}, SplitRefusal::TooFewLines},
        {{Line("甲", "1", 1)}, SplitRefusal::TooFewLines},
        {{Line("甲", "1"), Line("乙", "2")}, SplitRefusal::NothingTicked},
        {{Line("甲", "1", 1), Line("乙", "2", 1)}, SplitRefusal::HeadTicked},
        {{Line("甲", "1"), Line("乙", "2", 1), Line("丙", "3")}, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(qlk::entry::SplitRefusalOf(cases[i].lines), cases[i].refusal) << "case " << i;
}

TEST(FormRules, TheTickedLinesMakeTheCutOffPartAndTheOthersStay) {
    const auto parts =
        qlk::entry::SplitParts({Line("甲", "1"), Line("乙", "2", 1), Line("丙", "3"), Line("丁", "4", 1)}, "T1", "M2");
    // Stops the test here if the number of parts is wrong, since both are indexed below.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].tid, "T1");
    EXPECT_FALSE(parts[0].splitOff);
    EXPECT_EQ(Ids(parts[0].lines), (std::vector<std::string>{"甲:1", "丙:3"}));
    EXPECT_EQ(parts[1].tid, "M2");
    EXPECT_TRUE(parts[1].splitOff);
    EXPECT_EQ(Ids(parts[1].lines), (std::vector<std::string>{"乙:2", "丁:4"}));
}

TEST(FormRules, ASplitsAddressLosesTheRegionItRepeatsOnce) {
    struct Case {
        const char* detail;
        const char* street;
        const char* expected;
    };
    // Each region name is cut once wherever it stands, so 杭州市杭州市文三路 keeps its second 杭州市. With
    // detail and street both empty the result is one full-width space, but with a street given it
    // stays empty.
    for (const Case& c : {Case{"浙江省杭州市西湖区西溪街道文三路1号", "西溪街道", "文三路1号"},
                          Case{"文三路1号杭州市", "", "文三路1号"}, Case{"杭州市杭州市文三路", "", "杭州市文三路"},
                          Case{"", "", "　"}, Case{"", "西溪街道", ""}})
        EXPECT_EQ(qlk::entry::DetailWithoutRegion(c.detail, "浙江省", "杭州市", "西湖区", c.street), c.expected)
            << c.detail;
}

TEST(FormRules, APartsHeadNamesEveryLineThatShipsWithTheShortName) {
    qlk::contents::ContentsOptions options;
    options.shortNames = true;
    const qlk::contents::GoodsCatalogue catalogue({{"", "纯棉短袖T恤", "短袖"}});
    qlk::entry::OrderPart part{"T1", {Line("纯棉短袖T恤", ""), Line("帽子", ""), Line("围巾", "")}};
    part.lines[0].quantity = "2";
    part.lines[1].quantity = "1";
    part.lines[2].quantity = "1";
    part.lines[2].refunded = true;
    // Fills the part in place. 纯棉短袖T恤 is in the catalogue and becomes 短袖, while 帽子 is not and
    // keeps its name. The first line carries the text for the whole part, one entry per shipped
    // line with its quantity, and the other lines' contents stay empty.
    qlk::entry::ComposePartContents(part, options, catalogue);
    EXPECT_EQ(part.lines[0].shownName, "短袖");
    EXPECT_EQ(part.lines[0].contents, "短袖  *2\r\n帽子  *1\r\n") << "a refunded line ships no more";
    EXPECT_EQ(part.lines[1].shownName, "帽子");
    EXPECT_EQ(part.lines[1].contents, "");
    EXPECT_EQ(part.lines[2].contents, "");
}

}  // namespace
