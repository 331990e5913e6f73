/*
 * Tests the data layer against real SQLite files, from the query's static copy and its write-back,
 * through transactions and prepared statements, to the memory table that holds edits until they
 * are applied, and last to work run on another thread. A typical test opens the four lines,
 * changes something through a dataset or the connection, and then compares the dataset with what
 * Stored or qlktest::Query finds in the file. OrderLines tests drive the query or connection
 * directly; MemoryTable tests begin with the copy already open.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "DataFixture.h"
#include "platform/data/SqliteStatement.h"
#include "platform/data/MemTableEh.h"
#include "platform/data/SameRow.h"

namespace {

TEST_F(OrderLines, LocateFindsByOneOrTwoFieldsAndStaysPutWhenNothingMatches) {
    OpenLines();
    struct Case {
        const char* fields;
        // Values pair by position with the names in fields, which are separated by semicolons. The
        // text "2" must find the integer gid 2 just as the number does.
        std::vector<Variant> values;
        TLocateOptions options;
        const char* expectOrder;  // nullptr: not found
    } cases[] = {
        {"订单号", {"O3"}, 0, "O3"},
        {"tid;gid", {"T1", 2}, 0, "O2"},
        {"tid;gid", {"T1", "2"}, 0, "O2"},
        {"tid", {"t1"}, 0, nullptr},
        {"tid", {"t1"}, loCaseInsensitive, "O1"},
        {"店铺", {"shopB"}, 0, "O3"},
        {"店铺", {"shop"}, 0, nullptr},
        {"店铺", {"shop"}, loPartialKey, "O1"},
        {"店铺", {"SHOPB"}, loPartialKey | loCaseInsensitive, "O3"},
        {"店铺", {Null}, 0, "O4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " " + c.values[0].ToString());
        // Starting on record 2 tells two things apart: a miss must leave O2 current, and a hit
        // must be the first from the top. The partial key "shop" fits O2 itself, yet O1 is
        // expected.
        query.SetRecNo(2);
        bool found = query.Locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.expectOrder != nullptr);
        EXPECT_EQ(query.FieldByName("订单号")->AsString(), c.expectOrder ? c.expectOrder : "O2");
    }
}

TEST_F(OrderLines, CursorMovesOverTheStaticCopy) {
    OpenLines();
    EXPECT_TRUE(query.Bof());
    EXPECT_EQ(query.RecordCount(), 4);
    query.Last();
    EXPECT_EQ(query.RecNo(), 4);
    // Stepping past the end sets Eof but leaves the last row current, so the fields still read O4.
    query.Next();
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(query.FieldByName("订单号")->AsString(), "O4");
    query.SetRecNo(9);  // out of range: no move
    EXPECT_EQ(query.RecNo(), 4);
    // MoveBy returns the signed distance moved: from record 4, -2 lands on record 2.
    EXPECT_EQ(query.MoveBy(-2), -2);
    EXPECT_EQ(query.FieldByName("订单号")->AsString(), "O2");
    TBookmark mark = query.GetBookmark();
    query.First();
    query.GotoBookmark(mark);
    EXPECT_EQ(query.RecNo(), 2);

    // Rows changed after Open are not seen until the query is reopened.
    connection.Execute("DELETE FROM shou WHERE 订单号='O1'");
    EXPECT_EQ(query.RecordCount(), 4);
    query.Close();
    query.Open();
    EXPECT_EQ(query.RecordCount(), 3);
    // The cursor stood on record 2 before the close; reopening puts it on the first row, which is
    // now O2.
    EXPECT_EQ(query.RecNo(), 1);
}

TEST_F(OrderLines, AnEditIsWrittenBackAndSeenThroughASecondConnection) {
    OpenLines();
    query.Locate("订单号", "O3");
    query.Edit();
    query.FieldByName("数量")->SetAsString("7");
    query.FieldByName("快单打印")->SetAsBoolean(true);
    query.Post();

    TADOConnection other;
    // A bare path is accepted here as well as the Provider and Data Source form that the fixture
    // uses.
    other.SetConnectionString(folder.OrderDb().string());
    TADOQuery second;
    second.SetConnection(&other);
    second.SQL()->Add("select 数量, 快单打印 from shou where 订单号=:no");
    // The parameter list follows from the SQL text, so :no can be set by name before the query is
    // opened.
    second.Parameters()->ParamByName("no")->SetValue("O3");
    second.Open();
    EXPECT_EQ(second.FieldByName("数量")->AsInteger(), 7);
    EXPECT_TRUE(second.FieldByName("快单打印")->AsBoolean());
}

TEST_F(OrderLines, AnAppendedRowCountsOnlyOncePostedAndGetsTheTableDefaults) {
    OpenLines();
    query.Append();
    query.FieldByName("订单号")->SetAsString("O5");
    EXPECT_EQ(query.RecordCount(), 4);
    query.Post();
    EXPECT_EQ(query.RecordCount(), 5);
    EXPECT_EQ(query.FieldByName("订单号")->AsString(), "O5");
    // After Post the new row is still current and carries what the table filled in: an id above
    // the four already there, and 0 for 快单打印, which reads as False.
    EXPECT_GT(query.FieldByName("id")->AsInteger(), 4);
    EXPECT_EQ(query.FieldByName("快单打印")->AsString(), "False");
    EXPECT_EQ(Stored("快单打印", "O5"), "0");

    // Delete takes the current row, still O5, and removes it from the file without a further Post.
    query.Delete();
    EXPECT_EQ(Stored("id", "O5"), "<no row>");
    EXPECT_EQ(query.RecordCount(), 4);
}

TEST_F(OrderLines, TextWrittenIntoATypedColumnIsConvertedOrRefused) {
    OpenLines();
    struct Case {
        const char* field;
        const char* text;
        const char* stored;  // nullptr: EConvertError
    } cases[] = {
        {"数量", " 12 ", "12"},         {"数量", "1.5", nullptr}, {"数量", "abc", nullptr},  {"数量", "", ""},
        {"单价", "3.25", "3.25"},       {"单价", "3,x", nullptr}, {"快单打印", "True", "1"}, {"快单打印", "no", "0"},
        {"快单打印", "maybe", nullptr}, {"店铺", "12", "12"},
    };
    // The field's type decides what is accepted. In 数量, " 12 " is trimmed to 12 while "1.5" is
    // refused; in the text column 店铺, "12" is stored as it stands.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.text);
        query.Locate("订单号", "O1");
        query.Edit();
        if (!c.stored) {
            // The conversion happens in the setter, so the error comes before any Post. Cancel
            // then ends the edit, so that the next case starts from a row in browse state.
            EXPECT_THROW(query.FieldByName(c.field)->SetAsString(c.text), EConvertError);
            query.Cancel();
            continue;
        }
        query.FieldByName(c.field)->SetAsString(c.text);
        query.Post();
        EXPECT_EQ(Stored(c.field, "O1"), c.stored);
    }
}

TEST_F(OrderLines, DeclaredDateTimeAndYesNoColumnsConvertText) {
    connection.Execute("CREATE TABLE typed (id INTEGER PRIMARY KEY, at DATETEXT, flag BOOLEAN)");
    connection.Execute("INSERT INTO typed (at, flag) VALUES (NULL, 0)");
    query.SQL()->Add("select * from typed");
    query.Open();
    // The types come from the column declarations, not from the values: the only row holds NULL in
    // at and a plain 0 in flag.
    EXPECT_EQ(query.FieldByName("at")->DataType(), ftDateTime);
    EXPECT_EQ(query.FieldByName("flag")->DataType(), ftBoolean);
    query.Edit();
    EXPECT_THROW(query.FieldByName("at")->SetAsString("soon"), EConvertError);
    query.FieldByName("at")->SetAsString("2024-05-06 07:08:09");
    query.FieldByName("flag")->SetAsString("yes");
    query.Post();
    auto row = qlktest::Query(folder.OrderDb(), "SELECT at, flag FROM typed");
    EXPECT_EQ(row[0], (std::vector<std::string>{"2024-05-06 07:08:09", "1"}));
}

TEST_F(OrderLines, NullReadsAsEmptyOrZeroAndTimesReadFromTheirText) {
    OpenLines();
    query.Locate("订单号", "O4");
    TField* shop = query.FieldByName("店铺");
    EXPECT_TRUE(shop->IsNull());
    EXPECT_EQ(shop->AsString(), "");
    // A NULL time reads as the date value 0, so a caller that must tell it from a real date has to
    // ask IsNull.
    EXPECT_EQ(query.FieldByName("printime")->AsDateTime().Val, 0);
    // The two lookups differ on an unknown name: FindField returns nullptr, FieldByName throws.
    EXPECT_EQ(query.FindField("no such column"), nullptr);
    EXPECT_THROW(query.FieldByName("no such column"), EDatabaseError);

    query.First();
    EXPECT_EQ(DateTimeToText(query.FieldByName("printime")->AsDateTime()), "2024-01-02 03:04:05");
    // Text that is no number, here T1, throws instead of reading as 0.
    EXPECT_THROW(query.FieldByName("tid")->AsInteger(), EConvertError);
}

TEST_F(OrderLines, ParametersBindEachKindInItsStorageForm) {
    query.SQL()->Add("update shou set 数量=:n, 单价=:p, 快单打印=:b, printime=:t, 店铺=:s where 订单号=:no");
    auto* params = query.Parameters();
    params->ParamByName("n")->SetValue(9);
    params->ParamByName("p")->SetValue(1.25);
    params->ParamByName("b")->SetValue(true);
    // Adding 0.5 to a date adds half a day, so the stored text ends in 12:00:00.
    params->ParamByName("t")->SetValue(EncodeDate(2024, 5, 6) + 0.5);
    // The quote would end a literal if the value were pasted into the SQL; as a bound value it
    // arrives unchanged.
    params->ParamByName("s")->SetValue("店'x");
    params->ParamByName("no")->SetValue("O2");
    EXPECT_THROW(params->ParamByName("missing"), EDatabaseError);

    // ExecSQL returns the number of rows changed, here only O2.
    EXPECT_EQ(query.ExecSQL(), 1);
    auto row =
        qlktest::Query(folder.OrderDb(), "SELECT 数量, 单价, 快单打印, printime, 店铺 FROM shou WHERE 订单号='O2'");
    EXPECT_EQ(row[0], (std::vector<std::string>{"9", "1.25", "1", "2024-05-06 12:00:00", "店'x"}));

    // Question marks are filled in order, 5 for gid and T1 for tid, and two rows carry T1.
    EXPECT_EQ(connection.Execute("update shou set gid=? where tid=?", {5, "T1"}), 2);
}

TEST_F(OrderLines, FilterShowsTheMatchingRowsOnly) {
    OpenLines();
    struct Case {
        const char* filter;
        int count;
    } cases[] = {
        {"gid=1", 3}, {"店铺='shopA'", 2}, {"gid=1 and tid='T2'", 1}, {"tid='t2' or gid=2", 2}, {"数量>=3", 2}};
    // Text compares by exact case: O3 and O4 both have gid 1, but tid='T2' keeps only O3. The or
    // case keeps O4 for its tid and O2 for its gid.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        query.SetFilter(c.filter);
        query.SetFiltered(true);
        EXPECT_EQ(query.RecordCount(), c.count);
        query.SetFiltered(false);
    }
    // Switching the filter off brings back all four rows without reopening the query.
    EXPECT_EQ(query.RecordCount(), 4);
}

TEST_F(OrderLines, RowsOfSeveralTablesOrGroupsAreReadOnly) {
    query.SQL()->Add("select tid, count(*) as n from shou group by tid");
    query.Open();
    EXPECT_FALSE(query.CanModify());
    // A grouped row stands for no single stored row. Edit and the assignment still go through, and
    // it is Post that refuses, so code that wants to know earlier must ask CanModify.
    query.Edit();
    query.FieldByName("n")->SetAsInteger(5);
    EXPECT_THROW(query.Post(), EDatabaseError);
}

TEST_F(OrderLines, AFailedStatementRollsBackTheWholeCrossFileChange) {
    // Attaching the backup file under the name bak lets one transaction on this connection cover
    // both files.
    connection.Attach(folder.BackupDb(), "bak");
    auto archived = [&] { return qlktest::Query(folder.BackupDb(), "SELECT count(*) FROM shou")[0][0]; };
    try {
        TADOTransaction transaction(&connection);
        connection.Execute("insert into bak.shou select * from main.shou where 快单打印=1");
        connection.Execute("update shou set outb=2 where 快单打印=1");
        // The unknown column makes this statement throw, so Commit is skipped and the transaction
        // object is destroyed uncommitted. That undoes the two rows copied into bak as well as the
        // outb update.
        connection.Execute("update shou set no_such_column=1");
        transaction.Commit();
        FAIL() << "the last statement should fail";
    } catch (const EDatabaseError&) {
    }
    EXPECT_FALSE(connection.InTransaction());
    EXPECT_EQ(archived(), "0");
    EXPECT_EQ(Stored("outb", "O2"), "0");

    {
        // The same copy, this time committed, shows that the connection is usable again after the
        // rollback. O2 and O4 are the rows with 快单打印=1, hence the 2.
        TADOTransaction transaction(&connection);
        connection.Execute("insert into bak.shou select * from main.shou where 快单打印=1");
        transaction.Commit();
    }
    EXPECT_EQ(archived(), "2");
}

TEST_F(OrderLines, ASavepointUndoesItsOwnStepAndKeepsTheTransaction) {
    TADOTransaction transaction(&connection);
    connection.Execute("update shou set gid=5 where 订单号='O1'");
    {
        TADOSavepoint kept(connection, "kept");
        connection.Execute("update shou set gid=6 where 订单号='O2'");
        // Release keeps the step's change but does not commit it; the gid of 6 still depends on
        // the outer transaction.
        kept.Release();
    }
    try {
        // This savepoint leaves its scope by exception without Release, so O3 goes back to gid 1
        // while the changes to O1 and O2 remain pending.
        TADOSavepoint step(connection, "step");
        connection.Execute("update shou set gid=7 where 订单号='O3'");
        connection.Execute("update shou set no_such_column=1");
        step.Release();
        FAIL() << "the last statement should fail";
    } catch (const EDatabaseError&) {
    }
    EXPECT_TRUE(connection.InTransaction());
    transaction.Commit();
    EXPECT_EQ(Stored("gid", "O1"), "5");
    EXPECT_EQ(Stored("gid", "O2"), "6");
    EXPECT_EQ(Stored("gid", "O3"), "1");
}

// One prepared statement run again with other values, and the names of its result columns.
TEST_F(OrderLines, AStatementRunsAgainAfterResetAndNamesItsColumns) {
    // The statement has two parameters, numbered from 1: the mark in the select list, then the
    // tid. Result columns are numbered from 0.
    qlk::data::Statement statement(connection.Handle(), "select 订单号 as number, ? as marked from shou where tid=?");
    EXPECT_EQ(statement.ColumnName(0), "number");
    EXPECT_EQ(statement.ColumnName(1), "marked");
    auto run = [&](const Variant& mark, const Variant& tid) {
        // SQLite refuses new bindings on a statement that is still stepping, so Reset comes first.
        // Reset alone keeps the old values, hence ClearBindings.
        statement.Reset();
        statement.ClearBindings();
        // A null mark is left unbound on purpose. SQLite treats an unbound parameter as NULL,
        // which gives "O3/"; a leftover binding would give "O3/a".
        if (!mark.IsNull()) statement.Bind(1, mark);
        statement.Bind(2, tid);
        std::vector<std::string> rows;
        while (statement.Step()) rows.push_back(statement.Column(0).ToString() + "/" + statement.Column(1).ToString());
        return rows;
    };
    EXPECT_EQ(run("a", "T1"), (std::vector<std::string>{"O1/a", "O2/a"}));
    EXPECT_EQ(run(Variant(), "T2"), (std::vector<std::string>{"O3/"})) << "the earlier mark was cleared";
}

// A value bound without copying its text reads back as Bind would have stored it.
TEST_F(OrderLines, AValueBoundInPlaceKeepsItsKindAndWholeText) {
    // Using ?1 three times lets one binding feed all the columns. The cast to blob makes length
    // count bytes, so 店'x gives 3+1+1=5, and text with a zero byte inside is measured whole, not
    // just up to that byte.
    qlk::data::Statement statement(connection.Handle(), "select ?1, typeof(?1), length(cast(?1 as blob))");
    const struct Case {
        Variant value;
        std::string read, kind, bytes;
    } cases[] = {
        {Variant(7), "7", "integer", "1"},
        {Variant(1.5), "1.5", "real", "3"},
        {Variant("店'x"), "店'x", "text", "5"},
        {Variant(""), "", "text", "0"},
        {Variant(std::string("a\0b", 3)), std::string("a\0b", 3), "text", "3"},
        {Variant(), "", "null", ""},
    };
    for (const Case& c : cases) {
        statement.Reset();
        // The statement refers to the text of c.value instead of owning a copy, so the value must
        // stay alive and unchanged until the bindings are cleared at the end of the round.
        statement.BindInPlace(1, c.value);
        ASSERT_TRUE(statement.Step());
        const std::string read = statement.Column(0).ToString();
        EXPECT_EQ(read, c.read) << c.kind;
        EXPECT_EQ(statement.Column(1).ToString(), c.kind);
        EXPECT_EQ(statement.Column(2).ToString(), c.bytes) << c.kind;
        statement.ClearBindings();
    }
}

// The places where this process holds `file` open.
int OpenHandlesOf(const std::filesystem::path& file) {
    int open = 0;
    // With an error code, a missing directory or an unreadable link gives an empty result instead
    // of an exception, and simply adds nothing to the count.
    std::error_code error;
    // Each entry is a link to an open file's path. The comparison is by exact path, so file must
    // be given in the resolved, absolute form that the links hold.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error))
        if (std::filesystem::read_symlink(fd.path(), error) == file) ++open;
    return open;
}

TEST_F(OrderLines, AKeptStatementComesBackUnboundHoldsNoLockAndGoesWithItsConnection) {
    const std::string sql = "select 订单号 from shou where tid=? order by 订单号";
    {
        qlk::data::CachedStatement outer = connection.Prepared(sql);
        outer->Bind(1, Variant("T1"));
        ASSERT_TRUE(outer->Step());
        // The same text while the first is still reading: a statement of its own.
        qlk::data::CachedStatement inner = connection.Prepared(sql);
        inner->Bind(1, Variant("T2"));
        ASSERT_TRUE(inner->Step());
        EXPECT_EQ(inner->Column(0).ToString(), "O3");
        // The outer statement goes on to its second row, O2, untouched by the values and steps of
        // the inner one.
        ASSERT_TRUE(outer->Step());
        EXPECT_EQ(outer->Column(0).ToString(), "O2");
    }
    // Left in the middle of its rows, it would still hold the file's read lock.
    qlktest::Execute(folder.OrderDb(), "update shou set 数量=9 where 订单号='O1'");
    {
        qlk::data::CachedStatement again = connection.Prepared(sql);
        // Nothing is bound here, so the condition is tid=NULL, which is true for no row. A T1 or
        // T2 left over from before would return rows.
        EXPECT_FALSE(again->Step()) << "the earlier value was cleared";
    }
    // Each update changes one row and the counts are added up, giving 2.
    EXPECT_EQ(connection.Execute("update shou set 数量=5 where 订单号='O1'; update shou set 数量=6 where 订单号='O3'"),
              2);
    EXPECT_EQ(Stored("数量", "O3"), "6") << "every statement of a text runs";

    // Makes sure that the handle count can see the open file at all; otherwise the 0 after Close
    // would prove nothing.
    ASSERT_GT(OpenHandlesOf(folder.OrderDb()), 0);
    // SQLite cannot fully close a database while prepared statements remain, so the kept ones must
    // be finalized along with the connection.
    connection.Close();
    EXPECT_EQ(OpenHandlesOf(folder.OrderDb()), 0) << "a kept statement kept the file open";
}

TEST_F(OrderLines, ATableOpensEveryRowOfItsTable) {
    TADOTable table;
    table.SetConnection(&connection);
    table.SetTableName("shou");
    table.Open();
    EXPECT_EQ(table.RecordCount(), 4);
    EXPECT_TRUE(table.CanModify());
}

TEST_F(MemoryTable, RecordNumbersMatchTheDriverAfterEachReopen) {
    auto sameRows = [&] {
        ASSERT_EQ(memory.RecordCount(), query.RecordCount());
        for (int n = 1; n <= memory.RecordCount(); ++n) {
            memory.SetRecNo(n);
            query.SetRecNo(n);
            EXPECT_EQ(memory.FieldByName("id")->AsInteger(), query.FieldByName("id")->AsInteger()) << n;
        }
    };
    sameRows();
    connection.Execute("delete from shou where 订单号='O2'");
    // The query's static copy still contains O2, so it has to be closed too before the memory
    // table loads again.
    query.Close();
    memory.Close();
    memory.Open();  // opens the driver's query again
    sameRows();
    EXPECT_EQ(memory.RecordCount(), 3);
}

TEST_F(MemoryTable, EditsStayInMemoryUntilApplied) {
    memory.Locate("订单号", "O3");
    memory.Edit();
    memory.FieldByName("数量")->SetAsInteger(99);
    memory.Post();
    memory.Append();
    memory.FieldByName("订单号")->SetAsString("O9");
    memory.Post();
    memory.Locate("订单号", "O1");
    memory.Delete();

    // The edit, the append and the delete are all posted by now, yet neither the file nor the
    // query's own rows show them.
    EXPECT_EQ(Stored("数量", "O3"), "3");
    EXPECT_EQ(Stored("id", "O9"), "<no row>");
    query.Locate("订单号", "O3");
    EXPECT_EQ(query.FieldByName("数量")->AsInteger(), 3);

    // Applying writes all three kinds of change and empties the list of pending ones.
    memory.ApplyUpdates();
    EXPECT_EQ(Stored("数量", "O3"), "99");
    EXPECT_NE(Stored("id", "O9"), "<no row>");
    EXPECT_EQ(Stored("id", "O1"), "<no row>");
    EXPECT_FALSE(memory.HasCachedChanges());
}

TEST_F(MemoryTable, StoredValuesShowWithoutAnotherWriteAndAPendingEditDoesNotUndoThem) {
    // Another writer already stored them.
    connection.Execute("update shou set 数量=7, 店铺='shopC' where 订单号 in ('O2','O3')");
    memory.Locate("订单号", "O3");
    query.Locate("订单号", "O3");
    // From here on, an update of shou fails, so TakeStoredValues would throw if it wrote to the
    // file instead of only changing the rows in memory.
    connection.Execute("create trigger refuse before update on shou begin select raise(abort, 'no write'); end");
    memory.TakeStoredValues({{"数量", "7"}, {"店铺", "shopC"}});
    query.TakeStoredValues({{"数量", "7"}, {"店铺", "shopC"}});
    for (TDataSet* rows : {static_cast<TDataSet*>(&memory), static_cast<TDataSet*>(&query)}) {
        // The values go in without opening an edit, so there is nothing to post or cancel
        // afterwards.
        EXPECT_EQ(rows->State(), dsBrowse);
        EXPECT_TRUE(rows->FieldByName("数量")->Value().IsInteger()) << "taken as the field's type";
        EXPECT_EQ(rows->FieldByName("数量")->AsInteger(), 7);
        EXPECT_EQ(rows->FieldByName("店铺")->AsString(), "shopC");
    }
    EXPECT_FALSE(memory.HasCachedChanges()) << "nothing left to apply";
    connection.Execute("drop trigger refuse");

    // An edit of the row still waiting to be applied replays the stored values with its own.
    memory.Locate("订单号", "O2");
    memory.Edit();
    memory.FieldByName("单价")->SetAsFloat(25);
    memory.Post();
    query.Locate("订单号", "O2");
    for (TDataSet* rows : {static_cast<TDataSet*>(&memory), static_cast<TDataSet*>(&query)})
        rows->TakeStoredValues({{"数量", 7}, {"店铺", "shopC"}});
    // O2 was copied with quantity 2 and shopA. Applying the price edit must leave the 7 and shopC
    // that the file got since, not bring the older values back.
    memory.ApplyUpdates();
    EXPECT_EQ(Stored("单价", "O2"), "25.0");
    EXPECT_EQ(Stored("数量", "O2"), "7");
    EXPECT_EQ(Stored("店铺", "O2"), "shopC");
}

TEST_F(MemoryTable, WrittenThroughAnAppendedRowCanBeEditedAgain) {
    // With cached updates off, each Post goes straight to the file. The appended row must take
    // over the id given there, because the second edit needs it to find its stored row.
    memory.SetCachedUpdates(false);
    memory.Append();
    memory.FieldByName("订单号")->SetAsString("O9");
    memory.Post();
    EXPECT_EQ(memory.FieldByName("id")->AsString(), Stored("id", "O9")) << "the stored id comes back";
    memory.Edit();
    memory.FieldByName("数量")->SetAsInteger(5);
    memory.Post();
    EXPECT_EQ(Stored("数量", "O9"), "5");
}

TEST_F(MemoryTable, SortOrderOrdersTheCopyAndKeepsTheCurrentRow) {
    memory.Locate("订单号", "O2");
    memory.SetSortOrder("数量 desc");
    // Sorted by descending quantity, O2 moves from second to third place, and the cursor goes with
    // it.
    EXPECT_EQ(memory.FieldByName("订单号")->AsString(), "O2");
    memory.First();
    EXPECT_EQ(memory.FieldByName("数量")->AsInteger(), 4);
    // T1 sorts before T2, and T2 before t2, because capitals come first. Within T1 the larger
    // quantity leads, so O2 stands before O1.
    memory.SetSortOrder("tid, 数量 desc");
    std::string order;
    for (memory.First(); !memory.Eof(); memory.Next()) order += memory.FieldByName("订单号")->AsString();
    EXPECT_EQ(order, "O2O1O3O4");
}

TEST_F(MemoryTable, ASortedCopyLeadsTheQueryToItsRowByKeyNotPosition) {
    memory.SetSortOrder("数量 desc");
    memory.Locate("订单号", "O3");
    ASSERT_EQ(memory.RecNo(), 2);
    ASSERT_TRUE(qlk::data::LocateSameRow(query, memory, "id"));
    EXPECT_EQ(query.FieldByName("订单号")->AsString(), "O3") << "the query's second row is O2";

    // No row passes this filter, so the memory table has no row to look for; the call returns
    // false and the query stays on O3.
    memory.SetFilter("订单号='none'");
    memory.SetFiltered(true);
    EXPECT_FALSE(qlk::data::LocateSameRow(query, memory, "id"));
    EXPECT_EQ(query.FieldByName("订单号")->AsString(), "O3");
}

TEST_F(MemoryTable, EventsFireAroundPostAndScroll) {
    std::vector<std::string> seen;
    memory.BeforePost = [&](TDataSet*) { seen.push_back("BeforePost"); };
    memory.AfterPost = [&](TDataSet*) { seen.push_back("AfterPost"); };
    memory.AfterEdit = [&](TDataSet*) { seen.push_back("AfterEdit"); };
    memory.AfterInsert = [&](TDataSet*) { seen.push_back("AfterInsert"); };
    memory.AfterScroll = [&](TDataSet* d) { seen.push_back("AfterScroll " + std::to_string(d->RecNo())); };
    memory.Edit();
    memory.FieldByName("数量")->SetAsInteger(5);
    memory.Next();  // leaving the row posts it
    memory.Append();
    // Cancelling the append adds nothing to the list, so AfterInsert remains its last entry: no
    // post events are expected for a row that was given up.
    memory.Cancel();
    EXPECT_EQ(seen, (std::vector<std::string>{"AfterEdit", "BeforePost", "AfterPost", "AfterScroll 2", "AfterInsert"}));
}

// Every kind of value SQLite hands over comes back the same from a query and from the memory
// table that shares its rows, whatever room it takes in the stored row.
TEST_F(OrderLines, ValuesOfEveryKindAndSizeComeBackUnchanged) {
    const std::string wide(70000, 'x');  // a row beyond 64 KB
    // The integers sit at and just past the limits of 8, 16, 32 and 64 bit storage. The last two
    // values follow the wide text, so they are found only if positions beyond 64 KB are kept
    // correctly.
    const std::vector<Variant> values = {
        Null,
        Variant(0),
        Variant(1),
        Variant(-1),
        Variant(127),
        Variant(128),
        Variant(-129),
        Variant(32768),
        Variant(-32769),
        Variant(2147483648LL),
        Variant(-2147483649LL),
        Variant(INT64_MAX),
        Variant(INT64_MIN),
        Variant(0.5),
        Variant(-1e300),
        Variant(""),
        Variant("收件人"),
        Variant(std::string("a\0b", 3)),
        Variant(wide),
        Variant("after the wide text"),
        Variant(7),
    };
    std::string select = "select ?";
    // The text already holds the first question mark, so the loop starts at 1. Each value becomes
    // one column of a single row.
    for (size_t i = 1; i < values.size(); ++i) select += ",?";
    query.SetSQL(SqlFragment(select, values));
    TDataSetDriverEh driver;
    TMemTableEh memory;
    driver.SetProviderDataSet(&query);
    memory.SetDataDriver(&driver);
    memory.Open();
    query.Close();  // the copy keeps the rows it shares
    ASSERT_EQ(memory.FieldCount(), static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(memory.Fields()->Fields(static_cast<int>(i))->Value(), values[i]) << i;
}

// Rows of growing length read one after another, some packed in the room the rows before them
// left and some not fitting it, come back whole.
TEST_F(OrderLines, RowsOfGrowingLengthReadTogetherComeBackWhole) {
    // Must equal the 60 in the recursive SELECT below. The text in row i is i*i characters long,
    // from 1 up to 3600, about 74,000 in all.
    constexpr int kRows = 60;
    query.SetSQL(
        SqlFragment("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<60)"
                    " SELECT i, printf('%.*c', i*i, 'x') AS t, i*0.5 AS r, i*100000 AS big,"
                    " CASE WHEN i%3=0 THEN NULL ELSE -i END AS negative FROM n"));
    query.Open();
    ASSERT_EQ(query.RecordCount(), kRows);
    for (int row = 0; row < kRows; ++row) {
        const long long i = row + 1;
        SCOPED_TRACE(i);
        EXPECT_EQ(query.RowValue(row, 0), Variant(i));
        EXPECT_EQ(query.RowValue(row, 1), Variant(std::string(i * i, 'x')));
        EXPECT_EQ(query.RowValue(row, 2), Variant(i * 0.5));
        EXPECT_EQ(query.RowValue(row, 3), Variant(i * 100000));
        // Every third row holds NULL here, so the stored layout changes from row to row and not
        // just the text length.
        EXPECT_EQ(query.RowValue(row, 4), i % 3 == 0 ? Variant() : Variant(-i));
    }
}

TEST_F(MemoryTable, AnAppendedRowOnceAppliedTakesLaterEditsToTheSameStoredRow) {
    memory.Append();
    memory.FieldByName("订单号")->SetAsString("O9");
    memory.Post();
    memory.ApplyUpdates();
    // The row is now stored, so this edit must become an update of it. A second insert would make
    // the count below 2.
    memory.Edit();
    memory.FieldByName("数量")->SetAsInteger(6);
    memory.Post();
    memory.ApplyUpdates();
    EXPECT_EQ(qlktest::Query(folder.OrderDb(), "select count(*), max(数量) from shou where 订单号='O9'"),
              (qlktest::Rows{{"1", "6"}}));
}

// A wait that runs the work on a thread of its own, as the window's does, and notes where it ran.
struct ThreadWait {
    // Gets one entry for each piece of work. The worker writes it and the test reads it after the
    // join, so no lock is needed.
    std::vector<std::thread::id> ranOn;
    TAsideWait Wait() {
        // The returned function holds a pointer to this object, which must therefore be alive
        // whenever work is run through it.
        return [this](const std::function<void()>& work, const std::atomic<long long>&) {
            std::exception_ptr failed;
            std::thread worker([&] {
                ranOn.push_back(std::this_thread::get_id());
                try {
                    work();
                } catch (...) {
                    // An exception that leaves a thread's function ends the program, so it is
                    // carried over and thrown again on the calling thread after the join.
                    failed = std::current_exception();
                }
            });
            worker.join();
            if (failed) std::rethrow_exception(failed);
        };
    }
};

// Rows read aside are those read in place, attached files included, and stay writable: the read
// runs on another thread and another connection, which leaves the connection as it was.
TEST_F(OrderLines, RowsReadAsideAreThoseReadInPlaceAndAnEditIsWrittenBack) {
    qlktest::Execute(folder.BackupDb(), "insert into shou (tid, 订单号) values ('A1', 'OA')");
    connection.Attach(folder.BackupDb(), "archive");
    // The subselect works only if the other connection has the archive attached under the same
    // name.
    const std::string statement =
        "select s.订单号, s.数量, (select count(*) from archive.shou) as archived "
        "from shou s order by 订单号";
    auto read = [&](TADOQuery& lines) {
        lines.SetConnection(&connection);
        lines.SetSQL(SqlFragment(statement));
        lines.Open();
        std::vector<std::string> values;
        for (lines.First(); !lines.Eof(); lines.Next())
            values.push_back(lines.Fields()->Fields(0)->AsString() + "/" + lines.Fields()->Fields(1)->AsString() + "/" +
                             lines.Fields()->Fields(2)->AsString());
        return values;
    };
    TADOQuery inPlace, aside;
    ThreadWait wait;
    aside.SetReadAside(wait.Wait());
    EXPECT_EQ(read(aside), read(inPlace));
    ASSERT_EQ(wait.ranOn.size(), 1u);
    EXPECT_NE(wait.ranOn[0], std::this_thread::get_id());

    aside.Close();
    // Changes to a plain select of one table, since the edit below needs rows that can be written
    // back.
    aside.SetSQL(SqlFragment("select * from shou order by 订单号"));
    aside.Open();
    aside.Edit();
    aside.FieldByName("数量")->SetAsInteger(9);
    aside.Post();
    EXPECT_EQ(Stored("数量", "O1"), "9");
}

// Inside a transaction the rows are read, and a statement run, where its own changes are seen.
TEST_F(OrderLines, InsideATransactionWorkStaysInPlace) {
    ThreadWait wait;
    query.SetReadAside(wait.Wait());
    connection.SetWorkAside(wait.Wait());
    connection.BeginTrans();
    // Another connection could not see this transaction's uncommitted rows and would compete with
    // it for the file's lock, so the work must stay on this one.
    EXPECT_EQ(connection.ExecuteAside(SqlFragment("update shou set 数量=7 where 订单号='O1'")), 1);
    OpenLines();
    EXPECT_EQ(query.FieldByName("数量")->AsInteger(), 7);
    query.Close();
    connection.RollbackTrans();
    EXPECT_TRUE(wait.ranOn.empty());
    // With the transaction over, the update goes to the worker and still reports its count: the
    // three rows other than O1.
    EXPECT_EQ(connection.ExecuteAside(SqlFragment("update shou set 数量=8 where 订单号<>'O1'")), 3);
    EXPECT_EQ(wait.ranOn.size(), 1u);
    EXPECT_EQ(Stored("数量", "O4"), "8");
}

// Rows stepped through aside come one at a time, bound values and all, on the other thread; inside
// a transaction they come in place, its own changes seen.
TEST_F(OrderLines, RowsSteppedThroughAsideComeOneAtATimeOnTheOtherThread) {
    ThreadWait wait;
    connection.SetWorkAside(wait.Wait());
    auto stepped = [&] {
        std::vector<std::string> rows;
        connection.ReadAside(
            SqlFragment("select 订单号, 数量 from shou where 订单号<>? order by 订单号", {Variant("O2")}),
            [&rows](const qlk::data::Statement& row) {
                // Runs on the worker while the caller waits, so rows can be filled here and
                // returned without a lock.
                rows.push_back(row.Column(0).ToString() + "/" + row.Column(1).ToString());
            });
        return rows;
    };
    const std::vector<std::string> before = stepped();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[0].rfind("O1/", 0), 0u) << before[0];
    ASSERT_EQ(wait.ranOn.size(), 1u);
    EXPECT_NE(wait.ranOn[0], std::this_thread::get_id());

    connection.BeginTrans();
    connection.Execute("update shou set 数量=7 where 订单号='O1'");
    // The 7 is not committed, so only a read on this same connection can see it.
    EXPECT_EQ(stepped()[0], "O1/7");
    connection.RollbackTrans();
    EXPECT_EQ(wait.ranOn.size(), 1u);
}

// An import's transaction keeps its rows in the cache until its commit: other connections (the
// window's lists) read the file meanwhile instead of waiting for its lock, and after the import the
// connection's cache is as it was.
TEST_F(OrderLines, AnImportsTransactionLeavesTheFileReadableUntilItsCommit) {
    connection.Open();
    const std::string remark(2000, 'x');
    // Some 6 MB of rows, three times SQLite's own cache.
    auto fill = [&] {
        // Begins a transaction and leaves it open; the caller must commit it or roll it back.
        connection.BeginTrans();
        for (int i = 0; i < 3000; ++i)
            connection.Execute("insert into shou (tid, 卖家备注) values (?, ?)",
                               {Variant("B" + std::to_string(i)), Variant(remark)});
    };
    auto othersRead = [&] {
        sqlite3* other = nullptr;
        // A separate read-only connection with no busy timeout, so a locked file fails at once
        // instead of making the test wait.
        sqlite3_open_v2(folder.OrderDb().c_str(), &other, SQLITE_OPEN_READONLY, nullptr);
        const int read = sqlite3_exec(other, "select count(*) from shou", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        return read == SQLITE_OK;
    };
    {
        // The larger cache lasts as long as this object, so the commit belongs inside the block.
        // Until then the changed pages stay in memory and readers are not shut out.
        TADOWriteCache cache(connection);
        fill();
        EXPECT_TRUE(othersRead());
        connection.CommitTrans();
    }
    // The 3000 imported rows and the fixture's 4.
    EXPECT_EQ(qlktest::Query(folder.OrderDb(), "select count(*) from shou"), (qlktest::Rows{{"3004"}}));
    fill();
    // Once the pages no longer fit, SQLite must write them before the commit, which takes the
    // exclusive lock and turns readers away.
    EXPECT_FALSE(othersRead()) << "the rows spill into the file with the cache as it was";
    connection.RollbackTrans();
}

}  // namespace
