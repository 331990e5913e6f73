#pragma once
// Excel's XML spreadsheets ("XML 电子表格 2003"), which many web systems export orders in, often
// under an .xls name: one XML file of worksheets, each a table of rows of cells. Read through
// XmlPart with its bounds; elements and attributes count only in the form's own namespaces.
#include <functional>
#include <string>
#include <string_view>

#include "platform/sheet/XmlPart.h"

namespace qlk::sheet {

class SheetBuilder;

// Whether a file is an XML spreadsheet: XML whose root element is the form's workbook, whatever
// stands before it within the bounds. `source` gives the file's bytes from its start; no more of
// them is read than the piece that holds the root's tag. A file that is no XML up to there (a web
// page), or goes past a bound before it, is none.
bool IsXmlSpreadsheet(const std::string& name, const SheetLimits& limits, XmlPart::Source source);

// Each cell of the workbook's active worksheet (the first when none is marked, or when the one
// marked is missing) into `cells`, with the cells merged across or down: numbers and dates as the
// other readers give them. `open` gives the file's bytes from their start, once more when the
// worksheet marked active turns out to be missing; `name` names the file in refusals. A file
// whose root is no workbook of the form is a SheetError of kind Unknown; one that breaks the
// form's rules, of kind Damaged.
void ReadXmlSpreadsheet(const std::string& name, const SheetLimits& limits,
                        const std::function<XmlPart::Source()>& open, SheetBuilder& cells);

}  // namespace qlk::sheet
