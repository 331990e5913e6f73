#pragma once
// The sorting mark (大头笔) of an order as the courier area service's reply gives it.
#include <optional>
#include <string>

namespace qlk::waybill {

// The mark behind "printMark" for a ZTO template when the reply gives one there, else behind
// "mark": at most 100 characters and cut before a quote. Nothing when the reply names no mark at
// all, as a refusal does.
std::optional<std::string> SortingMark(const std::string& reply, bool zto);

}  // namespace qlk::waybill
