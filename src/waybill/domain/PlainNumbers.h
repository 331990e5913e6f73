#pragma once
// Numbers of plain (non-electronic) waybill pads: counted on from a typed or stored number.
#include <optional>
#include <string>
#include <vector>

#include "platform/data/Variant.h"

class TADOConnection;

namespace qlk::waybill {

// The number `step` places after `base` (before it for a negative step). The last eight
// characters count and what stands before them stays; the counter keeps its width, so zeros in
// front survive and only a carry past the width makes the number longer. Nothing when the
// counter is not a whole number or the result would fall below zero.
std::optional<std::string> NumberAt(const std::string& base, long long step);

// An order's id and the plain number it takes.
struct PlainNumber {
    Variant id;
    std::string number;
};
// Writes each number with the template's `courier` name and `courierCode` into its order on
// order.dba, all or none.
void WritePlainNumbers(TADOConnection& orders, const std::vector<PlainNumber>& numbers, const Variant& courier,
                       const Variant& courierCode);

}  // namespace qlk::waybill
