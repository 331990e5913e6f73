// How SQLite stores a bound value, told without reading the row: wherever the rule gives a value,
// it is the value a read of the stored row gives back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/data/Affinity.h"
#include "platform/data/SqliteStatement.h"

namespace {

using qlk::data::Affinity;
using qlk::data::Cell;

TEST(Affinity, ABoundValueIsToldAsAReadOfTheStoredRowGivesIt) {
    const struct {
        const char* declared;
        Affinity affinity;
    } columns[] = {
        {"TEXT", Affinity::Text},
        {"DATETEXT", Affinity::Text},
        {"VARCHAR(10)", Affinity::Text},
        {"INTEGER", Affinity::Integer},
        {"FLOATING POINT", Affinity::Integer},
        {"REAL", Affinity::Real},
        {"DOUBLE", Affinity::Real},
        {"NUMERIC", Affinity::Numeric},
        {"DATETIME", Affinity::Numeric},
        {"", Affinity::Blob},
        {"BLOB", Affinity::Blob},
    };
    const std::vector<Cell> values = {
        Cell::OfText("abc"),
        Cell::OfText(""),
        Cell::OfText("12"),
        Cell::OfText("1.50"),
        Cell::OfInteger(20),
        Cell::OfInteger(-7),
        Cell::OfInteger(9007199254740993),
        Cell::OfReal(19.9),
        Cell::OfReal(20.0),
        Cell::OfReal(-0.0),
        Cell::OfReal(std::nan("")),
        Cell::OfReal(std::numeric_limits<double>::infinity()),
        Cell{},
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    for (const auto& column : columns) {
        EXPECT_EQ(qlk::data::AffinityOf(column.declared), column.affinity) << column.declared;
        sqlite3_exec(db, ("drop table if exists t; create table t (v " + std::string(column.declared) + ")").c_str(),
                     nullptr, nullptr, nullptr);
        for (const Cell& value : values) {
            SCOPED_TRACE(std::string(column.declared) + " <- " + value.ToString());
            {
                qlk::data::Statement insert(db, "insert into t (v) values (?)");
                insert.Bind(1, value);
                insert.Step();
            }
            qlk::data::Statement read(db, "select v from t where rowid=last_insert_rowid()");
            ASSERT_TRUE(read.Step());
            if (const auto stored = qlk::data::StoredAsBound(column.affinity, value)) {
                // By its bytes, as the row's digest takes it: -0 is not +0 there.
                const Cell back = read.ColumnCell(0);
                EXPECT_TRUE(*stored == back) << "read back: " << back.ToString();
                if (back.kind == Cell::Real && stored->kind == Cell::Real) {
                    EXPECT_EQ(std::signbit(stored->real), std::signbit(back.real));
                }
            }
        }
    }
    sqlite3_close(db);
    // What an import binds is told: texts into text columns, numbers into number columns; a text
    // into a number column is not.
    EXPECT_TRUE(qlk::data::StoredAsBound(Affinity::Text, Cell::OfText("12")));
    EXPECT_TRUE(qlk::data::StoredAsBound(Affinity::Integer, Cell::OfInteger(20)));
    EXPECT_TRUE(qlk::data::StoredAsBound(Affinity::Real, Cell::OfInteger(20)));
    EXPECT_TRUE(qlk::data::StoredAsBound(Affinity::Real, Cell::OfReal(19.9)));
    EXPECT_FALSE(qlk::data::StoredAsBound(Affinity::Integer, Cell::OfText("12")));
}

}  // namespace
