#pragma once
// The shades of the order grids' rows: the base shade, and the zebra shade every other row can take.
#include "platform/vcl/Graphics.h"

namespace qlk::orders {

constexpr TColor kBaseRowColor = 16513529;   // RGB 249, 249, 251
constexpr TColor kZebraRowColor = 12577513;  // RGB 233, 234, 191

}  // namespace qlk::orders
