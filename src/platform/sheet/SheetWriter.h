#pragma once
// Writing spreadsheets for the bulk tools of couriers and marketplaces: an HTML table that
// spreadsheet programs open as a sheet, delimited text, and .xlsx workbooks. Every file replaces
// its target through a temporary file beside it, so a failed write leaves the old file whole.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlk::sheet {

// ---- HTML table

enum class HtmlPreamble {
    Gbk,              // GBK bytes, charset gbk
    Utf8,             // UTF-8 bytes, charset utf-8
    Gb2312Landscape,  // GBK bytes under a gb2312 label, landscape page, cells aligned to the bottom
};

enum class CellKind {
    Text,    // left, in the sheet's text format: order and waybill numbers keep their digits
    Left,    // names, phones, addresses, times
    Right,   // amounts
    Centre,  // counts, weights
};

struct HeaderCell {
    std::string caption;
    int width = 0;  // pixels
};

struct TableCell {
    CellKind kind = CellKind::Left;
    std::string value;
};

// A text that a spreadsheet program would run as a formula when it opens the file (it begins
// with a tab or a CR, or "=", "+", "-" or "@" comes first after any blanks and control
// characters) gets a leading apostrophe and stays text; a number, signed or not, stays as it is,
// and so does a phone number written with a sign and blanks.
std::string FormulaSafe(std::string_view value);

// Builds the table in memory with no line break and no byte-order mark. Values are made
// FormulaSafe and escaped ("&", "<", ">", quotes); in the GBK variants a character GBK lacks
// becomes a numeric character reference.
class HtmlTable {
public:
    explicit HtmlTable(HtmlPreamble preamble);
    void AddHeaderRow(const std::vector<HeaderCell>& cells);
    void AddRow(const std::vector<TableCell>& cells);
    // The whole file: preamble, rows and footer, in the variant's encoding.
    std::string Bytes() const;

private:
    std::string Encoded(std::string_view utf8) const;
    std::string Escaped(std::string_view utf8) const;

    HtmlPreamble preamble_;
    std::string rows_;
};

// ---- delimited text

// A field as RFC 4180 writes it: quoted, inner quotes doubled, when it holds a comma, a quote,
// CR, LF or a tab; otherwise unchanged. A text after a tab that would run as a formula in a cell
// of its own gets an apostrophe after the tab, as FormulaSafe gives one.
std::string CsvField(std::string_view value);

// ---- workbooks

struct WorkbookLayout {
    std::vector<std::vector<std::string>> headerRows;
    std::vector<double> columnWidths;  // in characters; a missing width keeps the default
    std::vector<int> textColumns;      // 1-based columns shown in the text format
};

// Writes one sheet: the layout's header rows, then `rows` from the row below them, every value
// a string. Returns the reason when the file could not be written (the old one then stays).
std::optional<std::string> WriteWorkbook(const std::string& path, const WorkbookLayout& layout,
                                         const std::vector<std::vector<std::string>>& rows);

}  // namespace qlk::sheet
