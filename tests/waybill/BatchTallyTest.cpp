// What a batch run counts of its orders' outcomes and the messages that end it, without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "waybill/domain/BatchTally.h"

namespace batchtallytest {

using namespace qlk::waybill;

BatchEvent Event(OrderOutcome outcome, std::string text = {}, StopReason stop = StopReason::None) {
    BatchEvent event;
    event.outcome = outcome;
    event.text = std::move(text);
    event.stop = stop;
    return event;
}

KeptNumber Kept(std::string tradeNo, std::string number, KeptReason reason) {
    KeptNumber kept;
    kept.issued.tradeNo = std::move(tradeNo);
    kept.issued.number = std::move(number);
    kept.reason = reason;
    return kept;
}

// Each outcome counts once where it belongs; failures are what the run returns to, and a stop for
// a lost transport counts nowhere, whatever its order came to.
TEST(BatchTally, EachOutcomeCountsWhereItBelongs) {
    const struct {
        BatchEvent event;
        TalliedAs as;
    } events[] = {
        {Event(OrderOutcome::Fetched), TalliedAs::Fetched},
        {Event(OrderOutcome::Refused), TalliedAs::Failed},
        {Event(OrderOutcome::Unreadable), TalliedAs::Failed},
        {Event(OrderOutcome::HttpRefused), TalliedAs::Failed},
        {Event(OrderOutcome::NotSendable, "first reason"), TalliedAs::Failed},
        {Event(OrderOutcome::NotSendable, "second reason"), TalliedAs::Failed},
        {Event(OrderOutcome::HeldElsewhere), TalliedAs::Neither},
        {Event(OrderOutcome::PassedOver), TalliedAs::Neither},
        {Event(OrderOutcome::Numbered), TalliedAs::Neither},
        {Event(OrderOutcome::Refused, "", StopReason::TransportFailure), TalliedAs::Neither},
        {Event(OrderOutcome::Fetched, "", StopReason::TransportFailure), TalliedAs::Neither},
        {Event(OrderOutcome::Refused, "", StopReason::AuthorisationRefused), TalliedAs::Failed},
    };
    BatchTally tally;
    for (const auto& e : events) EXPECT_EQ(Tally(tally, e.event), e.as) << static_cast<int>(e.event.outcome);
    EXPECT_EQ(tally.fetched, 1);
    EXPECT_EQ(tally.failed, 6);
    EXPECT_EQ(tally.unreadable, 1);
    EXPECT_EQ(tally.httpRefused, 1);
    EXPECT_EQ(tally.notSendable, 2);
    EXPECT_EQ(tally.notSendableReason, "first reason");
    EXPECT_EQ(tally.heldElsewhere, 1);
}

TEST(BatchTally, TheProgressSaysAllNumbersCameOnlyWhenNothingWasAskedInVain) {
    BatchTally tally;
    EXPECT_EQ(FinishedText(tally, "3"), "    单号已全部获取！");
    tally.failed = 3;
    EXPECT_EQ(FinishedText(tally, "3"), "已获取单号数量：0/3");
    tally.fetched = 2;
    tally.failed = 0;
    EXPECT_EQ(FinishedText(tally, "5"), "已获取单号数量：2/5");
}

// The end of the list: the count of failures first, advising on addresses and numbers only for
// the provider's refusals, then what was passed over or kept aside.
TEST(BatchTally, TheEndOfTheListNamesFailuresByTheirOwnReasons) {
    const std::string advice = "请检查地址是否规范以及可用单号数量。";
    const std::string unreadable = "快递公司的回复无法识别，详情已记入日志。";
    const std::string held = "2个订单正由另一台电脑获取单号，本次跳过。";
    const std::string kept = "订单T1的单号YT1已保存在取号记录中：" + ReasonText(KeptReason::Numbered) + "。";
    const struct {
        const char* name;
        BatchTally tally;
        std::vector<std::string> messages;
    } cases[] = {
        {"nothing to say", {.fetched = 3}, {}},
        {"refusals only", {.failed = 2}, {"2个单号获取失败！" + advice}},
        {"refusals and an unreadable reply",
         {.failed = 3, .unreadable = 1},
         {"3个单号获取失败！\n2个订单没有取得单号：" + advice + "\n1个订单没有取得单号：" + unreadable}},
        {"failures of their own reasons only",
         {.failed = 2, .httpRefused = 1, .notSendable = 1, .notSendableReason = "缺少省份"},
         {"2个单号获取失败！\n1个订单没有取得单号：快递公司的服务器拒绝了请求，详情已记入日志。\n1个订单没有取号：缺少省份"}},
        {"no failure, orders passed over and a number kept",
         {.heldElsewhere = 2, .kept = {Kept("T1", "YT1", KeptReason::Numbered)}},
         {held + "\n" + kept}},
        {"a failure beside orders passed over",
         {.failed = 1, .heldElsewhere = 2},
         {"1个单号获取失败！" + advice, held}},
    };
    for (const auto& c : cases) EXPECT_EQ(EndMessages(c.tally), c.messages) << c.name;
}

// After a stop, whose own message has been shown, the report adds the failures of their own
// reasons and what was passed over or kept, never the plain count.
TEST(BatchTally, AStopReportsWhatTheRunCameToBeyondItsCount) {
    EXPECT_EQ(StopMessages({.failed = 2}), std::vector<std::string>{});
    EXPECT_EQ(StopMessages({.failed = 1, .unreadable = 1, .heldElsewhere = 1}),
              std::vector<std::string>{"1个订单没有取得单号：快递公司的回复无法识别，详情已记入日志。\n"
                                       "1个订单正由另一台电脑获取单号，本次跳过。"});
}

}  // namespace batchtallytest
