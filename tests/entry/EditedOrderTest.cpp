// An order opened for editing, read without the window: its head row by id or, under merged
// lines, by tid; its lines up to its count; the goods table the form's grid shows.
#include <gtest/gtest.h>

#include "contents/OrderRows.h"
#include "entry/domain/EditedOrder.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlktest::Query;
using qlktest::Rows;

// Each test stores rows in the order database of its own program folder through the probe helpers,
// then reads them back through `orders_`, a connection to that same database. `AddOrder` writes
// the rows, `IdOf` looks up the id a test passes in or expects, and `Names` reduces a read order
// to its goods names for comparison. The expected values rest on the fixture's numbering, where
// line n is named 杯子n, coded Cn and has quantity n.
class EditedOrderTest : public ::testing::Test {
protected:
    EditedOrderTest() {
        orders_.SetConnectionString(folder_.OrderDb().string());
        orders_.Open();
    }

    // Order `tid` of `count` lines (the head gid 0, the others merged under it, gid 3), plus a
    // stray row of its tid past its count.
    void AddOrder(const std::string& tid, int count) {
        // With count 2 this stores orderno 1, 2 and 3, all with ordercount 2. The third row has
        // the same tid and gid 3 as the second, so only the count tells it apart from a real line.
        for (int line = 1; line <= count + 1; ++line)
            qlktest::InsertOrderRow(folder_.OrderDb(),
                                    qlktest::WaitingLine(tid, {{"orderno", std::to_string(line)},
                                                               {"ordercount", std::to_string(count)},
                                                               {"gid", line == 1 ? "0" : "3"},
                                                               {"品名", "杯子" + std::to_string(line)},
                                                               {"商家编码", "C" + std::to_string(line)},
                                                               {"数量", std::to_string(line)},
                                                               {"单价", "2.5"},
                                                               {"town", "西溪街道"}}));
    }

    long long IdOf(const std::string& tid, int orderno) {
        // The first row is taken without a check, so the tid and orderno must already have been
        // stored.
        return std::stoll(Query(folder_.OrderDb(), "select id from shou where tid=? and orderno=?",
                                {tid, std::to_string(orderno)})[0][0]);
    }

    static std::vector<std::string> Names(const qlk::entry::EditedOrder& order) {
        std::vector<std::string> names;
        // Names come out in the order the lines were read, so comparing them checks line order
        // too.
        for (const auto& line : order.lines)
            for (const auto& [column, value] : line)
                if (column == "品名") names.push_back(value.ToString());
        return names;
    }

    // Declared before the connection, so the folder exists when the connection opens and is
    // destroyed after it.
    qlktest::ProgramFolder folder_;
    TADOConnection orders_;
};

TEST_F(EditedOrderTest, TheHeadIsFoundByIdOrUnderMergedLinesByTid) {
    AddOrder("T1", 2);
    AddOrder("T2", 1);
    struct Case {
        const char* listed;  // the list row: tid and orderno
        int orderno;
        int gid;
        const char* headName;
        std::vector<std::string> lines;
    };
    // The second case lists T1's merged line: its own id with gid 3 must still lead to the head,
    // whose id is that of orderno 1. Both orders use the same goods names, so the id and tid
    // checks are what show the right order was read.
    for (const Case& c : {Case{"T1", 1, 0, "杯子1", {"杯子1", "杯子2"}}, Case{"T1", 2, 3, "杯子1", {"杯子1", "杯子2"}},
                          Case{"T2", 1, 0, "杯子1", {"杯子1"}}}) {
        const auto order = qlk::entry::ReadEditedOrder(orders_, Variant(IdOf(c.listed, c.orderno)), c.listed, c.gid);
        ASSERT_TRUE(order) << c.listed << " " << c.orderno;
        EXPECT_EQ(order->id, IdOf(c.listed, 1)) << c.listed << " " << c.orderno;
        EXPECT_EQ(order->Text("品名"), c.headName);
        EXPECT_EQ(order->Text("tid"), c.listed);
        EXPECT_EQ(Names(*order), c.lines) << "lines past the order's count are not its own";
    }
}

TEST_F(EditedOrderTest, AGoneOrderIsNoneAndAColumnNotReadIsEmpty) {
    AddOrder("T1", 1);
    // With gid 0 an unknown id finds nothing, although T1 exists. With gid 3 it is the tid that
    // counts, so T9 finds nothing although the id belongs to a stored row.
    EXPECT_FALSE(qlk::entry::ReadEditedOrder(orders_, Variant(999999), "T1", 0));
    EXPECT_FALSE(qlk::entry::ReadEditedOrder(orders_, Variant(IdOf("T1", 1)), "T9", 3));
    const auto order = qlk::entry::ReadEditedOrder(orders_, Variant(IdOf("T1", 1)), "T1", 0);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->Text("no such column"), "");
}

TEST_F(EditedOrderTest, TheGoodsTableHoldsExactlyTheOrdersLines) {
    AddOrder("T1", 2);
    // A row left over from another order; it must be gone after the fill.
    qlktest::Execute(folder_.OrderDb(), "insert into itemp (品名) values ('上一单的')");
    const auto order = qlk::entry::ReadEditedOrder(orders_, Variant(IdOf("T1", 1)), "T1", 0);
    ASSERT_TRUE(order);
    qlk::entry::FillGoodsTable(orders_, order->lines);
    // The second line is stored with gid 3 but enters the table with 0, and 编码 takes the value of
    // 商家编码.
    EXPECT_EQ(Query(folder_.OrderDb(), "select 品名, 编码, 数量, 单价, id, gid from itemp order by 编号"),
              (Rows{{"杯子1", "C1", "1", "2.5", std::to_string(IdOf("T1", 1)), "0"},
                    {"杯子2", "C2", "2", "2.5", std::to_string(IdOf("T1", 2)), "0"}}));
}

TEST(WithoutTown, OnlyALeadingCopyOfTheTownIsCut) {
    struct Case {
        const char* address;
        const char* town;
        const char* expected;
    };
    // A town further along the address stays, and an empty town cuts nothing.
    for (const Case& c :
         {Case{"西溪街道文三路1号", "西溪街道", "文三路1号"}, Case{"文三路1号", "西溪街道", "文三路1号"},
          Case{"文三路西溪街道", "西溪街道", "文三路西溪街道"}, Case{"西溪街道", "", "西溪街道"}})
        EXPECT_EQ(qlk::entry::WithoutTown(c.address, c.town), c.expected) << c.address << " / " << c.town;
}

}  // namespace
