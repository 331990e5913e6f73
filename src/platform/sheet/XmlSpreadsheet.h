#pragma once
// Excel's XML spreadsheets ("XML 电子表格 2003"), which many web systems export orders in, often
// under an .xls name: one XML file of worksheets, each a table of rows of cells. Read through
// XmlPart with its bounds; elements and attributes count only in the format's own namespaces.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sheet/XmlPart.h"

namespace qlk::sheet {

// Whether a file's first bytes begin an XML spreadsheet: XML whose opening names the format's
// namespace, not a web page.
bool LooksLikeXmlSpreadsheet(std::string_view head);

// Each cell of the workbook's active worksheet (the first when none is marked, or when the one
// marked is missing), by 0-based row and column, as text: numbers and dates as the other
// readers give them. `open` gives the file's XML from its start, once more when the worksheet
// marked active turns out to be missing. A file whose root is no workbook of the format is a
// SheetError of kind Unknown; one that breaks the format's rules, of kind Damaged.
using XmlSpreadsheetCell = std::function<void(std::uint64_t row, std::uint64_t column, std::string text)>;
void ReadXmlSpreadsheet(const std::function<std::unique_ptr<XmlPart>()>& open, const XmlSpreadsheetCell& cell);

}  // namespace qlk::sheet
