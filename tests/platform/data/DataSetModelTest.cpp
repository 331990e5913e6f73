/*
 * Checks that the Qt model over a memory table reports its rows, headers and values, signals edits
 * made through the dataset, and passes edits made in the grid back to it.
 */
#include <gtest/gtest.h>

#include "DataFixture.h"
#include "platform/data/DataSetModel.h"

namespace {

TEST_F(MemoryTable, TheGridModelShowsAMemoryTableAndFollowsItsEdits) {
    TDataSetModel model;
    model.SetDataSet(&memory);
    const int orderNo = memory.FieldByName("订单号")->Index(), count = memory.FieldByName("数量")->Index(),
              printed = memory.FieldByName("快单打印")->Index();

    ASSERT_EQ(model.rowCount(), 4);
    ASSERT_EQ(model.columnCount(), memory.FieldCount());
    EXPECT_EQ(model.headerData(count, Qt::Horizontal).toString(), QString::fromUtf8("数量"));
    // Model rows count from 0 and record numbers from 1, so row 2 is headed 3 and is reached below
    // with SetRecNo(3).
    EXPECT_EQ(model.headerData(2, Qt::Vertical).toInt(), 3);
    EXPECT_EQ(model.data(model.index(2, orderNo)).toString(), "O3");
    EXPECT_EQ(model.data(model.index(1, printed)).toString(), "True");

    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    memory.SetRecNo(3);
    memory.Edit();
    memory.FieldByName("数量")->SetAsInteger(30);
    // A lower bound, because one edit may raise the signal more than once.
    EXPECT_GE(changed, 1);
    EXPECT_EQ(model.data(model.index(2, count)).toString(), "30");

    // An edit made in the grid goes into the dataset's row and is posted on leaving it.
    ASSERT_TRUE(model.setData(model.index(0, count), "8"));
    // Moving off the row posts the 8, and First comes back to read it.
    memory.Next();
    memory.First();
    EXPECT_EQ(memory.FieldByName("数量")->AsInteger(), 8);

    memory.Append();
    memory.FieldByName("订单号")->SetAsString("O5");
    memory.Post();
    EXPECT_EQ(model.rowCount(), 5);
}

}  // namespace
