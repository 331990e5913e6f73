// The couriers that reach an address without the detail window: the codes asked about and the
// reply read into the two lists.
#include <gtest/gtest.h>

#include "OrderRows.h"
#include "contents/domain/CourierReach.h"
#include "platform/data/ADO.h"
#include "support/ProgramFolder.h"
#include "support/SqliteProbe.h"

namespace {

// These tests call the reach functions directly on an order database filled with courier
// templates, without starting the program. One function builds the list of codes to ask about, the
// other sorts a reply into common and other couriers.
class CourierReachTest : public ::testing::Test {
protected:
    CourierReachTest() {
        qlktest::InsertReachTemplates(folder_.OrderDb());
        orders_.SetConnectionString(folder_.OrderDb().string());
        orders_.Open();
    }

    // Declared before the connection, so the connection is destroyed first.
    qlktest::ProgramFolder folder_;
    TADOConnection orders_;
};

TEST_F(CourierReachTest, TheShownCouriersAreAskedAboutEachCodeOnce) {
    EXPECT_EQ(qlk::contents::CourierReachQuery(orders_), "zhongtong,1,;shunfeng,0,;yunda,0,;")
        << "a code inside one already listed is not asked again";
}

TEST_F(CourierReachTest, TheReplyNamesCommonAndOtherCouriersAndTheHiddenOnesFollow) {
    struct Case {
        const char* reply;
        bool village;
        const char* common;
        const char* others;
    };
    // In the first reply flag 1 makes 中通 common, while 0 and 2 put 韵达 and 顺丰 among the others. EMS
    // and 京东 come from the templates, not the reply, and a village address leaves them out.
    for (const Case& c :
         {Case{"zhongtong,1,;yunda,0,;shunfeng,2,x;ems;nosuch,1,;tong,1", false, "中通 EMS ", "韵达 顺丰 京东 "},
          Case{"zhongtong,1,;", true, "中通 ", ""}, Case{"", false, "EMS ", "京东 "}}) {
        const qlk::contents::CourierReach reach = qlk::contents::ReadCourierReach(orders_, c.reply, c.village);
        EXPECT_EQ(reach.common, c.common) << c.reply;
        EXPECT_EQ(reach.others, c.others) << c.reply;
    }
}

}  // namespace
