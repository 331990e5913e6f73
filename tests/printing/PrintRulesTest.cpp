// The print commands' rules that need no window: offsets between the dialog and rm.dba, the
// parcel choice, the grid's row after a refresh, the template roads and the remainder label.
#include <gtest/gtest.h>

#include "printing/domain/PrintRules.h"

namespace {

using namespace qlk::printing;

// One unit is a ten-thousandth of a centimetre. "0.00015" is 1.5 units and gives 1, and its
// negative gives -1, not -2, so both directions are cut alike.
TEST(PrintRules, OffsetsAreStoredInWholeTenThousandthsCutTowardsZero) {
    const struct {
        const char* text;
        // An empty value means the text is refused. That covers "1e12", whose 1e16 units do not
        // fit an int, and "0.1.2", where reading only the leading number would hide a typing
        // error.
        std::optional<int> units;
    } cases[] = {
        {"0.15", 1500},   {"-0.25", -2500}, {"1.30", 13000}, {"0.00015", 1}, {"-0.00015", -1},
        {" 2.5 ", 25000}, {"abc", {}},      {"", {}},        {"1e12", {}},   {"0.1.2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OffsetUnits(c.text), c.units);
    }
    // The way back writes two decimals even for zero, the form the dialog's boxes show.
    EXPECT_EQ(OffsetCentimetres(1500), "0.15");
    EXPECT_EQ(OffsetCentimetres(-2500), "-0.25");
    EXPECT_EQ(OffsetCentimetres(0), "0.00");
}

TEST(PrintRules, SpinArrowsStepTheOffsetByATenth) {
    EXPECT_EQ(SteppedOffset("0.00", -0.10), "-0.10");
    EXPECT_EQ(SteppedOffset("1.25", 0.10), "1.35");
    // Text that is no number counts as 0.00, so an arrow still gives a usable offset.
    EXPECT_EQ(SteppedOffset("x", 0.10), "0.10");
}

TEST(PrintRules, TheGridKeepsItsRowAfterARefreshWhileTheRowExists) {
    // The arguments are the old row and the new count. A row below the count stays; otherwise it
    // goes one back, so 10 of 10 gives 9. When that would be row 0, there is no row to go to.
    EXPECT_EQ(RowAfterRefresh(3, 10), 3);
    EXPECT_EQ(RowAfterRefresh(10, 10), 9);
    EXPECT_EQ(RowAfterRefresh(12, 10), 11) << "a row past the end goes one back, as the list does";
    EXPECT_EQ(RowAfterRefresh(1, 1), std::nullopt);
    EXPECT_EQ(RowAfterRefresh(1, 0), std::nullopt);
}

TEST(PrintRules, AParcelChoiceOffersAllThenEachNumber) {
    // The spaces at both ends must not turn into empty choices.
    EXPECT_EQ(ParcelChoices(" A B C "), (std::vector<std::string>{"全部", "A", "B", "C"}));
}

TEST(PrintRules, TemplatesTakeTheirRoad) {
    // Builds templates that differ only in group and zjid, the two fields these rules are tried
    // on.
    const auto with = [](const char* group, int zjid) {
        ExpressTemplate t;
        t.group = group;
        t.zjid = zjid;
        return t;
    };
    // In each case the file is fetched just when the program's own engine prints it, and the
    // component takes the others. A "cn-" file name outweighs the group, a zjid of 2 sends a
    // thermal template to the component, and provider 4 does so for a thermal one even with zjid
    // 0.
    const struct {
        const char* name;
        std::string file;
        int provider;
        ExpressTemplate t;
        bool own, fetched, component;
    } cases[] = {
        {"plain", "yto.rmf", 1, with("多打", 0), true, true, false},
        {"component file", "ytocn-1.rmf", 1, with("多打", 0), false, false, true},
        {"thermal own", "yto.rmf", 2, with("热敏", 0), true, true, false},
        {"thermal by component", "yto.rmf", 2, with("热敏", 2), false, false, true},
        {"Pinduoduo thermal", "pdd.rmf", 4, with("热敏", 0), false, false, true},
        {"Pinduoduo plain", "pdd.rmf", 4, with("多打", 0), true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsOwnEngineTemplate(c.file, c.provider, c.t), c.own);
        EXPECT_EQ(TemplateFileIsFetched(c.file, c.provider, c.t), c.fetched);
        EXPECT_EQ(IsComponentTemplate(c.file, c.provider, c.t), c.component);
    }
}

// A batch on an own e-waybill template decides each order as the print of that one order would.
TEST(PrintRules, ABatchSortsEachOrdersNumberAsItsOwnPrintWould) {
    ExpressTemplate t;
    t.name = "圆通电子";
    t.group = "热敏";
    t.code = "YTO";
    t.wpid = "YTO";
    // The first text is the order's number. A number counts as routed when the third or the fourth
    // text is filled. Two numbers in one order print without the question, and provider 4 asks
    // neither question.
    const struct {
        const char* name;
        OrderWaybill order;
        int providerMode;
        BatchNumberStep step;
    } cases[] = {
        {"no number", {"", "", "", "", "", ""}, 2, BatchNumberStep::Obtain},
        {"routed", {"YT1", "圆通电子", "杭州", "", "", ""}, 2, BatchNumberStep::Print},
        {"routed by code", {"YT1", "圆通电子", "", "310", "", ""}, 2, BatchNumberStep::Print},
        {"unrouted", {"YT1", "圆通电子", "", "", "", ""}, 2, BatchNumberStep::AskUnrouted},
        {"unrouted parcels", {"YT1 YT2", "圆通电子", "", "", "", ""}, 2, BatchNumberStep::Print},
        {"unrouted on Pinduoduo", {"YT1", "圆通电子", "", "", "", ""}, 4, BatchNumberStep::Print},
        {"another courier", {"ZT1", "中通电子", "", "", "ZTO", "ZTO"}, 2, BatchNumberStep::AskReplace},
        {"another courier on Pinduoduo", {"ZT1", "中通电子", "杭州", "", "ZTO", "ZTO"}, 4, BatchNumberStep::Print},
        {"the courier's other template", {"YT1", "圆通", "杭州", "", "", "YTO"}, 2, BatchNumberStep::Print},
    };
    // The last case has another template name, 圆通, but its final code YTO matches the template's,
    // so the number belongs to the same courier and is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BatchNumberStepOf(t, c.order, c.providerMode), c.step);
    }
    // Outside the thermal group even an order with no number at all goes straight to printing.
    t.group = "多打";
    EXPECT_EQ(BatchNumberStepOf(t, {}, 2), BatchNumberStep::Print) << "a template that needs no number";
}

// A batch's question names the first orders and the count; one order is asked as it is alone.
TEST(PrintRules, ABatchQuestionNamesItsFirstOrdersAndTheCount) {
    EXPECT_EQ(UnroutedNumbersQuestion(1, {{"A", "YT1"}}), UnroutedNumberQuestion("A", "YT1"));
    EXPECT_EQ(ReplaceNumbersQuestion(1, {{"A", "ZT1"}}, "圆通电子"), ReplaceNumberQuestion("A", "ZT1", "圆通电子"));
    const std::vector<NamedNumber> two = {{"A", "ZT1"}, {"B", "ZT2"}};
    // Both orders are named, so the list ends without "等".
    EXPECT_EQ(ReplaceNumbersQuestion(2, two, "圆通电子"),
              "2个订单（A、B）已有单号，不是“圆通电子”的快递的单号。是否获取新单号替换原单号？替换后原单号不再使用。");
    // The count is 9 but only two names are given, so "等" marks that there are more.
    EXPECT_NE(UnroutedNumbersQuestion(9, two).find("9个订单（A、B等）"), std::string::npos);
    // The last argument limits how many names are written: C is given but left out, and "等" stands
    // for it.
    EXPECT_EQ(NamedOrders(3, {"A", "B", "C"}, 2), "A、B等");
    EXPECT_EQ(MissingNumbersMessage(12, {"A"}), "12个订单还没有这个快递的电子面单号，请先获取单号：A等");
}

// The orders a batch leaves out are named by kind, with what prints of the rest.
TEST(PrintRules, TheOrdersABatchLeavesOutAreNamedByWhy) {
    // The total is the sum of both kinds, 2 + 11 = 13. A and B are all of the first kind, while C
    // is one of eleven and so gets "等".
    const LeftOutOrders both{
        .otherCourier = 2, .unnumbered = 11, .otherCourierNamed = {"A", "B"}, .unnumberedNamed = {"C"}};
    EXPECT_EQ(LeftOutMessage(both, 5),
              "13个订单没有打印，其余5个订单照常打印：\n2个订单已有其他快递的单号，已选不替换：A、B"
              "\n11个订单还没有这个快递的电子面单号，请先获取单号：C等");
    // With nothing left to print the opening sentence changes, and a kind with no orders gets no
    // line of its own.
    EXPECT_EQ(LeftOutMessage({.unnumbered = 1, .unnumberedNamed = {"C"}}, 0),
              "所选订单都没有打印：\n1个订单还没有这个快递的电子面单号，请先获取单号：C");
}

TEST(PrintRules, VirtualPrintersAndUncountedCouriers) {
    EXPECT_TRUE(RefusedVirtualPrinter(4, "Microsoft XPS Document Writer"));
    EXPECT_FALSE(RefusedVirtualPrinter(2, "Microsoft XPS Document Writer"));
    // The word "Document" in a printer's name is not enough to refuse it. The XPS writer itself is
    // refused for provider 4 but not for 2.
    EXPECT_FALSE(RefusedVirtualPrinter(4, "Document Printer"));
    EXPECT_TRUE(UnlimitedNumbers("顺丰", "SF"));
    // The courier's name alone does not decide; the code must fit as well, so 顺丰 with FOP is still
    // counted.
    EXPECT_FALSE(UnlimitedNumbers("顺丰", "FOP"));
    EXPECT_FALSE(UnlimitedNumbers("圆通", ""));
}

TEST(PrintRules, ARecipientStillMaskedByThePlatformIsKnown) {
    // One masked field is enough, whichever it is. A lone star inside an address, as in "3*5室", is
    // ordinary text, while a name ending in one star is masked. Empty fields are not masked.
    const struct {
        RecipientTexts recipient;
        bool masked;
    } cases[] = {
        {{"赵**", "199****8475", "", "文化路***"}, true},
        {{"赵*", "19900008475", "", "文化路1号"}, true},
        {{"赵六", "199****8475", "", "文化路1号"}, true},
        {{"赵六", "19900008475", "0571-****1234", "文化路1号"}, true},
        {{"赵六", "19900008475", "", "文化路***"}, true},
        {{"赵六", "19900008475", "0571-88881234", "文化路1号3*5室"}, false},
        {{"", "", "", ""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipient.name + " " + c.recipient.mobile + " " + c.recipient.detail);
        EXPECT_EQ(RecipientMasked(c.recipient), c.masked);
    }
    // The refusal quotes the masked text and names the same field again in the advice on what to
    // fill in.
    EXPECT_EQ(MaskedRecipientRefusal({"赵六", "199****8475", "", "文化路1号"}),
              "自有模板无法打印这个订单：手机“199****8475”是平台隐藏的内容，快递单上会照样印出星号，请在修改订单中"
              "填写完整的手机后再打印；打印组件的电子面单模板会印出平台保管的完整收件人，也可以改用它打印这个订单！");
    // Every masked field is named at once.
    EXPECT_EQ(MaskedRecipientRefusal({"赵**", "199****8475", "", "文化路***"}),
              "自有模板无法打印这个订单：收件人“赵**”、手机“199****8475”、具体地址“文化路***”是平台隐藏的内容，"
              "快递单上会照样印出星号，请在修改订单中填写完整的收件人、手机、具体地址后再打印；打印组件的电子面单模板"
              "会印出平台保管的完整收件人，也可以改用它打印这个订单！");
    // An empty answer means there is nothing to refuse.
    EXPECT_EQ(MaskedRecipientRefusal({"赵六", "19900008475", "", "文化路1号"}), "");
    std::vector<std::string> first;
    // Ten names for twelve orders: all ten are written and "等" stands for the other two.
    for (int i = 1; i <= 10; ++i) first.push_back("T" + std::to_string(i));
    const std::string named = MaskedOrdersRefusal(12, first);
    // rfind from position 0 matches only at the start, so this checks the opening words and leaves
    // the rest of the message free.
    EXPECT_EQ(named.rfind("所选订单中有12个订单（T1、T2、T3、T4、T5、T6、T7、T8、T9、T10等）", 0), 0u) << named;
    const std::string two = MaskedOrdersRefusal(2, {"T1", "T2"});
    EXPECT_EQ(two.rfind("所选订单中有2个订单（T1、T2）", 0), 0u) << two;
    EXPECT_NE(two.find("打印组件的电子面单模板会印出平台保管的完整收件人"), std::string::npos) << two;
}

TEST(PrintRules, TheShipPromptFollowsItsBoxOrAPrintedOrderOfANewShopOnTheUnprintedTab) {
    const struct {
        const char* name;
        // Each case names only the flags it sets. The ticked box is enough alone and outweighs a
        // turned-off prompt. Without it, the order, the new shop and the unprinted tab are all
        // needed, and the prompt must not be turned off.
        ShipPromptCase c;
        bool due;
    } cases[] = {
        {"ticked box alone", {.promptAfterPrint = true}, true},
        {"ticked box over a turned-off prompt", {.promptAfterPrint = true, .promptTurnedOff = true}, true},
        {"new shop's order from 未打印", {.orderCounts = true, .newServiceShop = true, .fromUnprintedTab = true}, true},
        {"turned off",
         {.orderCounts = true, .newServiceShop = true, .fromUnprintedTab = true, .promptTurnedOff = true},
         false},
        {"another tab", {.orderCounts = true, .newServiceShop = true}, false},
        {"an older shop", {.orderCounts = true, .fromUnprintedTab = true}, false},
        {"no order counts", {.newServiceShop = true, .fromUnprintedTab = true}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ShipPromptDue(c.c), c.due) << c.name;
}

}  // namespace
