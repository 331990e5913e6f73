#pragma once
// Code 128 barcodes, drawn by our own code: set C for all-digit values of even length, set B
// otherwise.
#include <QRectF>

#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace qlk::print {

// Bar and space widths in modules, starting with a bar, start code to stop code; nothing when
// `value` is empty or holds a character outside printable ASCII.
std::optional<std::vector<int>> Code128Modules(const std::string& value);

// Bars across `area`, which keeps its quiet zones to the caller. False when `value` cannot be
// encoded.
bool DrawCode128(QPainter& painter, const QRectF& area, const std::string& value);

}  // namespace qlk::print
