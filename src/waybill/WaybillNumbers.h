#pragma once
// Plain waybill numbers: the next number of a pad, and where the commands on them find the
// current template and the order's template.
#include <string>

#include "waybill/domain/PlainNumbers.h"

class TDataSet;

namespace qlk::waybill {

// The current express template (the template window's memory table row).
TDataSet& CurrentTemplate();

// Moves the template query onto the template named `name` (the order's 快递); without one it
// stays where it is. The query's row afterwards.
TDataSet& OrderTemplate(const std::string& name);

// Keeps `number` as the plain template's last number, in report and in the template window's
// copy, without marking that window as changed.
void StoreLastNumber(const std::string& number);

}  // namespace qlk::waybill
