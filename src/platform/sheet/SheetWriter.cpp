/*
 * Turns rows of strings into bytes or a file a spreadsheet program opens, along three separate
 * paths. HtmlTable gathers UTF-8 markup in rows_ as rows are added, and Bytes wraps it in preamble
 * and footer and converts the encoding last, over the whole text. CsvField gives back one field
 * and leaves joining fields to the caller. WriteWorkbook builds the workbook with libxlsxwriter in
 * a scratch folder and touches the target path only in its last step. FormulaSafe is shared:
 * AddRow applies it to each value, and CsvField uses it to test the text after a tab.
 */
#include "platform/sheet/SheetWriter.h"

#include <xlsxwriter.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "platform/os/Files.h"
#include "platform/text/Gbk.h"

namespace qlk::sheet {

namespace {

// Leaves the body and table elements open; Bytes closes them after the rows.
constexpr std::string_view kGbkPreambleTail =
    "<style type='text/css'><!--.STYLE1 {font-size: 16px;}"
    "@page{margin:.98in .2in .98in .2in;mso-header-margin:.51in;mso-footer-margin:.51in;}--></style><body>"
    "<table width='92%' border='1' align='center'>";

std::string Preamble(HtmlPreamble preamble) {
    switch (preamble) {
    case HtmlPreamble::Gbk:
        return "<meta http-equiv='Content-Type' content='text/html; charset=gbk'>" + std::string(kGbkPreambleTail);
    case HtmlPreamble::Utf8:
        return "<meta http-equiv='Content-Type' content='text/html; charset=utf-8'>" + std::string(kGbkPreambleTail);
    case HtmlPreamble::Gb2312Landscape: break;
    }
    return "<head><meta http-equiv='Content-Type' content='text/html; charset=gb2312' />"
           "<style type='text/css'><!--.STYLE1 {font-size: 11px}.STYLE2 {font-size: 11px}"
           "@page{margin:.98in .2in .98in .2in;mso-header-margin:.51in;mso-footer-margin:.51in;"
           "mso-page-orientation:landscape;"
           "body,td,th{font-size:11px;}--></style></head><body>"
           "<table width='92%' border='1' align='center'>";
}

// The code point of the UTF-8 sequence at `at`, and its length.
char32_t CodePoint(std::string_view text, std::size_t at, std::size_t& length) {
    // The lead byte gives the length, and the mask keeps its payload bits: E4 B8 AD has length 3
    // and mask 0x0F, so 4, then 0x138, then 0x4E2D. A sequence cut off by the end of the text is
    // shortened to what is there.
    const auto b = static_cast<unsigned char>(text[at]);
    length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (at + length > text.size()) length = text.size() - at;
    char32_t c = length == 1 ? b : b & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    return c;
}

// "-5", "+3.50", "+86 138 0000 0000": a sign, digits, blanks and at most one point. Run as a
// formula it could call nothing and read no cell, so it needs no apostrophe.
bool IsSignedNumber(std::string_view value) {
    // Expects the leading blanks already removed. A lone "-" fails for want of a digit, and "-1-2"
    // fails because a second sign is an operator.
    if (value.empty() || (value.front() != '+' && value.front() != '-')) return false;
    const std::string_view rest = value.substr(1);
    return rest.find_first_of("0123456789") != std::string_view::npos &&
           rest.find_first_not_of("0123456789. ") == std::string_view::npos &&
           std::count(rest.begin(), rest.end(), '.') <= 1;
}

}  // namespace

// Looks at the first byte above a blank, compared as unsigned so that UTF-8 bytes from 0x80 up
// count as shown text and not as control characters. The value comes back whole, its leading
// blanks included: " =1" becomes "' =1".
std::string FormulaSafe(std::string_view value) {
    // Spreadsheet programs skip every leading control character and blank before they look for a
    // formula (a table file's cell drops them all, \v and \f too).
    const auto* firstShown =
        std::find_if(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) > ' '; });
    const std::string_view rest(firstShown, value.end());
    // A leading tab or CR counts by itself, whatever follows it; the signed-number test below can
    // still let the value through, as for a tab followed by "-5".
    const bool formulaStart = (!value.empty() && (value.front() == '\t' || value.front() == '\r')) ||
                              (!rest.empty() && std::string_view("=+-@").find(rest.front()) != std::string_view::npos);
    return formulaStart && !IsSignedNumber(rest) ? "'" + std::string(value) : std::string(value);
}

HtmlTable::HtmlTable(HtmlPreamble preamble) : preamble_(preamble) {}

std::string HtmlTable::Escaped(std::string_view utf8) const {
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Works on finished markup, after Escaped, so the "&" of a character reference added here is not
// escaped again.
std::string HtmlTable::Encoded(std::string_view utf8) const {
    if (preamble_ == HtmlPreamble::Utf8) return std::string(utf8);
    std::string gbk = qlk::gbk::FromUtf8(utf8);
    // A character GBK lacks comes out as "?", so equal counts of "?" before and after mean nothing
    // was lost and the quick conversion stands.
    if (std::count(gbk.begin(), gbk.end(), '?') == std::count(utf8.begin(), utf8.end(), '?')) return gbk;
    // Some character has no GBK form: character by character, those as references.
    gbk.clear();
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = 1;
        const char32_t c = CodePoint(utf8, at, length);
        const std::string_view character = utf8.substr(at, length);
        const std::string converted = c < 0x80 ? std::string(character) : qlk::gbk::FromUtf8(character);
        // ASCII is excluded first, so a real "?" stays itself. U+1F600, which GBK lacks, becomes
        // "&#128512;".
        gbk += c >= 0x80 && converted == "?" ? "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";" : converted;
        at += length;
    }
    return gbk;
}

void HtmlTable::AddHeaderRow(const std::vector<HeaderCell>& cells) {
    // The string starts with the quote that closes the width attribute opened in the loop.
    const char* align =
        preamble_ == HtmlPreamble::Gb2312Landscape ? "' align='center' valign='bottom'>" : "' align='center'>";
    rows_ += "<tr>";
    for (const HeaderCell& cell : cells)
        rows_ += "<td width='" + std::to_string(cell.width) + align + Escaped(cell.caption) + "</td>";
    rows_ += "</tr>";
}

void HtmlTable::AddRow(const std::vector<TableCell>& cells) {
    const bool bottom = preamble_ == HtmlPreamble::Gb2312Landscape;
    rows_ += "<tr>";
    for (const TableCell& cell : cells) {
        switch (cell.kind) {
        case CellKind::Text:
            rows_ += bottom ? "<td align='left' valign='bottom' style= 'vnd.ms-excel.numberformat:@'>"
                            : "<td align='left' style= 'vnd.ms-excel.numberformat:@'>";
            break;
        case CellKind::Left: rows_ += bottom ? "<td align='left' valign='bottom'>" : "<td align='left'>"; break;
        case CellKind::Right: rows_ += bottom ? "<td align='right' valign='bottom'>" : "<td align='right'>"; break;
        case CellKind::Centre: rows_ += bottom ? "<td align='center' valign='bottom'>" : "<td align='center'>"; break;
        }
        // FormulaSafe must come before Escaped: it has to see the raw first characters, and its
        // apostrophe is then escaped with the rest.
        rows_ += Escaped(FormulaSafe(cell.value)) + "</td>";
    }
    rows_ += "</tr>";
}

std::string HtmlTable::Bytes() const { return Encoded(Preamble(preamble_) + rows_ + "</table></body>"); }

std::string CsvField(std::string_view value) {
    // The tab is in this set so that a field holding one reaches the check in the loop.
    if (value.find_first_of(",\"\r\n\t") == std::string_view::npos) return std::string(value);
    std::string quoted = "\"";
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        if (c == '"') quoted += '"';
        quoted += c;
        // A program that splits on tabs alone starts a cell after the tab, quoted or not.
        if (c == '\t') {
            // The text up to the next tab, or to the end when there is none, as substr cuts an
            // overlong count. A changed size means FormulaSafe added its apostrophe: a, tab, =1
            // becomes "a, tab, '=1" in quotes.
            const std::string_view cell = value.substr(at + 1, value.find('\t', at + 1) - (at + 1));
            if (FormulaSafe(cell).size() != cell.size()) quoted += '\'';
        }
    }
    return quoted + "\"";
}

std::optional<std::string> WriteWorkbook(const std::string& path, const WorkbookLayout& layout,
                                         const std::vector<std::vector<std::string>>& rows) {
    // Removes the folder and the draft on every return.
    QTemporaryDir scratch;
    if (!scratch.isValid()) return "no temporary folder for the workbook";
    const std::string draft = scratch.filePath("book.xlsx").toStdString();
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory, so rows must be written
    // from top to bottom, as the loops below do.
    options.constant_memory = 1;
    const std::string tmp = scratch.path().toStdString();
    // Points into tmp, which therefore has to outlive this use of options.
    options.tmpdir = const_cast<char*>(tmp.c_str());
    lxw_workbook* workbook = workbook_new_opt(draft.c_str(), &options);
    if (!workbook) return "the workbook could not be started";
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    // Takes a 0-based column, while textColumns counts from 1; nullptr means no format.
    auto formatOf = [&](std::size_t column) -> lxw_format* {
        for (const int textColumn : layout.textColumns)
            if (textColumn == static_cast<int>(column) + 1) return text;
        return nullptr;
    };
    std::size_t columns = layout.columnWidths.size();
    // With three widths and text column 5, columns becomes 5: the fourth and fifth get the default
    // width, and the fifth the text format.
    for (const int textColumn : layout.textColumns) columns = std::max(columns, static_cast<std::size_t>(textColumn));
    for (std::size_t c = 0; c < columns; ++c) {
        const double width = c < layout.columnWidths.size() ? layout.columnWidths[c] : LXW_DEF_COL_WIDTH;
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, formatOf(c));
    }
    lxw_row_t row = 0;
    for (const auto& header : layout.headerRows) {
        for (std::size_t c = 0; c < header.size(); ++c)
            worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), header[c].c_str(), nullptr);
        ++row;
    }
    // An empty value writes no cell, but an empty row still takes its place in the sheet.
    for (const auto& values : rows) {
        for (std::size_t c = 0; c < values.size(); ++c)
            if (!values[c].empty())
                worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), values[c].c_str(), formatOf(c));
        ++row;
    }
    // Closing writes the draft and frees the workbook, so sheet and text must not be used after
    // it.
    if (const lxw_error error = workbook_close(workbook); error != LXW_NO_ERROR)
        return std::string("the workbook could not be written: ") + lxw_strerror(error);
    std::ifstream in(draft, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return "the written workbook could not be read back";
    return qlk::os::ReplaceFileContents(path, bytes);
}

}  // namespace qlk::sheet
