// The line builder as the order writers call it: on the current row of the order list, from
// the UI thread and from a worker.
#include <gtest/gtest.h>

#include "OrderRows.h"
#include "core/Unit1.h"
#include "exchange/Unit18.h"
#include "support/StartedProgram.h"

namespace {

using qlktest::InsertOrderRow;
using qlktest::ProgramFolder;
using qlktest::StartedProgram;

// The order line and the goods row share the id 1001, which lets the builder get from the line to
// its short name.
class LineBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine("A", {{"品名", "纯棉短袖T恤男夏季"},
                                                                     {"num_iid", "1001"},
                                                                     {"规格", "颜色分类：白色"},
                                                                     {"数量", "2"},
                                                                     {"orderno", "1"},
                                                                     {"ordercount", "3"}}));
        InsertOrderRow(folder_.BackupDb(),
                       {{"zid", "1001"},
                        {"品名", "纯棉短袖T恤男夏季"},
                        {"简称", "短袖"},
                        {"modi", "1"},
                        {"type", "0"},
                        {"shop", "admin"},
                        {"lb", ""}},
                       "jxc_citem");
        program_.Start();
        // The goods query is reopened without a shop filter, so the row is found whichever shop is
        // selected.
        Form1->ADOQuery4->Close();
        Form1->ADOQuery4->SQL()->SetText("select id,zid,品名,简称,modi,type,modified,shop,lb from jxc_citem");
        Form1->ADOQuery4->Open();
        // The listed text ends in an ASCII colon while the order's specification has a full-width
        // one. The prefix must be removed all the same.
        Form1->ListBox2->Items()->Add("颜色分类:");
        Form1->CheckBox44->SetChecked(true);
        ASSERT_EQ(Form1->ADOQuery1->RecordCount(), 1);
        // The builder writes back into the current row, so the row has to be in edit mode before
        // getnames is called.
        Form1->ADOQuery1->Edit();
    }

    ProgramFolder folder_;
    StartedProgram program_{folder_};
};

TEST_F(LineBuilder, BuildsThePieceAndRewritesTheRow) {
    EXPECT_EQ(Form18->getnames(), "(1)纯棉短袖T恤男夏季 白色 *2\r\n");
    EXPECT_EQ(Form1->ADOQuery1->FieldByName("规格")->AsString(), "白色");
    Form1->CheckBox84->SetChecked(true);
    // This second call starts from the specification already cut down to 白色 and must leave it as
    // it is.
    EXPECT_EQ(Form18->getnames(), "(1)短袖 白色 *2\r\n");
    Form1->ADOQuery1->Post();
    EXPECT_EQ(qlktest::Query(folder_.OrderDb(), "select 品名, 规格 from shou"), (qlktest::Rows{{"短袖", "白色"}}));
}

TEST_F(LineBuilder, AWorkerGetsTheSameResultThroughTheUiThread) {
    // The thread is created suspended and started explicitly, once the object is fully built.
    class Writer : public TThread {
    public:
        Writer() : TThread(true) {}
        std::string piece;

    protected:
        void Execute() override { piece = Form18->getnames(); }
    } writer;
    writer.Start();
    // The UI thread waits here while the worker needs it to run the builder. WaitFor must serve
    // that call, or each would wait for the other. The result is read only after the worker has
    // ended.
    writer.WaitFor();
    EXPECT_EQ(writer.piece, "(1)纯棉短袖T恤男夏季 白色 *2\r\n");
}

}  // namespace
