#include "core/domain/OrderWriters.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using qlk::core::MayOverlap;
using qlk::core::OrderJob;
using qlk::core::OrderWriters;

namespace {

const std::map<OrderJob, const char*> kNames = {
    {OrderJob::Merge, "Merge"},       {OrderJob::PrintBatch, "PrintBatch"}, {OrderJob::Import, "Import"},
    {OrderJob::Numbers, "Numbers"},   {OrderJob::Shipping, "Shipping"},     {OrderJob::Backup, "Backup"},
    {OrderJob::Restore, "Restore"},   {OrderJob::Download, "Download"},     {OrderJob::Edit, "Edit"},
    {OrderJob::NewOrder, "NewOrder"}, {OrderJob::Purge, "Purge"},
};

// The pairs that may run side by side, either way round; every other pair keeps the later job back.
// A print batch and a ship run are kept apart: the ship run unticks and reloads the rows the batch
// walks.
bool Allowed(OrderJob a, OrderJob b) {
    auto is = [&](OrderJob x, OrderJob y) { return (a == x && b == y) || (a == y && b == x); };
    if (a == OrderJob::NewOrder || b == OrderJob::NewOrder) {
        const OrderJob other = a == OrderJob::NewOrder ? b : a;
        return other != OrderJob::Backup && other != OrderJob::Restore;
    }
    return is(OrderJob::Edit, OrderJob::Edit) || is(OrderJob::Edit, OrderJob::Import) ||
           is(OrderJob::Edit, OrderJob::Download) || is(OrderJob::Purge, OrderJob::Import) ||
           is(OrderJob::Purge, OrderJob::Download);
}

}  // namespace

// Each pair, started one after the other: the later one starts beside the first, or is kept back
// naming it, and starts once the first is over.
TEST(OrderWritersTest, EveryPairOfJobsOverlapsOnlyWhereTheTableSays) {
    for (OrderJob first : qlk::core::kOrderJobs) {
        for (OrderJob later : qlk::core::kOrderJobs) {
            SCOPED_TRACE(std::string(kNames.at(first)) + " then " + kNames.at(later));
            OrderWriters writers;
            OrderWriters::Hold running = writers.TryBegin(first);
            ASSERT_TRUE(running);
            EXPECT_EQ(MayOverlap(first, later), Allowed(first, later));
            OrderWriters::Hold second = writers.TryBegin(later);
            EXPECT_EQ(static_cast<bool>(second), Allowed(first, later));
            if (!second) {
                EXPECT_EQ(writers.Blocker(later), first);
                running.Release();
                EXPECT_FALSE(writers.Blocker(later));
                EXPECT_TRUE(writers.TryBegin(later));
            }
        }
    }
}

TEST(OrderWritersTest, RefusalsNameTheJobThatRuns) {
    EXPECT_EQ(qlk::core::RefusalText(OrderJob::Import, OrderJob::Backup),
              "正在导入订单，请等这次导入完成后再备份数据！");
    EXPECT_EQ(qlk::core::RefusalText(OrderJob::Merge, OrderJob::PrintBatch),
              "正在合并订单，请等这次合并完成后再打印！");
    EXPECT_EQ(qlk::core::RefusalText(OrderJob::Merge, OrderJob::Restore),
              "正在合并订单，请等这次合并完成后再恢复数据！");
    EXPECT_EQ(qlk::core::RefusalText(OrderJob::Shipping, OrderJob::PrintBatch), "正在发货，请等这次发货完成后再打印！");
    EXPECT_EQ(qlk::core::RefusalText(OrderJob::Download, OrderJob::Import),
              "正在下载订单，请等这次下载完成后再导入订单！");
    EXPECT_EQ(qlk::core::RefusalText(OrderJob::Merge, OrderJob::Edit), "正在合并订单，请等这次合并完成后再修改订单！");
    EXPECT_EQ(qlk::core::RefusalText(OrderJob::Purge, OrderJob::PrintBatch),
              "正在整理数据，请等这次整理完成后再打印！");
}

// A start kept back runs once, when the last job keeping it back ends, whether that job ends by
// letting go of its hold or by its owner's word at the next look.
TEST(OrderWritersTest, AWaitingStartRunsOnceNothingKeepsItBack) {
    OrderWriters writers;
    OrderWriters::Hold batch = writers.TryBegin(OrderJob::PrintBatch);
    bool shipping = false;
    writers.Watch(OrderJob::Shipping, [&] { return shipping; });
    shipping = true;
    std::vector<int> started;
    OrderWriters::Hold merge;
    writers.WhenFree(OrderJob::Merge, [&] {
        started.push_back(1);
        merge = writers.TryBegin(OrderJob::Merge);
    });
    EXPECT_TRUE(writers.Waiting(OrderJob::Merge));
    batch.Release();
    EXPECT_TRUE(started.empty()) << "the ship run still goes";
    writers.Recheck();
    EXPECT_TRUE(started.empty());
    shipping = false;
    writers.Recheck();
    EXPECT_EQ(started, std::vector<int>{1});
    EXPECT_TRUE(merge);
    EXPECT_FALSE(writers.Waiting(OrderJob::Merge));
    writers.Recheck();
    EXPECT_EQ(started.size(), 1u);
    // The merge, now running, keeps a print batch back until it ends.
    EXPECT_EQ(writers.Blocker(OrderJob::PrintBatch), OrderJob::Merge);
    merge = {};
    EXPECT_FALSE(writers.Blocker(OrderJob::PrintBatch));
}

// A job that runs while its owner says so ends with its owner's word; a hold outliving its table
// lets go of nothing.
TEST(OrderWritersTest, JobsEndByTheirOwnersWordAndHoldsOutliveTheTable) {
    OrderWriters::Hold outliving;
    {
        OrderWriters writers;
        bool restoring = true;
        ASSERT_TRUE(writers.TryBeginWhile(OrderJob::Restore, [&] { return restoring; }));
        EXPECT_FALSE(writers.TryBeginWhile(OrderJob::Backup, [] { return true; }));
        EXPECT_EQ(writers.Blocker(OrderJob::Merge), OrderJob::Restore);
        restoring = false;
        EXPECT_FALSE(writers.Blocker(OrderJob::Merge));
        restoring = true;  // its word was heard once: the job is over
        EXPECT_FALSE(writers.Running(OrderJob::Restore));
        outliving = writers.TryBegin(OrderJob::Import);
        EXPECT_TRUE(writers.Running(OrderJob::Import));
    }
    outliving.Release();
    EXPECT_FALSE(outliving);
}
