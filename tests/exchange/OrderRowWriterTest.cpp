// Import rows stored in a real order file: each row with its own columns, whichever sets of
// columns the rows before it had and in whatever order they come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/domain/ImportRow.h"
#include "exchange/domain/OrderRowWriter.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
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

}  // namespace
