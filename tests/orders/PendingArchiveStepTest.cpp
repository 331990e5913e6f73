// The archive steps the history and statistics pages run first, on a session without the program:
// each runs only while pending, stays pending when it fails, and the order list shows what the
// working file holds afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ListSession.h"
#include "OrderFixture.h"
#include "orders/domain/ArchiveSync.h"

namespace {

using qlk::orders::ArchiveStep;
using qlktest::Query;
using qlktest::Rows;

// P1 printed and waiting for the archive; S1 archived earlier and shipped since.
struct PrintedAndShipped : qlktest::ProgramFolder {
    PrintedAndShipped() {
        ordertest::AddLine(OrderDb(), "P1", {{"outb", "1"}, {"printime", "2023-12-11 15:00:00"}});
        for (const auto& file : {OrderDb(), BackupDb()})
            ordertest::AddLine(file, "S1", {{"outb", "2"}, {"printime", "2023-12-11 09:00:00"}});
        qlktest::Execute(OrderDb(),
                         "update shou set outb=3, 已发货=1, sendtime='2023-12-11 15:30:00' where 订单号='S1'");
    }
};

struct StepCase {
    const char* name;
    ArchiveStep step;
    int pending;
    const char* refusal;  // a trigger on the archive that makes the step fail, or ""
    std::optional<std::string> shown;
    int pendingAfter;
    Rows working;  // 订单号, outb of the working file afterwards
    Rows archive;  // 订单号, outb, 已发货 of the archive afterwards
};

const Rows kWorkingBefore = {{"P1", "1"}, {"S1", "3"}};
const Rows kArchiveBefore = {{"S1", "2", "0"}};

class PendingArchiveStep : public ::testing::TestWithParam<StepCase> {
protected:
    PrintedAndShipped folder_;
    ordertest::ListSession list_{folder_, "select * from shou order by 订单号"};
};

TEST_P(PendingArchiveStep, RunsOnlyWhilePendingAndStaysPendingWhenItFails) {
    const StepCase& c = GetParam();
    if (*c.refusal) qlktest::Execute(folder_.BackupDb(), c.refusal);
    int pending = c.pending;
    EXPECT_EQ(qlk::orders::RunPendingArchiveStep(list_.session, c.step, pending), c.shown);
    EXPECT_EQ(pending, c.pendingAfter);
    EXPECT_EQ(Query(folder_.OrderDb(), "select 订单号, outb from shou order by 订单号"), c.working);
    EXPECT_EQ(Query(folder_.BackupDb(), "select 订单号, outb, 已发货 from shou order by 订单号"), c.archive);
    Rows listed;
    for (list_.Buffer().First(); !list_.Buffer().Eof(); list_.Buffer().Next())
        listed.push_back(
            {list_.Buffer().FieldByName("订单号")->AsString(), list_.Buffer().FieldByName("outb")->AsString()});
    EXPECT_EQ(listed, c.working) << "the list shows the working file";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PendingArchiveStep,
    ::testing::Values(StepCase{"PrintedCopiesIntoTheArchive", ArchiveStep::Printed, 1, "", std::nullopt, 0,
                               Rows{{"P1", "2"}, {"S1", "3"}}, Rows{{"P1", "1", "0"}, {"S1", "2", "0"}}},
                      StepCase{"PrintedNotPendingDoesNothing", ArchiveStep::Printed, 0, "", std::nullopt, 0,
                               kWorkingBefore, kArchiveBefore},
                      StepCase{"PrintedFailedStaysPending", ArchiveStep::Printed, 1,
                               "create trigger refuse before insert on shou begin select raise(abort, 'injected'); end",
                               "已打印订单本次未能转入历史订单库，订单都还在，下次查询时会再转。", 1, kWorkingBefore,
                               kArchiveBefore},
                      StepCase{"ShippedWritesTheShipData", ArchiveStep::Shipped, 1, "", std::nullopt, 0,
                               Rows{{"P1", "1"}, {"S1", "2"}}, Rows{{"S1", "2", "1"}}},
                      StepCase{"ShippedFailedStaysPending", ArchiveStep::Shipped, 1,
                               "create trigger refuse before update on shou begin select raise(abort, 'injected'); end",
                               "已发货订单的发货信息本次未能写入历史订单库，下次按发货时间查询时会再写入。", 1,
                               kWorkingBefore, kArchiveBefore}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
