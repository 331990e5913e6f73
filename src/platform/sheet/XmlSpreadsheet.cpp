#include "platform/sheet/XmlSpreadsheet.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/sheet/SheetBuilder.h"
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

// XML has no control characters but tab and the line ends, yet Excel writes them in cells (a bell
// or a form feed pasted into a remark), raw or as references, and spreadsheet programs read them.
// Each is given to the parser as a reference to one of the Unicode noncharacters U+FDD1..U+FDEF,
// which no file means as text, and turned back in the cell's value. A text of two bytes a
// character (UTF-16) is left as it is: its bytes are no characters of their own.
constexpr char32_t kStandIn = 0xFDD0;

bool IsXmlControl(std::uint32_t c) { return c >= 0x01 && c <= 0x1F && c != '\t' && c != '\n' && c != '\r'; }

std::string StandInReference(std::uint32_t control) {
    char hex[16];
    const auto [end, error] = std::to_chars(hex, hex + sizeof hex, kStandIn + control, 16);
    return "&#x" + std::string(hex, end) + ";";
}

class ControlCharacterShield {
public:
    explicit ControlCharacterShield(XmlPart::Source source) : source_(std::move(source)) {}

    std::size_t operator()(char* buffer, std::size_t size) {
        while (ready_.size() - at_ < size && !ended_) Fill(size);
        const std::size_t given = std::min(size, ready_.size() - at_);
        std::copy_n(ready_.data() + at_, given, buffer);
        at_ += given;
        return given;
    }

private:
    // A reference's longest form that could still stand for a control character ("&#x0001F;").
    static constexpr std::size_t kLongestReference = 12;

    void Fill(std::size_t size) {
        ready_.erase(0, at_);
        at_ = 0;
        std::string raw;
        raw.swap(held_);
        const std::size_t before = raw.size();
        raw.resize(before + std::max<std::size_t>(size, kLongestReference));
        const std::size_t read = source_(raw.data() + before, raw.size() - before);
        raw.resize(before + read);
        ended_ = read == 0;
        if (!checked_) {
            checked_ = raw.size() >= 2 || ended_;
            wide_ = raw.starts_with("\xFF\xFE") || raw.starts_with("\xFE\xFF") ||
                    raw.find('\0') < std::min<std::size_t>(raw.size(), 4);
            if (!checked_) {
                held_ = std::move(raw);
                return;
            }
        }
        if (wide_) {
            ready_ += raw;
            return;
        }
        Shield(raw);
    }

    void Shield(std::string_view raw) {
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const auto byte = static_cast<unsigned char>(raw[i]);
            if (IsXmlControl(byte)) {
                ready_ += StandInReference(byte);
                continue;
            }
            if (byte != '&') {
                ready_ += raw[i];
                continue;
            }
            const std::size_t end = raw.substr(i, kLongestReference).find(';');
            if (end == std::string_view::npos && raw.size() - i < kLongestReference && !ended_) {
                // The rest of a reference the piece cut comes with the next piece.
                held_ = std::string(raw.substr(i));
                return;
            }
            const std::optional<std::uint32_t> control =
                end == std::string_view::npos ? std::nullopt : ControlReference(raw.substr(i, end + 1));
            if (control) {
                ready_ += StandInReference(*control);
                i += end;
            } else {
                ready_ += raw[i];
            }
        }
    }

    // The control character a reference such as "&#7;" or "&#x0C;" stands for.
    static std::optional<std::uint32_t> ControlReference(std::string_view reference) {
        if (reference.size() < 4 || reference.size() > kLongestReference || !reference.starts_with("&#") ||
            !reference.ends_with(';'))
            return std::nullopt;
        std::string_view digits = reference.substr(2, reference.size() - 3);
        int base = 10;
        if (digits.starts_with('x')) {
            digits.remove_prefix(1);
            base = 16;
        }
        std::uint32_t value = 0;
        const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        if (digits.empty() || error != std::errc() || stop != digits.data() + digits.size() || !IsXmlControl(value))
            return std::nullopt;
        return value;
    }

    XmlPart::Source source_;
    std::string held_;   // bytes read but not yet shielded
    std::string ready_;  // shielded bytes not yet given
    std::size_t at_ = 0;
    bool checked_ = false, wide_ = false, ended_ = false;
};

// A cell's text with the control characters the shield stood in for. A line break inside a cell
// reads as a line feed, as the other readers give Alt+Enter: the parser makes one of a break
// written raw, and Excel 2011 writes it as "&#13;", or "&#13;&#10;".
std::string CellText(std::string text) {
    // U+FDD1..U+FDEF in UTF-8: EF B7 91..AF.
    std::size_t to = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if (text.compare(i, 2, "\xEF\xB7") == 0 && third >= 0x91 && third <= 0xAF) {
            text[to++] = static_cast<char>(third - 0x90);
            i += 2;
        } else if (text[i] == '\r') {
            text[to++] = '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            text[to++] = text[i];
        }
    }
    text.resize(to);
    return text;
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

// The styles whose number format shows a time of day or time elapsed, by their ID; a moment in a
// cell of any other style reads as a date.
using TimeStyles = std::map<std::string, DateForm, std::less<>>;

// How a moment reads in a style's number format: Excel names its own formats ("Short Time"),
// other formats are written as their codes.
DateForm FormOfNumberFormat(std::string_view format) {
    constexpr std::string_view kTimes[] = {"Short Time", "Medium Time", "Long Time"};
    constexpr std::string_view kOthers[] = {"General",     "General Number", "General Date", "Long Date",
                                            "Medium Date", "Short Date",     "Currency",     "Euro Currency",
                                            "Fixed",       "Standard",       "Percent",      "Scientific",
                                            "Yes/No",      "True/False",     "On/Off"};
    if (std::find(std::begin(kTimes), std::end(kTimes), format) != std::end(kTimes)) return {DateForm::TimeOfDay, 1};
    if (std::find(std::begin(kOthers), std::end(kOthers), format) != std::end(kOthers)) return {};
    return DateFormOfCode(format);
}

// The workbook's styles that show time; a style without a number format of its own shows its
// parent's.
void ReadStyles(XmlPart& xml, TimeStyles& styles, SheetBuilder& cells) {
    while (NextChild(xml, "Style")) {
        std::string id = AttributeOf(xml, "ID");
        const auto parent = styles.find(AttributeOf(xml, "Parent"));
        std::optional<DateForm> form;
        if (parent != styles.end()) form = parent->second;
        while (NextChild(xml, "NumberFormat")) {
            form = FormOfNumberFormat(AttributeOf(xml, "Format"));
            SkipElement(xml);
        }
        if (form && form->kind != DateForm::None && form->kind != DateForm::Date) {
            // A map's node and its key.
            cells.Charge(64 + id.size());
            styles.insert_or_assign(std::move(id), *form);
        } else {
            styles.erase(id);
        }
    }
}

// A moment's text in the form of its cell's style.
std::string DateTimeText(const std::string& value, DateForm form) {
    std::optional<double> serial = IsoDateSerial(value, IsoReach::AnyMoment);
    if (!serial) return value;
    if (form.kind != DateForm::Date) {
        // Time counts from Excel's day 0, written 1899-12-31, and until March 1900 Excel's days
        // run one ahead of the calendar's (it counts a 1900-02-29): a time written on one of
        // those days is a day less than the calendar makes it. Dates read as the calendar's.
        const std::optional<double> day = IsoDateSerial(std::string_view(value).substr(0, 10));
        if (day && *day >= 1 && *day < 61) *serial -= 1;
    }
    return DateText(*serial, false, form);
}

// A cell's value as the other readers give it: numbers to 15 digits, moments in the program's
// date form or as the cell's style shows time, truth values as TRUE and FALSE; anything else (a
// text, an error) as written.
std::string DataText(const std::string& type, std::string value, DateForm form) {
    if (type == "Number") {
        double number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        return error == std::errc() && end == value.data() + value.size() ? NumberText(number) : value;
    }
    if (type == "DateTime") return DateTimeText(value, form);
    if (type == "Boolean") return value.empty() ? "" : (value == "0" ? "FALSE" : "TRUE");
    return value;
}

// The rows of a worksheet's table. A row or cell without an index follows the one before it,
// past the rows a row spans and the columns a cell is merged across. A cell's value is its Data:
// a note's text or anything else inside it is none. A cell without a style has the default one.
void ReadTable(XmlPart& xml, const TimeStyles& styles, SheetBuilder& cells) {
    std::uint64_t nextRow = 0;
    while (NextChild(xml, "Row")) {
        const std::uint64_t row = PlaceOf(AttributeOf(xml, "Index"), "a row's index", nextRow);
        nextRow = std::min(kPastBounds, row + 1 + WholeNumber(AttributeOf(xml, "Span"), "a row's span", 0));
        std::uint64_t nextColumn = 0;
        while (NextChild(xml, "Cell")) {
            const std::uint64_t column = PlaceOf(AttributeOf(xml, "Index"), "a cell's index", nextColumn);
            const std::uint64_t across = WholeNumber(AttributeOf(xml, "MergeAcross"), "a cell's merge", 0);
            const std::uint64_t down = WholeNumber(AttributeOf(xml, "MergeDown"), "a cell's merge", 0);
            const std::string style = AttributeOf(xml, "StyleID");
            const auto time = styles.find(style.empty() ? std::string_view("Default") : std::string_view(style));
            const DateForm form = time != styles.end() ? time->second : DateForm{DateForm::Date, 1};
            nextColumn = std::min(kPastBounds, column + 1 + across);
            if (across > 0 || down > 0)
                cells.Merge(row, column, std::min(kPastBounds, row + down), std::min(kPastBounds, column + across));
            std::string text;
            while (NextChild(xml, "Data")) {
                const std::string type = AttributeOf(xml, "Type");
                text = DataText(type, CellText(xml.ElementText()), form);
            }
            cells.Set(row, column, std::move(text));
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
// first. Its cells show time in the styles given before it, where Excel writes them. Whether
// that worksheet was there.
bool ReadWorkbook(XmlPart& xml, std::optional<std::uint64_t> wanted, SheetBuilder& cells) {
    if (!xml.Next() || !xml.IsStart("Workbook"))
        throw SheetError(Kind::Unknown, "an XML file whose root is no spreadsheet's workbook");
    std::uint64_t worksheets = 0;
    bool read = false;
    TimeStyles styles;
    while (NextChild(xml)) {
        if (xml.IsStart("ExcelWorkbook") && worksheets == 0) {
            const std::optional<std::uint64_t> active = ActiveSheet(xml);
            if (!wanted) wanted = active;
        } else if (xml.IsStart("Styles") && worksheets == 0) {
            ReadStyles(xml, styles, cells);
        } else if (xml.IsStart("Worksheet") && worksheets++ == wanted.value_or(0)) {
            read = true;
            while (NextChild(xml, "Table")) ReadTable(xml, styles, cells);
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
    XmlPart xml(name, kVocabulary2003, limits, ControlCharacterShield(std::move(source)));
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
                        const std::function<XmlPart::Source()>& open, SheetBuilder& cells) {
    XmlPart xml(name, kVocabulary2003, limits, ControlCharacterShield(open()));
    if (ReadWorkbook(xml, std::nullopt, cells)) return;
    // The worksheet marked active is missing: the first one, read again from the start.
    XmlPart again(name, kVocabulary2003, limits, ControlCharacterShield(open()));
    ReadWorkbook(again, 0, cells);
}

}  // namespace qlk::sheet
