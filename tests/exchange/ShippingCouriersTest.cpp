// The courier names of the Kuaishou and Douyin shipping files: the last rule that holds decides.
#include <gtest/gtest.h>

#include "exchange/domain/ShippingCouriers.h"

namespace {

// Runs one table of courier names through KuaishouCourier and DouyinCourier, which are checked
// independently. 中通快运 also contains 中通, yet must give zhongtongkuaiyun, not zhongtong.
TEST(ShippingCouriers, LastRuleThatHoldsDecides) {
    // An empty expected text means no name for that platform: 远成快运 has one for Kuaishou only. Case
    // counts, as EMS is matched and ems is not.
    struct Case {
        const char* courier;
        const char* kuaishou;
        const char* douyin;
    } cases[] = {
        {"中通", "中通快递", "zhongtong"},
        {"中通快运", "中通快运", "zhongtongkuaiyun"},
        {"圆通速递", "圆通快递", "yuantong"},
        {"德邦快运", "德邦物流", "debangwuliu"},
        {"百世快运", "百世快运", "baishiwuliu"},
        {"百世快递", "百世快递", "huitongkuaidi"},
        {"EMS", "邮政EMS", "ems"},
        {"EMS包裹", "邮政快递包裹", "youzhengguonei"},
        {"邮政快递包裹", "", ""},
        {"ems", "", ""},
        {"远成快运", "远成快运", ""},
        {"韵达快运", "韵达快运", "yundakuaiyun"},
        {"九曵供应链", "jiuyescm", "jiuyescm"},
        {"跨越速运", "kuayue", "kuayue"},
        {"", "", ""},
        {"自提", "", ""},
    };
    for (const Case& c : cases) {
        // EXPECT lets later rows run after a mismatch, so the courier is printed to identify the
        // row.
        EXPECT_EQ(qlk::exchange::KuaishouCourier(c.courier), c.kuaishou) << c.courier;
        EXPECT_EQ(qlk::exchange::DouyinCourier(c.courier), c.douyin) << c.courier;
    }
}

}  // namespace
