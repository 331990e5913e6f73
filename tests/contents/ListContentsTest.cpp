// The order list's contents rewrite without the goods page: what it writes into the order file
// through the list's query, and a failed rewrite, which leaves the file and the list as they were.
#include <gtest/gtest.h>

#include "OrderRows.h"
#include "contents/domain/ListContents.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlktest::Query;
using qlktest::Rows;

class ListContentsTest : public ::testing::Test {
protected:
    // The two orders differ only in tid and title and both start with the text 旧, so a row the
    // rewrite skipped can be told from one it composed. They are inserted before the list opens,
    // because the list is the set of rows to rewrite.
    ListContentsTest() {
        for (const char* tid : {"A", "B"})
            qlktest::InsertOrderRow(folder_.OrderDb(), qlktest::WaitingLine(tid, {{"品名", std::string("杯子") + tid},
                                                                                  {"规格", "白色"},
                                                                                  {"properties", "颜色分类：白色"},
                                                                                  {"数量", "2"},
                                                                                  {"内件信息", "旧"}}));
        orders_.SetConnectionString(folder_.OrderDb().string());
        orders_.Open();
        list_.SetConnection(&orders_);
        list_.SetSQL("select * from shou order by tid");
        list_.Open();
    }
    Rows Stored() { return Query(folder_.OrderDb(), "select tid, 规格, 内件信息 from shou order by tid"); }

    // Members are destroyed in reverse order, so the query goes first, then its connection, and
    // the folder with the database last.
    qlktest::ProgramFolder folder_;
    TADOConnection orders_;
    TADOQuery list_;
};

TEST_F(ListContentsTest, EveryListedRowGetsItsTextAndSpecInTheFile) {
    qlk::contents::ContentsOptions options;
    options.filterWords = {"颜色分类:"};
    qlk::contents::RewriteListContents(list_, orders_, options, {}, {});
    EXPECT_EQ(Stored(), (Rows{{"A", "白色", "杯子A 白色 *2"}, {"B", "白色", "杯子B 白色 *2"}}));
}

TEST_F(ListContentsTest, AFailedRewriteLeavesTheFileAndTheListAsTheyWere) {
    // The list is ordered by tid, so A is written before the trigger refuses B. That order is what
    // makes the test meaningful: with B first, nothing would have been written and there would be
    // nothing to roll back.
    qlktest::Execute(folder_.OrderDb(),
                     "create trigger refuse_b before update on shou when old.tid='B' "
                     "begin select raise(abort, 'refused'); end");
    const Rows before = Stored();
    EXPECT_ANY_THROW(qlk::contents::RewriteListContents(list_, orders_, {}, {}, {}));
    EXPECT_EQ(Stored(), before) << "the row written before the failure is rolled back";
    ASSERT_TRUE(list_.Active());
    // Reading through the list's own field, not through Stored, shows that the new text did not
    // linger in the open query after the file was rolled back.
    list_.First();
    EXPECT_EQ(list_.FieldByName("内件信息")->AsString(), "旧") << "the list shows the file again";
}

}  // namespace
