/*
 * Keeps one fixed table of courier subscriptions and picks entries from it as copies, so changing
 * a selection leaves the table as it was.
 */
#include "Sandbox.h"

namespace devserver::sandbox {

const std::vector<Courier>& Subscriptions() {
    // Built once, on the first call, and shared by reference after that. The values fill the
    // struct members by position, so a reordered member shifts them. EMS, not branched, keeps its
    // quantity of 50 and its address in a single entry with blank code and name.
    static const std::vector<Courier> couriers = {
        {"YTO",
         std::nullopt,
         true,
         {
             {"YTO-HZ01", "圆通杭州五常部", 0, "浙江省", "杭州市", "余杭区", "五常街道", "文一西路100号"},
             {"YTO-HZ02", "圆通杭州文三部", 0, "浙江省", "杭州市", "西湖区", std::nullopt, "文三路200号"},
             {"YTO-HZ03", "圆通杭州滨江部", kYtoBranchAvailable, "浙江省", "杭州市", "滨江区", "长河街道",
              "江南大道300号"},
             {"YTO-HZ04", "圆通杭州湖墅部", 0, "浙江省", "杭州市", "拱墅区", "米市巷街道", "湖墅南路400号"},
         }},
        {"SF",
         "SF",
         true,
         {{"SF-HZ01", "顺丰杭州营业部", 120, "浙江省", "杭州市", "上城区", "湖滨街道", "延安路500号"}}},
        {"EMS", std::nullopt, false, {{"", "", 50, "浙江省", "杭州市", "上城区", "清波街道", "南山路600号"}}},
    };
    return couriers;
}

std::vector<Courier> Select(const std::string& code) {
    std::vector<Courier> chosen;
    // The match is exact and case-sensitive: "SF" gives one courier, "sf" none. Results keep the
    // table's order.
    for (const Courier& courier : Subscriptions())
        if (code.empty() || courier.code == code) chosen.push_back(courier);
    return chosen;
}

}  // namespace devserver::sandbox
