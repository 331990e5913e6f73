#pragma once
// The column mapping of a spreadsheet import: the order fields a column can be mapped to, and
// the proposal made from the header texts by keyword rules.
#include <string>
#include <vector>

namespace qlk::sheet {
class Sheet;
}

namespace qlk::exchange {

// A field the mapping offers: the name the window shows and the order column it fills.
struct MappingField {
    const char* display;
    const char* column;
};
// The 28 fields in the order the window lists them.
const std::vector<MappingField>& MappingFields();

// One line per source column, parallel: the header, the readable line ("收件人 => 收件人", or the
// header followed by " =>" when unmapped) and the order column ("" when unmapped).
struct ColumnMapping {
    std::vector<std::string> headers;
    std::vector<std::string> lines;
    std::vector<std::string> columns;
};

// The workbook row that holds the headers: the first of rows 1 to 4 with "地址" before its first
// empty cell, otherwise the one with the longest run of cells from column 1 (the earliest on a
// tie). A cell a merge across covers is not empty: it reads as its range's text.
int FindHeaderRow(const qlk::sheet::Sheet& sheet);

// The headers of `row` from column 1 up to the first empty cell; a header merged across columns
// names each column it covers.
std::vector<std::string> HeaderTexts(const qlk::sheet::Sheet& sheet, int row);

// Proposes a field for every header by the keyword rules, tested on the headers' GBK bytes (a
// header in traditional characters as its simplified form; the texts shown keep what the file
// holds); the last rule that holds decides a column, and the rules for recipient, address, mobile,
// landline, goods name, specification and order number take one column each. A price header
// with "京东价" sets `platform` to "JD".
ColumnMapping RecognizeColumns(const std::vector<std::string>& headers, std::string& platform);

// The proposal for the headers of `row`: a header merged across columns is mapped by its first
// column, where its cells hold their value; the columns it covers are left unmapped.
ColumnMapping RecognizeColumns(const qlk::sheet::Sheet& sheet, int row, std::string& platform);

}  // namespace qlk::exchange
