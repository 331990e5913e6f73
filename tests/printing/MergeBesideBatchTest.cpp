// A merge run asked for while a batch of the own engine prints (the end of a 下载, an import or a
// 确定 of the order form): it waits for the batch and then runs, so every label and note holds
// its order as the batch read it, and the batch marks just the orders it drew. A batch pressed
// while a merge runs is refused.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPrinter>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "contents/OrderRows.h"
#include "core/Unit1.h"
#include "platform/printengine/Render.h"
#include "shops/Unit2.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "OwnEngineBatchFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPairs = 60;

struct PressCase {
    const char* name;
    const char* mark;  // the column the batch marks
    std::function<void()> press;
};

std::string PrintedText(const fs::path& pdf) {
    std::string text;
    if (FILE* pipe = popen(("pdftotext -layout '" + pdf.string() + "' -").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        pclose(pipe);
    }
    return text;
}

// Two orders to one recipient, which the merge joins, for each pair: ticked, so the batch prints
// them. Two more to 李四, not ticked: the merge that waited joins them once the batch is over.
class MergeBesideBatch : public printtest::OwnEngineBatchFixture<PressCase> {
protected:
    void SetUp() override {
        for (int k = 0; k < kPairs; ++k)
            for (const char* part : {"a", "b"}) Insert("P" + std::to_string(k) + part, "收件人" + std::to_string(k));
        Insert("Qa", "李四");
        Insert("Qb", "李四");
        StartWithOrdersTicked("tid like 'P%'", true);
    }

    void Insert(const std::string& tid, const std::string& recipient) {
        qlktest::InsertOrderRow(folder_.OrderDb(),
                                qlktest::WaitingLine(tid, {{"buyer_nick", recipient},
                                                           {"name", recipient},
                                                           {"姓名", recipient},
                                                           {"手机", "13800000001"},
                                                           {"电话", "13800000001"},
                                                           {"详细地址", recipient + "的门牌"},
                                                           {"地址", "广东 深圳 " + recipient + "的门牌"},
                                                           {"品名", "货" + tid},
                                                           {"内件信息", "货" + tid},
                                                           {"快递单号", "7730" + tid}}));
    }
    qlktest::Rows Rows(const std::string& sql) { return qlktest::Query(folder_.OrderDb(), sql); }

    // The download's end asks for a merge once the batch is under way.
    void MergeAskedWhileDrawing() {
        auto* poll = new QTimer(&scope_);
        QObject::connect(poll, &QTimer::timeout, [this, poll] {
            if (!Form1->RunSession().Writers.Running(qlk::core::OrderJob::PrintBatch)) return;
            poll->stop();
            asked_ = true;
            Form1->OrdersChanged = 1;
            Form1->StartMergeRun();
        });
        poll->start(2);
    }
    // The merge that waited runs once the batch is over.
    void WaitForTheMerge(TThread* before) {
        for (int i = 0; i < 5000 && Form1->MergeThread == before; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
        ASSERT_NE(Form1->MergeThread, before) << "the merge asked for during the batch was lost";
        Form1->MergeThread->WaitFor();
        QCoreApplication::processEvents();
    }

    bool asked_ = false;
};

TEST_P(MergeBesideBatch, AMergeAskedForWhileABatchPrintsWaitsForItAndEveryOrderPrintsWhole) {
    TThread* before = Form1->MergeThread;
    MergeAskedWhileDrawing();
    GetParam().press();
    ASSERT_TRUE(asked_) << "the merge was asked for while the batch drew";
    EXPECT_EQ(Form1->MergeThread, before) << "no merge ran beside the batch";
    WaitForTheMerge(before);

    const std::string text = PrintedText(Pdf());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("已合并"), std::string::npos) << "a label or note without its recipient";
    for (int k = 0; k < kPairs; ++k) {
        const std::string pair = std::to_string(k);
        EXPECT_NE(text.find("收件人" + pair + "的门牌"), std::string::npos) << pair;
        for (const char* part : {"a", "b"})
            EXPECT_NE(text.find("货P" + pair + part), std::string::npos) << "goods on no page: P" << pair << part;
    }
    const std::string mark = GetParam().mark;
    EXPECT_EQ(Rows("select count(*) from shou where " + mark + "=1 and tid like 'P%'"),
              (qlktest::Rows{{std::to_string(2 * kPairs)}}));
    EXPECT_EQ(Rows("select count(*) from shou where " + mark + "=1 and 订单号 like 'Q%'"), (qlktest::Rows{{"0"}}));
    EXPECT_EQ(Rows("select 订单号, tid, ordercount from shou where 订单号 like 'Q%' order by 订单号"),
              (qlktest::Rows{{"Qa", "Qa", "2"}, {"Qb", "Qa", "2"}}))
        << "the merge that waited joined the orders it was asked to";
}

TEST_P(MergeBesideBatch, APressWhileAMergeRunsIsRefusedNamingTheMerge) {
    TThread* before = Form1->MergeThread;
    // The run waits for the window's thread, which the test holds.
    Form1->OrdersChanged = 1;
    Form1->StartMergeRun();
    ASSERT_NE(Form1->MergeThread, before);
    program_.Dialogs().AnswerMessage();
    GetParam().press();
    ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
    EXPECT_EQ(program_.Dialogs().Messages()[0].text, "正在合并订单，请等这次合并完成后再打印！");
    EXPECT_FALSE(fs::exists(Pdf()));
    Form1->MergeThread->WaitFor();
    EXPECT_EQ(Rows(std::string("select count(*) from shou where ") + GetParam().mark + "=1"), (qlktest::Rows{{"0"}}));
}

INSTANTIATE_TEST_SUITE_P(Batches, MergeBesideBatch,
                         ::testing::Values(PressCase{"Notes", "货单打印", [] { Form1->SpeedButton13->Click(); }},
                                           PressCase{"Labels", "快单打印", [] { Form1->SpeedButton5->Click(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
