// Statement pieces keep every value bound through composition, queries and executed statements.
#include <gtest/gtest.h>

#include "DataFixture.h"
#include "platform/data/SqlFragment.h"

namespace {

// Walks an open query from its first row and leaves it at the end. The numbers come in the query's
// order, so callers that compare lists sort in their SQL.
std::vector<std::string> OrderNumbers(TADOQuery& query) {
    std::vector<std::string> found;
    for (query.First(); !query.Eof(); query.Next()) found.push_back(query.FieldByName("订单号")->AsString());
    return found;
}

TEST(SqlFragment, CompositionKeepsValuesBesideTheirMarks) {
    SqlFragment where = " and 店铺=" + SqlFragment::Value("O'Neil");
    // Joining pieces joins their texts and appends their values in the same order: 0 belongs to
    // the first mark, O'Neil to the second, and the quote in the name never enters the text.
    SqlFragment statement = "select * from shou where gid>" + SqlFragment::Value(0) + where + " order by id";
    EXPECT_EQ(statement.Text(), "select * from shou where gid>? and 店铺=? order by id");
    EXPECT_EQ(statement.Values(), (std::vector<Variant>{0, "O'Neil"}));
    // An empty list becomes null, so "tid in (null)" remains valid SQL and matches no row.
    EXPECT_EQ(SqlFragment::ValueList({}).Text(), "null");
    EXPECT_EQ(SqlFragment::ValueList({"a", "b"}).Text(), "?,?");
    // Marks inside quoted texts are text, not marks.
    EXPECT_NO_THROW(SqlFragment("x='?' and y=?", {1}));
    // Two marks with one value are refused when the piece is built, before any connection sees it.
    EXPECT_THROW(SqlFragment("x=? and y=?", {1}), EDatabaseError);
}

TEST_F(OrderLines, QueryBindsTheMarksAndKeepsThemForReopening) {
    // Pasted into the text, the second list value would close the bracket and add a condition true
    // for all four rows. Bound, it is just a tid that no row has, and three rows are found.
    query.SetSQL("select * from shou where 店铺=" + SqlFragment::Value("shopA") + " or tid in (" +
                 SqlFragment::ValueList({"t2", "x') or ('1'='1"}) + ") order by 订单号");
    query.Open();
    EXPECT_EQ(OrderNumbers(query), (std::vector<std::string>{"O1", "O2", "O4"}));
    query.Close();
    // Reopened without setting the SQL again, so the values must still be there to bind.
    query.Open();
    EXPECT_EQ(query.RecordCount(), 3);
    // New text through SQL() drops the old values.
    query.SQL()->SetText("select * from shou order by 订单号");
    query.Open();
    EXPECT_EQ(query.RecordCount(), 4);
}

TEST_F(OrderLines, ContainsFindsWildcardsAndQuotesAsTyped) {
    // The remarks come in near pairs. Typing "100%" must find O1 and not O2, which an unescaped %
    // would also match; an unescaped _ would match any character and find all four rows.
    qlktest::Execute(folder.OrderDb(),
                     "update shou set 卖家备注='满100%减' where 订单号='O1';"
                     "update shou set 卖家备注='满100元减' where 订单号='O2';"
                     "update shou set 卖家备注='it''s_ok' where 订单号='O3';"
                     "update shou set 卖家备注='itXs ok' where 订单号='O4'");
    struct Case {
        const char* typed;
        std::vector<std::string> found;
    } cases[] = {
        {"100%", {"O1"}}, {"%", {"O1"}},           {"'s_", {"O3"}},
        {"_", {"O3"}},    {"满100", {"O1", "O2"}}, {"", {"O1", "O2", "O3", "O4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        query.SetSQL("select * from shou where " + SqlContains("卖家备注", c.typed) + " order by 订单号");
        query.Open();
        EXPECT_EQ(OrderNumbers(query), c.found);
    }
}

TEST_F(OrderLines, ConnectionExecutesAPiece) {
    // The result is the number of rows changed; two lines share tid T1.
    EXPECT_EQ(
        connection.Execute("update shou set gid=" + SqlFragment::Value(0) + " where tid=" + SqlFragment::Value("T1")),
        2);
    EXPECT_EQ(Stored("gid", "O2"), "0");
}

// The values follow the marks across the statements of one text; a count that differs is refused
// before any statement runs.
TEST_F(OrderLines, ConnectionRefusesMarksAndValuesThatDifferInNumber) {
    // The first statement takes 7 and T1, the second shopC and O3. The result adds up both: two
    // rows and one.
    EXPECT_EQ(connection.Execute("update shou set gid=? where tid=?; update shou set 店铺=? where 订单号=?",
                                 {7, "T1", "shopC", "O3"}),
              3);
    EXPECT_EQ(Stored("gid", "O2"), "7");
    EXPECT_EQ(Stored("店铺", "O3"), "shopC");

    // In the second case the quoted '?' is no mark, which leaves one mark and no value. In the
    // last, the first statement is complete by itself, so only a count over the whole text can
    // stop it from running.
    const struct {
        const char* sql;
        std::vector<Variant> values;
    } refused[] = {
        {"update shou set gid=9 where tid=?", {}},
        {"update shou set gid=9 where tid='?' and 订单号=?", {}},
        {"update shou set gid=9 where tid=?", {"T1", "T2"}},
        {"update shou set gid=9; update shou set 店铺=? where tid=?", {"x"}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.sql);
        EXPECT_THROW(connection.Execute(c.sql, c.values), EDatabaseError);
        // The 7 comes from the successful call above; a 9 would mean that a refused text had run
        // in part.
        EXPECT_EQ(Stored("gid", "O1"), "7") << "nothing ran";
    }
}

}  // namespace
