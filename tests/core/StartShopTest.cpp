// The shop the program starts on, chosen on an installed shop table without the program.
#include <gtest/gtest.h>

#include "core/domain/StartShop.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

TEST(StartShop, TheMainTaobaoAccountComesFirstThenAnyTaobaoShopThenAdmin) {
    struct Case {
        const char* name;
        const char* change;  // on the installed table, whose only row is admin
        const char* shop;
        bool noticeFollowsData;
    };
    const Case cases[] = {
        {"main Taobao account",
         "insert into tuser (用户名,密码,type,sort) values ('店A','0','TB',1),('店B','1','TB',2)", "店B", true},
        {"any Taobao shop", "insert into tuser (用户名,密码,type,sort) values ('店A','0','TB',1)", "店A", true},
        {"admin on the Taobao service", "update tuser set ver=1 where 用户名='admin'", "admin", true},
        {"admin alone", "update tuser set ver=0 where 用户名='admin'", "admin", false},
        {"a Pinduoduo shop is no start shop",
         "insert into tuser (用户名,密码,type,sort,ver) values ('拼店','1','PIN_DUO_DUO',1,2)", "admin", false},
    };
    for (const Case& c : cases) {
        qlktest::ProgramFolder folder;
        qlktest::Execute(folder.OrderDb(), c.change);
        TADOConnection orders;
        orders.SetConnectionString(folder.OrderDb().string());
        orders.Open();
        TADOTable shops;
        shops.SetConnection(&orders);
        shops.SetTableName("tuser");
        shops.Open();
        const qlk::core::StartShop start = qlk::core::ChooseStartShop(shops);
        EXPECT_EQ(start.name, c.shop) << c.name;
        EXPECT_EQ(start.noticeFollowsData, c.noticeFollowsData) << c.name;
        EXPECT_EQ(FieldText(shops, "用户名"), c.shop) << c.name << ": the table stands on the start shop";
    }
}

}  // namespace
