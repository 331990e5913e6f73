// Import rows stored in a real order file: each row with its own columns, whichever sets of
// columns the rows before it had and in whatever order they come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/domain/ImportRow.h"
#include "exchange/domain/OrderRowWriter.h"
#include "platform/data/ADO.h"
#include "platform/data/KnownData.h"
#include "support/ProgramFolder.h"
#include "support/RestoredData.h"
#include "support/SqliteProbe.h"

namespace {

using qlk::exchange::ImportRow;
using qlk::exchange::OrderRowWriter;

TEST(OrderRowWriter, StoresEachRowWithItsOwnColumnsAsTheSetsAlternate) {
    qlktest::ProgramFolder folder;
    TADOConnection connection;
    connection.SetConnectionString(folder.OrderDb().string());
    connection.Open();
    OrderRowWriter writer(connection);
    // Row n sets 订单号 and one of 20 column sets: more sets than the writer keeps, each met
    // again after others, one of them the same columns in another order.
    qlktest::Rows expected;
    for (int n = 0; n < 60; ++n) {
        const int set = (n * 7) % 20;
        ImportRow row;
        const std::string number = "N" + std::to_string(n);
        const std::string name = set % 2 ? "张" + std::to_string(set) : "";
        const std::string phone = set % 3 ? "138" + std::to_string(set) : "";
        const std::string quantity = set % 5 ? std::to_string(set) : "";
        if (set == 19) row.Set("数量", Variant(quantity));
        row.Set("订单号", Variant(number));
        if (!name.empty()) row.Set("姓名", Variant(name));
        if (!phone.empty()) row.Set("手机", Variant(phone));
        if (!quantity.empty() && set != 19) row.Set("数量", Variant(quantity));
        if (set >= 16) row.Set("卖家备注", Variant("备注" + std::to_string(set)));
        writer.Insert(row);
        expected.push_back({number, name, phone, quantity, set >= 16 ? "备注" + std::to_string(set) : ""});
    }
    EXPECT_EQ(qlktest::Query(folder.OrderDb(),
                             "select 订单号, coalesce(姓名,''), coalesce(手机,''), coalesce(数量,''),"
                             " coalesce(卖家备注,'') from shou order by id"),
              expected);
}

// Another program's restore switched the order file under an import: the rows of its next slice
// are not stored, and the restored data stays as the restore left it.
TEST(OrderRowWriter, RowsWrittenIntoDataSwitchedUnderTheImportAreNotStored) {
    qlktest::ProgramFolder folder;
    TADOConnection connection;
    connection.SetConnectionString(folder.OrderDb().string());
    const qlk::data::KnownData known(connection);
    OrderRowWriter writer(connection);
    auto slice = [&](const char* number) {
        TADOTransaction transaction(&connection);
        ImportRow row;
        row.Set("订单号", Variant(std::string(number)));
        writer.Insert(row);
        transaction.Commit();
    };
    slice("N1");
    qlktest::RestoreUnder(folder.OrderDb(), qlktest::kRestoredOrders);
    EXPECT_THROW(slice("N2"), EDataSwitched);
    EXPECT_EQ(qlktest::Query(folder.OrderDb(), "select 订单号 from shou order by id"), (qlktest::Rows{{"R1"}}));
}

// Numbers as spreadsheet programs write a thousands format reach their columns; what still is no
// number is left out and the first such value is kept by its line and column.
TEST(OrderRowWriter, ThousandsSeparatorsAreReadAndOtherTextsAreCountedAsRefused) {
    qlktest::ProgramFolder folder;
    TADOConnection connection;
    connection.SetConnectionString(folder.OrderDb().string());
    connection.Open();
    OrderRowWriter writer(connection);
    const struct {
        const char* column;
        const char* text;
        const char* stored;  // "" when left out
    } cases[] = {
        {"付款总额", "1,280.00", "1280.0"},
        {"付款总额", " -12,345,678.5 ", "-12345678.5"},
        {"代收金额", "1,280", "1280.0"},
        {"运费", "1,000.", "1000.0"},
        {"数量", "1,200", "1200"},
        {"付款总额", "280.50", "280.5"},
        {"付款总额", "1,5", ""},
        {"付款总额", "12,34.00", ""},
        {"付款总额", "1,2345", ""},
        {"付款总额", ",280", ""},
        {"付款总额", "1,,280", ""},
        {"付款总额", "约1,280元", ""},
        {"数量", "1,200.5", ""},
    };
    int line = 1;
    for (const auto& c : cases) {
        ImportRow row;
        row.sourceLine = ++line;
        row.Set("订单号", Variant(std::to_string(line)));
        row.Set(c.column, Variant(std::string(c.text)));
        writer.Insert(row);
        EXPECT_EQ(qlktest::Query(folder.OrderDb(),
                                 std::string("select coalesce(") + c.column + ",'') from shou where 订单号=?",
                                 {std::to_string(line)}),
                  (qlktest::Rows{{c.stored}}))
            << c.column << " " << c.text;
    }
    EXPECT_EQ(writer.Refused().count, 7);
    EXPECT_EQ(writer.Refused().firstLine, 8);
    EXPECT_EQ(writer.Refused().firstColumn, "付款总额");
}

}  // namespace

// A row finds each of its columns by name, whatever their number and however alike their names
// (the same first and last bytes, one a part of another), keeps the order they were set in when
// a value is replaced, and after Clear finds none.
TEST(ImportRow, FindsEveryColumnByItsNameAndKeepsTheirOrder) {
    std::vector<std::string> names = {"",       "a",         "ab", "姓名", "name", "收件网点", "收件网点编码",
                                      "集包地", "集包地编码"};
    for (int i = 0; i < 150; ++i) names.push_back("收件网点" + std::to_string(i) + "编码");
    qlk::exchange::ImportRow row;
    for (int round = 0; round < 2; ++round) {
        row.Clear();
        EXPECT_FALSE(row.Has("姓名"));
        for (std::size_t i = 0; i < names.size(); ++i) row.Set(names[i], Variant(static_cast<long long>(i)));
        row.Set("姓名", Variant("顾客"));
        ASSERT_EQ(row.Columns().size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(row.Columns()[i].first, names[i]);
            EXPECT_EQ(row.Text(names[i]), names[i] == "姓名" ? "顾客" : std::to_string(i));
        }
        EXPECT_FALSE(row.Has("收件网点150编码"));
        EXPECT_FALSE(row.Has("收件"));
    }
}
