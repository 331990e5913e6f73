#pragma once
// Plain waybill numbers: the next number of a pad, and where the commands on them find the
// current template and the order's template.
#include <optional>
#include <string>

class TDataSet;
class TForm1;

namespace qlk::waybill {

// The number `step` places after `base` (before it for a negative step). The last eight
// characters count and what stands before them stays; the counter keeps its width, so zeros in
// front survive and only a carry past the width makes the number longer. Nothing when the
// counter is not a whole number or the result would fall below zero.
std::optional<std::string> NumberAt(const std::string& base, long long step);

// The current express template (the template window's memory table row).
TDataSet& CurrentTemplate();

// Moves the template query onto the template named `name` (the order's 快递); without one it
// stays where it is. The query's row afterwards.
TDataSet& OrderTemplate(const std::string& name);

// Keeps `number` as the plain template's last number, in report and in the template window's
// copy, without marking that window as changed.
void StoreLastNumber(const std::string& number);

}  // namespace qlk::waybill
