#pragma once
// Excel's XML spreadsheets ("XML 电子表格 2003"), which many web systems export orders in, often
// under an .xls name: one XML file of worksheets, each a table of rows of cells. Read through
// XmlPart with its bounds; elements and attributes count only in the form's own namespaces.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/sheet/XmlPart.h"

namespace qlk::sheet {

// Whether a file's first bytes begin an XML spreadsheet: XML whose opening names the format's
// namespace, not a web page.
bool LooksLikeXmlSpreadsheet(std::string_view head);

// Each cell of the workbook's active worksheet (the first when none is marked, or when the one
// marked is missing), by 0-based row and column, as text: numbers and dates as the other
// readers give them. `open` gives the file's bytes from their start, once more when the
// worksheet marked active turns out to be missing; `name` names the file in refusals. A file
// whose root is no workbook of the form is a SheetError of kind Unknown; one that breaks the
// form's rules, of kind Damaged.
using XmlSpreadsheetCell = std::function<void(std::uint64_t row, std::uint64_t column, std::string text)>;
void ReadXmlSpreadsheet(const std::string& name, const SheetLimits& limits,
                        const std::function<XmlPart::Source()>& open, const XmlSpreadsheetCell& cell);

}  // namespace qlk::sheet
