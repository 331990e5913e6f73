#include "exchange/domain/ShippingCouriers.h"

namespace qlk::exchange {

namespace {

struct CourierRule {
    const char* contains;
    const char* orContains;  // a second text that also makes the rule hold, or nullptr
    const char* unless;      // a text that keeps the rule from holding, or nullptr
    const char* kuaishou;
    const char* douyin;  // nullptr: Douyin has no such rule
};

// Every rule is tried in order; the last that holds decides, so a longer name listed after a
// shorter one (中通快运 after 中通) wins.
constexpr CourierRule kRules[] = {
    {"中通", nullptr, nullptr, "中通快递", "zhongtong"},
    {"中通快运", nullptr, nullptr, "中通快运", "zhongtongkuaiyun"},
    {"圆通", nullptr, nullptr, "圆通快递", "yuantong"},
    {"申通", nullptr, nullptr, "申通快递", "shentong"},
    {"韵达", nullptr, nullptr, "韵达快递", "yunda"},
    {"百世", nullptr, nullptr, "百世快递", "huitongkuaidi"},
    {"百世快运", nullptr, nullptr, "百世快运", "baishiwuliu"},
    {"顺丰", nullptr, nullptr, "顺丰快递", "shunfeng"},
    {"天天", nullptr, nullptr, "天天快递", "tiantian"},
    {"优速", nullptr, nullptr, "优速快递", "youshuwuliu"},
    {"快捷", nullptr, nullptr, "快捷快递", "kuaijiesudi"},
    {"EMS", nullptr, "包裹", "邮政EMS", "ems"},
    {"邮政包裹", "EMS包裹", nullptr, "邮政快递包裹", "youzhengguonei"},
    {"德邦", nullptr, nullptr, "德邦快递", "debangwuliu"},
    {"宅急送", nullptr, nullptr, "宅急送快递", "zhaijisong"},
    {"如风达", nullptr, nullptr, "如风达", "rufengda"},
    {"远成", nullptr, nullptr, "远成快运", nullptr},
    {"速尔", nullptr, nullptr, "速尔快递", "suer"},
    {"德邦快运", nullptr, nullptr, "德邦物流", nullptr},
    {"韵达快运", nullptr, nullptr, "韵达快运", "yundakuaiyun"},
    {"九曵", nullptr, nullptr, "jiuyescm", "jiuyescm"},
    {"跨越", nullptr, nullptr, "kuayue", "kuayue"},
};

// UTF-8 matches only where a character starts, as the whole-character search on GBK does.
bool Holds(const CourierRule& rule, std::string_view courier) {
    const bool named = courier.find(rule.contains) != std::string_view::npos ||
                       (rule.orContains && courier.find(rule.orContains) != std::string_view::npos);
    return named && !(rule.unless && courier.find(rule.unless) != std::string_view::npos);
}

std::string Lookup(std::string_view courier, const char* CourierRule::*name) {
    std::string result;
    for (const CourierRule& rule : kRules)
        if (rule.*name && Holds(rule, courier)) result = rule.*name;
    return result;
}

}  // namespace

std::string KuaishouCourier(std::string_view courier) { return Lookup(courier, &CourierRule::kuaishou); }
std::string DouyinCourier(std::string_view courier) { return Lookup(courier, &CourierRule::douyin); }

}  // namespace qlk::exchange
