#pragma once
// Which numbers 取消电子面单号 gives back to the provider for an order, and its reply read.
#include <string>
#include <vector>

namespace qlk::waybill {

// Each number of the order's 快递单号 (numbers apart by spaces) and, for a parcel family of a
// template whose id names one (parent + 0001, 0002, ...), the parent after them.
std::vector<std::string> NumbersToCancel(const std::string& numbersText, const std::string& templateId);

// The provider took a number back: its reply says "true" somewhere.
bool CancelAccepted(const std::string& reply);

}  // namespace qlk::waybill
