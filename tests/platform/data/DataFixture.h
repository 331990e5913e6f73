/*
 * Gives each test four order lines in a real database file, a query to work on them and a separate
 * way to see what the file holds. The lines go in before the connection gets its string; OpenLines
 * then loads them into the query, while Stored asks the file by its path, so it shows what was
 * written rather than what a dataset holds. MemoryTable puts a driver and a memory table on top of
 * the same query.
 */
#pragma once
// A freshly installed program folder whose order.dba holds four order lines, and a connection.
#include <gtest/gtest.h>

#include "platform/data/ADO.h"
#include "platform/data/MemTableEh.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

class OrderLines : public ::testing::Test {
protected:
    OrderLines() {
        qlktest::Execute(folder.OrderDb(),
                         "INSERT INTO shou (tid, 订单号, gid, 数量, 单价, 店铺, 快单打印, printime) VALUES"
                         " ('T1', 'O1', 1, 1, 10.5, 'shopA', 0, '2024-01-02 03:04:05'),"
                         " ('T1', 'O2', 2, 2, 20, 'shopA', 1, NULL),"
                         " ('T2', 'O3', 1, 3, 30, 'shopB', 0, NULL),"
                         " ('t2', 'O4', 1, 4, 40, NULL, 1, NULL)");
        connection.SetConnectionString("Provider=Sqlite;Data Source=" + folder.OrderDb().string() + ";");
        query.SetConnection(&connection);
    }

    // The where text is pasted straight after the table name, so it must begin with a space.
    // Ordering by 订单号 makes record 1 O1 and record 4 O4.
    void OpenLines(const std::string& where = "") {
        query.Close();
        query.SQL()->Clear();
        query.SQL()->Add("select * from shou" + where + " order by 订单号");
        query.Open();
    }

    std::string Stored(const std::string& column, const std::string& orderNo) {
        auto rows = qlktest::Query(folder.OrderDb(), "SELECT " + column + " FROM shou WHERE 订单号=?", {orderNo});
        return rows.empty() ? "<no row>" : rows[0][0];
    }

    // Declared first, so it is destroyed last, after the connection and query that use its files.
    qlktest::ProgramFolder folder;
    TADOConnection connection;
    TADOQuery query;
};

// The order lines copied into a memory table.
class MemoryTable : public OrderLines {
protected:
    MemoryTable() {
        OpenLines();
        driver.SetProviderDataSet(&query);
        memory.SetDataDriver(&driver);
        memory.Open();
    }
    TDataSetDriverEh driver;
    TMemTableEh memory;
};
