// A batch of the own engine (发货单打印, the batch of 快递单打印) over a list of many ticked orders:
// it prints on a thread of its own while the window goes on answering, says in the progress window
// how far it is in a window of its own that no other job takes away, and 取消 there stops it with
// nothing printed or marked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPrinter>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "contents/OrderRows.h"
#include "core/Unit1.h"
#include "core/Unit14.h"
#include "platform/os/Threads.h"
#include "platform/printengine/Render.h"
#include "shops/Unit2.h"
#include "support/EventLoop.h"
#include "support/FileFaults.h"
#include "support/RestoredData.h"
#include "support/SqliteProbe.h"
#include "support/StartedProgram.h"
#include "support/UserInput.h"
#include "OwnEngineBatchFixture.h"

namespace {

namespace fs = std::filesystem;

TForm14* BatchWindow() {
    TForm14* window = qlk::core::ShownBatchWindow();
    return window && window->Visible() ? window : nullptr;
}

// Another job's end, as the merge run's or the download's: it hides the shared progress window
// through the UI thread.
class JobEnding : public TThread {
public:
    JobEnding() : TThread(true) {}
    std::atomic<bool> ended{false};

protected:
    void Execute() override {
        Synchronize([] {
            Form14->Show();
            Form14->Progress("正在检查相同收件人及地址订单...");
            Form14->Hide();
        });
        ended = true;
    }
};

constexpr int kOrders = 300;

struct BatchCase {
    const char* name;
    const char* mark;  // the column the batch marks
    std::function<void()> press;
};

class BigBatch : public printtest::OwnEngineBatchFixture<BatchCase> {
protected:
    void SetUp() override {
        for (int i = 0; i < kOrders; ++i)
            qlktest::InsertOrderRow(
                folder_.OrderDb(),
                qlktest::WaitingLine(
                    "T" + std::to_string(i),
                    {{"姓名", "张三"}, {"品名", "苹果"}, {"数量", "1"}, {"快递单号", "7730" + std::to_string(i)}}));
        StartWithOrdersTicked("1=1", false);
    }

    std::string Marked() {
        return qlktest::Query(folder_.OrderDb(),
                              std::string("select count(*) from shou where ") + GetParam().mark + "=1")
            .at(0)
            .at(0);
    }
    // `work` runs on the UI thread's event loop once the batch's window is up: the checks before
    // it may let the loop turn already.
    void WhilePrinting(std::function<void()> work) {
        auto* poll = new QTimer(&scope_);
        QObject::connect(poll, &QTimer::timeout, [poll, work = std::move(work)] {
            if (!BatchWindow()) return;
            poll->stop();
            work();
        });
        poll->start(5);
    }
};

TEST_P(BigBatch, PrintsWhileTheWindowAnswersAndSaysHowFarItIs) {
    bool answered = false;
    std::string shown, afterClick, afterClose;
    const bool mainShown = Form1->Visible();
    WhilePrinting([&] {
        answered = true;
        if (BatchWindow()) shown = BatchWindow()->Label1->Caption();
        // 下载 pressed meanwhile: nothing of it runs, and the batch's window says why.
        qlktest::ClickAsAUser(Form1->SpeedButton10);
        if (BatchWindow()) afterClick = BatchWindow()->Caption();
        // × on the main window meanwhile: kept open, and the batch's window says why.
        QCloseEvent close;
        QApplication::sendEvent(Form1->Widget(), &close);
        if (BatchWindow()) afterClose = BatchWindow()->Caption();
    });
    // The Taobao recipients of a waybill batch are not masked here: no question comes.
    GetParam().press();
    EXPECT_TRUE(answered);
    EXPECT_EQ(shown.rfind("正在", 0), 0u) << shown;
    EXPECT_EQ(afterClick, "正在打印，打印完成或取消后才能操作");
    EXPECT_EQ(Form1->Download.DownloadThread, nullptr);
    EXPECT_EQ(afterClose, "正在打印，打印完成或取消后才能关闭");
    EXPECT_EQ(Form1->Visible(), mainShown);
    EXPECT_EQ(BatchWindow(), nullptr) << "the window goes with the batch";
    EXPECT_EQ(Marked(), std::to_string(kOrders));
    EXPECT_TRUE(program_.Dialogs().Messages().empty());
}

TEST_P(BigBatch, CancelStopsItWithNothingPrintedOrMarked) {
    WhilePrinting([] { qlktest::ClickOnScreen(BatchWindow()->Button2); });
    program_.Dialogs().AnswerMessage();
    GetParam().press();
    EXPECT_EQ(Marked(), "0");
    ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
    EXPECT_EQ(program_.Dialogs().Messages()[0].text, "已停止打印，这批订单都没有打印，也没有标为已打印");
    EXPECT_FALSE(fs::exists(Pdf()) && fs::file_size(Pdf()) > 0) << "the printer got nothing";
    EXPECT_EQ(BatchWindow(), nullptr);
}

TEST_P(BigBatch, AnotherJobEndingMidBatchLeavesItsProgressAndCancel) {
    JobEnding job;
    bool stayed = false;
    std::string shown;
    QElapsedTimer since;
    WhilePrinting([&] {
        job.Start();
        since.start();
        auto* check = new QTimer(&scope_);
        QObject::connect(check, &QTimer::timeout, [&, check] {
            // The other job's window work gets every chance to run first.
            if (since.elapsed() < 50 && !job.ended) return;
            check->stop();
            TForm14* window = BatchWindow();
            stayed = window && window->Button2->Visible() && window->Button2->Enabled();
            if (window) shown = window->Label1->Caption();
            if (stayed) qlktest::ClickOnScreen(window->Button2);
        });
        check->start(5);
    });
    program_.Dialogs().AnswerMessage();
    GetParam().press();
    job.WaitFor();
    EXPECT_TRUE(stayed) << "the batch's window and its 取消 stay";
    EXPECT_EQ(shown.rfind("正在", 0), 0u) << shown;
    EXPECT_EQ(Marked(), "0") << "取消 still stops the batch";
    EXPECT_TRUE(job.ended);
    EXPECT_FALSE(Form14->Visible()) << "the other job's window work ran after the batch";
}

TEST_P(BigBatch, AFullDiskSaysThePdfWasNotWrittenAndMarksNothing) {
    // The disk fills once the job has its printer: a few pages in.
    std::optional<qlktest::FileSizeLimit> full;
    const qlk::print::PrinterChoice pdf = qlk::print::SetPrinterChoice({});
    qlk::print::SetPrinterChoice([&](QPrinter& printer, const std::string& name, std::string& failure) {
        const bool ready = pdf(printer, name, failure);
        full.emplace(32 * 1024);
        return ready;
    });
    program_.Dialogs().AnswerMessage();
    GetParam().press();
    full.reset();
    EXPECT_EQ(Marked(), "0");
    ASSERT_EQ(program_.Dialogs().Messages().size(), 1u);
    const std::string said = program_.Dialogs().Messages()[0].text;
    EXPECT_EQ(said.rfind("打印失败：PDF文件无法写入，磁盘可能已满：请清理“" + folder_.Path().string(), 0), 0u) << said;
    EXPECT_FALSE(fs::exists(Pdf()));
    EXPECT_FALSE(fs::exists(Pdf().string() + ".part"));
    EXPECT_EQ(BatchWindow(), nullptr);
}

// Another program's restore switches the order file while the batch prints: the ids it holds name
// other orders now. It stops at the switch, the printer getting nothing and no order marked, and
// the seller hears what happened once the program has read the new data: no read failed.
TEST_P(BigBatch, AnotherProgramsRestoreStopsItAtTheSwitch) {
    WhilePrinting([this] { qlktest::RestoreUnder(folder_.OrderDb(), qlktest::kRestoredOrders); });
    program_.Dialogs().AnswerMessage();
    GetParam().press();
    qlktest::RunEventsUntil([this] { return !program_.Dialogs().Messages().empty(); }, 5000);
    EXPECT_EQ(Marked(), "0");
    EXPECT_EQ(
        program_.Dialogs().MessageTexts(),
        std::vector<std::string>{"订单数据已被另一个程序恢复为备份中的数据，正在进行的工作已停止，没有写入任何订单。"
                                 "订单列表已重新读取，请核对后重试！"});
    EXPECT_FALSE(fs::exists(Pdf()) && fs::file_size(Pdf()) > 0) << "the printer got pages of orders gone";
    EXPECT_EQ(BatchWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Batches, BigBatch,
                         ::testing::Values(BatchCase{"Notes", "货单打印", [] { Form1->SpeedButton13->Click(); }},
                                           BatchCase{"Labels", "快单打印", [] { Form1->SpeedButton5->Click(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
