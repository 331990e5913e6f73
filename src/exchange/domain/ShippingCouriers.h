#pragma once
// The courier names of the marketplaces' bulk-shipping files, from an order's courier text.
#include <string>
#include <string_view>

namespace qlk::exchange {

// Kuaishou's courier name; empty when the text names no courier Kuaishou knows.
std::string KuaishouCourier(std::string_view courier);
// Douyin's courier code; empty when the text names no courier Douyin knows.
std::string DouyinCourier(std::string_view courier);

}  // namespace qlk::exchange
