#include "platform/sheet/XmlSpreadsheet.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "platform/sheet/SheetReader.h"

namespace qlk::sheet {

namespace {

using Kind = SheetError::Kind;

// The form's vocabulary: its worksheets, rows and cells, the workbook's settings Excel writes
// beside them (the active sheet among them), and the rich text of a cell's value. Its attributes
// are the spreadsheet's own.
constexpr std::string_view kSpreadsheet2003 = "urn:schemas-microsoft-com:office:spreadsheet";
constexpr std::string_view kVocabulary2003[] = {kSpreadsheet2003, "urn:schemas-microsoft-com:office:excel",
                                                "http://www.w3.org/TR/REC-html40"};
constexpr std::string_view kAttributes2003[] = {kSpreadsheet2003};

std::string AttributeOf(const XmlPart& xml, std::string_view name) { return xml.Attribute(name, kAttributes2003); }

// Far past any bound: a row or column number stops growing there, for the sheet's bounds to refuse.
constexpr std::uint64_t kPastBounds = 1ull << 40;

// A whole number of an attribute the format gives as one (a row's or cell's index, a span);
// `fallback` where the attribute is not given.
std::uint64_t WholeNumber(const std::string& value, std::string_view what, std::uint64_t fallback) {
    if (value.empty()) return fallback;
    std::uint64_t number = 0;
    const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (stop != value.data() + value.size() || (error != std::errc() && error != std::errc::result_out_of_range))
        throw SheetError(Kind::Damaged, std::string(what) + " cannot be read: " + value.substr(0, 64));
    return error == std::errc::result_out_of_range ? kPastBounds : std::min(number, kPastBounds);
}

// A 1-based index as a 0-based place; `next` where none is given.
std::uint64_t PlaceOf(const std::string& index, std::string_view what, std::uint64_t next) {
    const std::uint64_t number = WholeNumber(index, what, next + 1);
    if (number == 0) throw SheetError(Kind::Damaged, std::string(what) + " is 0");
    return number - 1;
}

// From a start tag to its end tag.
void SkipElement(XmlPart& xml) {
    for (std::uint64_t nested = 0; xml.Next();) {
        if (xml.IsStart())
            ++nested;
        else if (xml.IsEnd() && nested-- == 0)
            return;
    }
}

// The current element's next child, the text between them passed over; false at the element's
// end. Each child is read or skipped to its end before the next is asked for.
bool NextChild(XmlPart& xml) {
    while (xml.Next()) {
        if (xml.IsStart()) return true;
        if (xml.IsEnd()) return false;
    }
    return false;
}

// The next child of the name, the others skipped.
bool NextChild(XmlPart& xml, std::string_view name) {
    while (NextChild(xml)) {
        if (xml.IsStart(name)) return true;
        SkipElement(xml);
    }
    return false;
}

// A cell's value as the other readers give it: numbers to 15 digits, dates in the program's one
// date form, truth values as TRUE and FALSE; anything else (a text, an error) as written.
std::string DataText(const std::string& type, std::string value) {
    if (type == "Number") {
        double number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        return error == std::errc() && end == value.data() + value.size() ? NumberText(number) : value;
    }
    if (type == "DateTime") {
        const std::optional<double> serial = IsoDateSerial(value);
        return serial ? DateText(*serial) : value;
    }
    if (type == "Boolean") return value.empty() ? "" : (value == "0" ? "FALSE" : "TRUE");
    return value;
}

// The rows of a worksheet's table. A row or cell without an index follows the one before it,
// past the rows a row spans and the columns a cell is merged across. A cell's value is its Data:
// a note's text or anything else inside it is none.
void ReadTable(XmlPart& xml, const XmlSpreadsheetCell& cell, const XmlSpreadsheetMerge& merged) {
    std::uint64_t nextRow = 0;
    while (NextChild(xml, "Row")) {
        const std::uint64_t row = PlaceOf(AttributeOf(xml, "Index"), "a row's index", nextRow);
        nextRow = std::min(kPastBounds, row + 1 + WholeNumber(AttributeOf(xml, "Span"), "a row's span", 0));
        std::uint64_t nextColumn = 0;
        while (NextChild(xml, "Cell")) {
            const std::uint64_t column = PlaceOf(AttributeOf(xml, "Index"), "a cell's index", nextColumn);
            const std::uint64_t across = WholeNumber(AttributeOf(xml, "MergeAcross"), "a cell's merge", 0);
            const std::uint64_t down = WholeNumber(AttributeOf(xml, "MergeDown"), "a cell's merge", 0);
            nextColumn = std::min(kPastBounds, column + 1 + across);
            if (merged && (across > 0 || down > 0))
                merged(row, column, std::min(kPastBounds, row + down), std::min(kPastBounds, column + across));
            std::string text;
            while (NextChild(xml, "Data")) {
                const std::string type = AttributeOf(xml, "Type");
                text = DataText(type, xml.ElementText());
            }
            cell(row, column, std::move(text));
        }
    }
}

// The active worksheet's number, as the workbook's settings give it.
std::optional<std::uint64_t> ActiveSheet(XmlPart& xml) {
    std::optional<std::uint64_t> active;
    while (NextChild(xml, "ActiveSheet")) {
        const std::string number = xml.ElementText();
        std::uint64_t value = 0;
        const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error == std::errc() && stop == number.data() + number.size()) active = value;
    }
    return active;
}

// Reads the worksheet numbered `wanted` (from 0), or where none is wanted yet the one the
// workbook's settings mark active before the worksheets, where Excel writes them; else the
// first. Whether that worksheet was there.
bool ReadWorkbook(XmlPart& xml, std::optional<std::uint64_t> wanted, const XmlSpreadsheetCell& cell,
                  const XmlSpreadsheetMerge& merged) {
    if (!xml.Next() || !xml.IsStart("Workbook"))
        throw SheetError(Kind::Unknown, "an XML file whose root is no spreadsheet's workbook");
    std::uint64_t worksheets = 0;
    bool read = false;
    while (NextChild(xml)) {
        if (xml.IsStart("ExcelWorkbook") && worksheets == 0) {
            const std::optional<std::uint64_t> active = ActiveSheet(xml);
            if (!wanted) wanted = active;
        } else if (xml.IsStart("Worksheet") && worksheets++ == wanted.value_or(0)) {
            read = true;
            while (NextChild(xml, "Table")) ReadTable(xml, cell, merged);
        } else {
            SkipElement(xml);
        }
    }
    // Whatever stands after the root is checked too.
    while (xml.Next()) {
    }
    if (worksheets == 0) throw SheetError(Kind::Damaged, "the XML spreadsheet has no worksheet");
    return read;
}

}  // namespace

bool IsXmlSpreadsheet(const std::string& name, const SheetLimits& limits, XmlPart::Source source) {
    XmlPart xml(name, kVocabulary2003, limits, std::move(source));
    std::optional<XmlPart::Element> root;
    try {
        root = xml.Root();
    } catch (const SheetError& e) {
        // Past a bound before any root, nothing shows the file is XML (a text whose first cell
        // opens with '<' may hold no '>' for long): the readers of other kinds judge it.
        if (e.kind() != SheetError::Kind::TooLarge) throw;
        return false;
    }
    return root && root->name == "Workbook" && root->uri == kSpreadsheet2003;
}

void ReadXmlSpreadsheet(const std::string& name, const SheetLimits& limits,
                        const std::function<XmlPart::Source()>& open, const XmlSpreadsheetCell& cell,
                        const XmlSpreadsheetMerge& merged) {
    XmlPart xml(name, kVocabulary2003, limits, open());
    if (ReadWorkbook(xml, std::nullopt, cell, merged)) return;
    // The worksheet marked active is missing: the first one, read again from the start.
    XmlPart again(name, kVocabulary2003, limits, open());
    ReadWorkbook(again, 0, cell, merged);
}

}  // namespace qlk::sheet
