// The order store without a window: writes by id, deletions, the seller's marks and the archive's
// part in them, on installed order and archive files.
#include <gtest/gtest.h>

#include <functional>

#include "orders/domain/OrderStore.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::orders::OrderDeletion;
using qlk::orders::OrderStore;
using qlktest::Query;
using qlktest::Rows;
using ::testing::Values;

// Runs the order store against real SQLite files and compares the contents of both files
// afterwards, read through the file paths and not through the store. The fixture seeds a working
// file and an archive, opens one connection to each and builds the store on the two. The
// parameterised suites hand that store to a function from the case. StoreWrites then compares the
// files with expected rows, while FailedWrites first installs a trigger that aborts part of the
// change and expects both files unchanged and no transaction left open.
class OrderStoreTest : public ::testing::Test {
protected:
    // Order c has id 30 in the working file and id 7 in the archive, so an id used on the wrong
    // file finds nothing; only the tid joins the two copies. Its outb (2 and 1) and its memo
    // (empty and 'old') differ as well, which shows later which file a row's values came from.
    OrderStoreTest() {
        // b is an order of two lines; c has been copied into the archive.
        qlktest::Execute(folder_.OrderDb(),
                         "insert into shou (id, tid, 订单号, orderno, ordercount, outb, 旗帜, 卖家备注) values "
                         "(10, 'a', 'a', 1, 1, 0, 0, ''), (20, 'b', 'b', 1, 2, 0, 0, ''), "
                         "(21, 'b', 'b', 2, 2, 0, 0, ''), (30, 'c', 'c', 1, 1, 2, 0, '')");
        qlktest::Execute(folder_.BackupDb(),
                         "insert into shou (id, tid, 订单号, orderno, ordercount, outb, 旗帜, 卖家备注) values "
                         "(7, 'c', 'c', 1, 1, 1, 0, 'old')");
        orders_.SetConnectionString(folder_.OrderDb().string());
        archive_.SetConnectionString(folder_.BackupDb().string());
        orders_.Open();
        archive_.Open();
    }
    // Null flags and memos read as "0" and "", so a row inserted without those columns can be
    // compared like the seeded ones. The fixed sort order is what lets the cases address rows of
    // kWorking by index.
    Rows Working() {
        return Query(folder_.OrderDb(),
                     "select tid, orderno, outb, ifnull(旗帜, 0), ifnull(卖家备注, '') from shou "
                     "order by tid, orderno");
    }
    // Leaves out orderno, so an archived row has four values where a working row has five.
    Rows Archived() {
        return Query(folder_.BackupDb(),
                     "select tid, outb, ifnull(旗帜, 0), ifnull(卖家备注, '') from shou order by tid");
    }
    // Another program's row that sorts before every other and takes the lowest id.
    void AnotherProgramInsertsFirst() {
        // The flag and memo are not given here; Working() reports them as "0" and "".
        qlktest::Execute(folder_.OrderDb(),
                         "insert into shou (id, tid, 订单号, orderno, ordercount, outb) values (1, '0', '0', 1, 1, 0)");
    }

    // The declaration order matters: the folder must exist before the seeding and outlive the
    // connections, and the store is built from both connections. Destruction runs the other way
    // round.
    qlktest::ProgramFolder folder_;
    TADOConnection orders_, archive_;
    OrderStore store_{orders_, archive_};
};

struct WriteCase {
    const char* name;
    // The function may hold expectations of its own on what the store returns.
    std::function<void(OrderStore&)> write;
    Rows working;  // tid, orderno, outb, flag, memo of every working row afterwards
    Rows archived;
};

class StoreWrites : public OrderStoreTest, public ::testing::WithParamInterface<WriteCase> {};

// The extra row shifts the others by one place. Id 21 was third and is now fourth, so a write that
// went by position would land on id 20, the other line of the same order.
TEST_P(StoreWrites, LandOnTheRowOfTheirIdAfterAnotherProgramAddedOneBeforeIt) {
    AnotherProgramInsertsFirst();
    GetParam().write(store_);
    EXPECT_EQ(Working(), GetParam().working);
    EXPECT_EQ(Archived(), GetParam().archived);
}

// The rows as the fixture and the other program leave them.
const Rows kWorking = {{"0", "1", "0", "0", ""},
                       {"a", "1", "0", "0", ""},
                       {"b", "1", "0", "0", ""},
                       {"b", "2", "0", "0", ""},
                       {"c", "1", "2", "0", ""}};
// The archived copy of c, id 7, in the four columns of Archived().
const Rows kArchived = {{"c", "1", "0", "old"}};

// kWorking with row `index` replaced.
Rows WorkingWith(std::size_t index, std::vector<std::string> row) {
    // Works on a copy, since the cases share the constant. Index 0 is the other program's row, 1
    // is order a, 2 and 3 are the lines of b, and 4 is order c.
    Rows rows = kWorking;
    rows[index] = std::move(row);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(ById, StoreWrites,
                         Values(WriteCase{"FieldValues",
                                          [](OrderStore& s) {
                                              // Id 21 is the second line of b. The first line has
                                              // the same tid and must keep its flag and memo, so
                                              // the write may not go by tid.
                                              EXPECT_TRUE(s.Write(Variant(21), {{"卖家备注", "加急"}, {"旗帜", 3}}));
                                          },
                                          WorkingWith(3, {"b", "2", "0", "3", "加急"}), kArchived},
                                WriteCase{"FieldValuesOfAnArchivedRow",
                                          [](OrderStore& s) {
                                              // Id 7 exists only in the archive; the working row
                                              // of the same order stays as it was.
                                              EXPECT_TRUE(s.WriteArchived(Variant(7), {{"卖家备注", "加急"}}));
                                          },
                                          kWorking,
                                          {{"c", "1", "0", "加急"}}},
                                WriteCase{"MarksOfAWorkingOrder",
                                          [](OrderStore& s) {
                                              s.WriteMarks(Variant(10), {2, "送礼"});
                                          },
                                          WorkingWith(1, {"a", "1", "0", "2", "送礼"}), kArchived},
                                WriteCase{"MarksOfAnArchivedOrderReplaceItsArchivedRows",
                                          [](OrderStore& s) {
                                              // The archived row ends with outb 2 where it had 1,
                                              // so the whole working row is copied over again and
                                              // not just the flag and the memo.
                                              s.WriteMarks(Variant(30), {5, "退货"});
                                          },
                                          WorkingWith(4, {"c", "1", "2", "5", "退货"}),
                                          {{"c", "2", "5", "退货"}}},
                                WriteCase{"DeletionOfALineAndAWholeOrder",
                                          [](OrderStore& s) {
                                              // The first list holds row ids, the second tids. Row
                                              // 10 and the two lines of b make the 3 deleted rows.
                                              EXPECT_EQ(s.Delete({{Variant(10)}, {Variant("b")}}), 3);
                                          },
                                          {kWorking[0], kWorking[4]},
                                          kArchived},
                                WriteCase{"ReturnFromTheArchive",
                                          [](OrderStore& s) { s.ReturnFromArchive("c"); },
                                          WorkingWith(4, {"c", "1", "1", "0", ""}),
                                          {}},
                                WriteCase{"DeletionInTheArchive",
                                          [](OrderStore& s) {
                                              EXPECT_EQ(s.DeleteArchived({{}, {Variant("c")}}), 1);
                                          },
                                          kWorking,
                                          {}},
                                WriteCase{"TakeBackOfAnOrderTheWorkingFileNoLongerHolds",
                                          [](OrderStore& s) {
                                              // The working row has to go first, because an order
                                              // that is still in the working file is not taken
                                              // back, as the next case shows. The returned row
                                              // carries the archive's memo 'old', and both copies
                                              // end with outb 2.
                                              s.Delete({{Variant(30)}, {}});
                                              EXPECT_TRUE(s.TakeBackFromArchive("c"));
                                          },
                                          WorkingWith(4, {"c", "1", "2", "0", "old"}),
                                          {{"c", "2", "0", "old"}}},
                                WriteCase{"TakeBackOfAnOrderStillWorkingChangesNothing",
                                          [](OrderStore& s) { EXPECT_FALSE(s.TakeBackFromArchive("c")); }, kWorking,
                                          kArchived}),
                         [](const auto& info) { return std::string(info.param.name); });

// The result of a write tells whether the row exists, not whether a value changed: id 99 gives
// false with values and without, id 20 gives true with an empty list.
TEST_F(OrderStoreTest, AWriteToAnIdNoLongerThereChangesNothingAndSaysSo) {
    const Rows before = Working();
    EXPECT_FALSE(store_.Write(Variant(99), {{"卖家备注", "加急"}}));
    EXPECT_FALSE(store_.Write(Variant(99), {}));
    EXPECT_FALSE(store_.WriteArchived(Variant(30), {{"卖家备注", "加急"}})) << "30 is a working id only";
    EXPECT_TRUE(store_.Write(Variant(20), {})) << "nothing to write to a row that is there";
    EXPECT_EQ(Working(), before);
    EXPECT_EQ(Archived(), kArchived);
    // A missing id gives an empty map instead of an exception. For a row that is there the values
    // come as text, so an ordercount of 2 reads "2".
    EXPECT_TRUE(store_.Row(Variant(99), {"tid"}).empty());
    EXPECT_EQ(store_.Row(Variant(20), {"tid", "ordercount"}),
              (std::map<std::string, std::string>{{"tid", "b"}, {"ordercount", "2"}}));
}

struct FailureCase {
    const char* name;
    const char* trigger;  // makes the change's last statement fail
    // Chooses the file the trigger is installed in: the archive when true, the working file
    // otherwise.
    bool onArchive;
    std::function<void(OrderStore&)> write;
};

class FailedWrites : public OrderStoreTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedWrites, LeaveBothFilesAsTheyWere) {
    qlktest::Execute(GetParam().onArchive ? folder_.BackupDb() : folder_.OrderDb(), GetParam().trigger);
    // Read after the trigger's SQL has run, because one case also deletes row 30 in it and that
    // deletion belongs to the starting state.
    const Rows working = Working(), archived = Archived();
    EXPECT_THROW(GetParam().write(store_), std::exception);
    EXPECT_EQ(Working(), working);
    EXPECT_EQ(Archived(), archived);
    // Comparing rows is not enough: a separate connection does not see uncommitted changes, so the
    // files could look untouched while the store still held a transaction open.
    EXPECT_FALSE(orders_.InTransaction());
    EXPECT_FALSE(archive_.InTransaction());
}

// In SQLite raise(abort) undoes only the statement that met it and leaves the transaction open
// with its earlier statements in place. The store therefore has to roll back by itself for these
// cases to pass.
INSTANTIATE_TEST_SUITE_P(
    AllOrNothing, FailedWrites,
    Values(FailureCase{"DeletionWhoseSecondOrderIsRefused",
                       "create trigger refuse before delete on shou when old.tid='b' "
                       "begin select raise(abort, 'refused'); end",
                       false,
                       [](OrderStore& s) {
                           // The trigger fires for tid b only, so the deletion of row 10 would
                           // succeed by itself and has to be undone.
                           s.Delete({{Variant(10)}, {Variant("b")}});
                       }},
           FailureCase{"MarksWhoseArchiveCopyIsRefused",
                       "create trigger refuse before insert on shou begin select raise(abort, 'refused'); end", true,
                       [](OrderStore& s) {
                           // The refused insert is in the archive, yet the marks may not remain on
                           // working row 30 either.
                           s.WriteMarks(Variant(30), {5, "退货"});
                       }},
           FailureCase{"BatchMemoWhoseArchiveWriteIsRefused",
                       "create trigger refuse before update on shou begin select raise(abort, 'refused'); end", true,
                       [](OrderStore& s) {
                           // Ticks row 30 so that the batch write has a row to work on. This
                           // passes the trigger, which sits in the archive, and does not disturb
                           // the comparison, since Working() does not read gid.
                           ASSERT_TRUE(s.Write(Variant(30), {{"gid", 1}}));
                           s.WriteListed("卖家备注", Variant("加急"), "1", Variant());
                       }},
           FailureCase{"ReturnWhoseWorkingMarkIsRefused",
                       "create trigger refuse before update on shou begin select raise(abort, 'refused'); end", false,
                       [](OrderStore& s) { s.ReturnFromArchive("c"); }},
           FailureCase{"TakeBackWhoseCopyIsRefused",
                       "delete from shou where id=30; "
                       "create trigger refuse before insert on shou begin select raise(abort, 'refused'); end",
                       false, [](OrderStore& s) { s.TakeBackFromArchive("c"); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
