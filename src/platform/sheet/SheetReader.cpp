#include "platform/sheet/SheetReader.h"

#include <freexl.h>
#include <zip.h>

#include <QByteArray>
#include <QXmlStreamReader>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

#include "platform/sheet/DelimitedText.h"
#include "platform/text/Gbk.h"

namespace qlk::sheet {

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Kind = SheetError::Kind;

const std::string kEmpty;

// Collects cells and keeps to the cell limit.
class Cells {
public:
    explicit Cells(const SheetLimits& limits) : limits_(limits) {}
    void Set(std::size_t row, std::size_t column, std::string text) {
        if (text.empty()) return;
        if (++count_ > limits_.cells) throw SheetError(Kind::TooLarge, "more cells than the reader takes");
        if (row >= rows_.size()) rows_.resize(row + 1);
        auto& cells = rows_[row];
        if (column >= cells.size()) cells.resize(column + 1);
        cells[column] = std::move(text);
    }
    Sheet Take() { return Sheet(std::move(rows_)); }

private:
    const SheetLimits& limits_;
    Rows rows_;
    std::uint64_t count_ = 0;
};

std::string ReadFile(const std::string& path, const SheetLimits& limits) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw SheetError(Kind::Unreadable, "cannot open " + path);
    const std::streamoff size = in.tellg();
    if (size < 0) throw SheetError(Kind::Unreadable, "cannot read " + path);
    if (static_cast<std::uint64_t>(size) > limits.fileBytes)
        throw SheetError(Kind::TooLarge, "the file has " + std::to_string(size) + " bytes");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) throw SheetError(Kind::Unreadable, "cannot read " + path);
    return bytes;
}

// ---- old binary workbooks

Sheet ReadBiff(const std::string& path, const SheetLimits& limits) {
    const void* handle = nullptr;
    const int opened = freexl_open(path.c_str(), &handle);
    std::unique_ptr<const void, int (*)(const void*)> closer(handle, freexl_close);
    if (opened != FREEXL_OK) {
        // Password-protected workbooks come as a compound file without a readable workbook.
        throw SheetError(opened == FREEXL_BIFF_WORKBOOK_NOT_FOUND ? Kind::Encrypted : Kind::Damaged,
                         "the .xls reader refused the file (" + std::to_string(opened) + ")");
    }
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw SheetError(Kind::Encrypted, "the workbook is protected by a password");
    unsigned int sheets = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
        freexl_select_active_worksheet(handle, 0) != FREEXL_OK)
        throw SheetError(Kind::Damaged, "the workbook has no worksheet");
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        throw SheetError(Kind::Damaged, "the worksheet's size cannot be read");
    if (static_cast<std::uint64_t>(rows) * columns > limits.cells * 4)
        throw SheetError(Kind::TooLarge, "the worksheet spans too many cells");
    Cells cells(limits);
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
                throw SheetError(Kind::Damaged, "a cell cannot be read");
            switch (value.type) {
            case FREEXL_CELL_INT: cells.Set(r, c, std::to_string(value.value.int_value)); break;
            case FREEXL_CELL_DOUBLE: cells.Set(r, c, NumberText(value.value.double_value)); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (value.value.text_value) cells.Set(r, c, value.value.text_value);
                break;
            default: break;
            }
        }
    }
    return cells.Take();
}

// ---- .xlsx workbooks

class Package {
public:
    Package(const std::string& bytes, const SheetLimits& limits) : limits_(limits) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source) archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!archive_) {
            if (source) zip_source_free(source);
            const std::string reason = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw SheetError(Kind::Damaged, "the workbook's package cannot be opened: " + reason);
        }
        zip_error_fini(&error);
    }
    ~Package() { zip_discard(archive_); }
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool Has(const std::string& name) const { return zip_name_locate(archive_, name.c_str(), 0) >= 0; }

    QByteArray Part(const std::string& name) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(archive_, name.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            throw SheetError(Kind::Damaged, "the workbook lacks its part " + name);
        if (stat.encryption_method != ZIP_EM_NONE)
            throw SheetError(Kind::Encrypted, "the part " + name + " is encrypted");
        if (stat.size > limits_.partBytes)
            throw SheetError(Kind::TooLarge,
                             "the part " + name + " unpacks to " + std::to_string(stat.size) + " bytes");
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(archive_, name.c_str(), 0), zip_fclose);
        if (!file) throw SheetError(Kind::Damaged, "the part " + name + " cannot be unpacked");
        QByteArray data(static_cast<qsizetype>(stat.size), '\0');
        zip_int64_t got = 0;
        while (got < static_cast<zip_int64_t>(stat.size)) {
            const zip_int64_t n = zip_fread(file.get(), data.data() + got, stat.size - got);
            if (n <= 0) throw SheetError(Kind::Damaged, "the part " + name + " is cut short");
            got += n;
        }
        return data;
    }

private:
    const SheetLimits& limits_;
    zip_t* archive_ = nullptr;
};

bool Named(const QXmlStreamReader& xml, const char* name) { return xml.name() == QLatin1String(name); }

std::string Attribute(const QXmlStreamReader& xml, const char* name) {
    for (const auto& attribute : xml.attributes())
        if (attribute.name() == QLatin1String(name)) return attribute.value().toString().toStdString();
    return {};
}

void CheckXml(const QXmlStreamReader& xml, const std::string& part) {
    if (xml.hasError())
        throw SheetError(Kind::Damaged, part + " is no well-formed XML: " + xml.errorString().toStdString());
}

// The text of a string item: its own <t> or the <t> of its rich-text runs, phonetic runs left out.
std::string StringItem(QXmlStreamReader& xml, const char* itemName) {
    std::string text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (Named(xml, "rPh")) ++phonetic;
            if (Named(xml, "t") && phonetic == 0) text += xml.readElementText().toStdString();
        } else if (xml.isEndElement()) {
            if (Named(xml, "rPh")) --phonetic;
            if (Named(xml, itemName)) break;
        }
    }
    return text;
}

std::vector<std::string> SharedStrings(const Package& package) {
    std::vector<std::string> strings;
    const std::string part = "xl/sharedStrings.xml";
    if (!package.Has(part)) return strings;
    QXmlStreamReader xml(package.Part(part));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && Named(xml, "si")) strings.push_back(StringItem(xml, "si"));
    }
    CheckXml(xml, part);
    return strings;
}

bool IsDateFormatCode(const std::string& code) {
    std::string plain;
    bool quoted = false;
    int bracket = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            ++bracket;
        } else if (c == ']') {
            --bracket;
        } else if (bracket == 0) {
            plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return plain.find_first_of("ydhs") != std::string::npos;
}

// Which cell styles show dates.
std::vector<bool> DateStyles(const Package& package) {
    std::vector<bool> dates;
    const std::string part = "xl/styles.xml";
    if (!package.Has(part)) return dates;
    std::map<int, bool> customDates;
    QXmlStreamReader xml(package.Part(part));
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (Named(xml, "numFmt")) {
                customDates[std::atoi(Attribute(xml, "numFmtId").c_str())] =
                    IsDateFormatCode(Attribute(xml, "formatCode"));
            } else if (Named(xml, "cellXfs")) {
                inCellFormats = true;
            } else if (inCellFormats && Named(xml, "xf")) {
                const int id = std::atoi(Attribute(xml, "numFmtId").c_str());
                const auto custom = customDates.find(id);
                const bool builtIn = (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
                                     (id >= 50 && id <= 58);
                dates.push_back(custom != customDates.end() ? custom->second : builtIn);
            }
        } else if (xml.isEndElement() && Named(xml, "cellXfs")) {
            inCellFormats = false;
        }
    }
    CheckXml(xml, part);
    return dates;
}

struct WorkbookInfo {
    std::string sheetPart;
    bool date1904 = false;
};

WorkbookInfo ActiveSheetOf(const Package& package) {
    WorkbookInfo info;
    std::vector<std::string> sheetIds;
    int activeTab = 0;
    {
        QXmlStreamReader xml(package.Part("xl/workbook.xml"));
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            if (Named(xml, "workbookPr")) {
                const std::string value = Attribute(xml, "date1904");
                info.date1904 = value == "1" || value == "true";
            } else if (Named(xml, "workbookView")) {
                activeTab = std::atoi(Attribute(xml, "activeTab").c_str());
            } else if (Named(xml, "sheet")) {
                sheetIds.push_back(Attribute(xml, "id"));
            }
        }
        CheckXml(xml, "xl/workbook.xml");
    }
    if (sheetIds.empty()) throw SheetError(Kind::Damaged, "the workbook lists no sheet");
    if (activeTab < 0 || activeTab >= static_cast<int>(sheetIds.size())) activeTab = 0;
    const std::string wanted = sheetIds[activeTab];
    QXmlStreamReader xml(package.Part("xl/_rels/workbook.xml.rels"));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && Named(xml, "Relationship") && Attribute(xml, "Id") == wanted) {
            std::string target = Attribute(xml, "Target");
            info.sheetPart = target.starts_with('/') ? target.substr(1) : "xl/" + target;
        }
    }
    CheckXml(xml, "xl/_rels/workbook.xml.rels");
    if (info.sheetPart.empty()) throw SheetError(Kind::Damaged, "the active sheet's part is not named");
    return info;
}

// "BC12" -> column 54 (0-based 54), row 11 (0-based); false for a reference it cannot read.
bool CellReference(const std::string& reference, std::size_t& row, std::size_t& column) {
    std::size_t i = 0, letters = 0;
    while (i < reference.size() && std::isalpha(static_cast<unsigned char>(reference[i]))) {
        letters = letters * 26 + (std::toupper(static_cast<unsigned char>(reference[i])) - 'A' + 1);
        if (++i > 3) return false;
    }
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(reference.data() + i, reference.data() + reference.size(), number);
    if (letters == 0 || error != std::errc() || end != reference.data() + reference.size() || number == 0) return false;
    row = number - 1;
    column = letters - 1;
    return true;
}

Sheet ReadXlsx(const std::string& bytes, const SheetLimits& limits) {
    const Package package(bytes, limits);
    if (package.Has("EncryptedPackage")) throw SheetError(Kind::Encrypted, "the workbook is encrypted");
    if (!package.Has("xl/workbook.xml")) throw SheetError(Kind::Unknown, "a zip file without a workbook");
    const WorkbookInfo workbook = ActiveSheetOf(package);
    const std::vector<std::string> strings = SharedStrings(package);
    const std::vector<bool> dateStyles = DateStyles(package);

    Cells cells(limits);
    QXmlStreamReader xml(package.Part(workbook.sheetPart));
    std::size_t row = 0, nextColumn = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (Named(xml, "row")) {
            const std::string r = Attribute(xml, "r");
            if (!r.empty()) row = static_cast<std::size_t>(std::max(1, std::atoi(r.c_str()))) - 1;
            nextColumn = 0;
            continue;
        }
        if (!Named(xml, "c")) continue;
        std::size_t cellRow = row, column = nextColumn;
        const std::string reference = Attribute(xml, "r");
        if (!reference.empty() && !CellReference(reference, cellRow, column))
            throw SheetError(Kind::Damaged, "a cell reference cannot be read: " + reference);
        nextColumn = column + 1;
        const std::string type = Attribute(xml, "t");
        const std::string style = Attribute(xml, "s");
        std::string value, inlineText;
        bool hasInline = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && Named(xml, "v")) value = xml.readElementText().toStdString();
            if (xml.isStartElement() && Named(xml, "is")) {
                inlineText = StringItem(xml, "is");
                hasInline = true;
            }
            if (xml.isEndElement() && Named(xml, "c")) break;
        }
        std::string text;
        if (type == "s") {
            const std::size_t index = static_cast<std::size_t>(std::atoll(value.c_str()));
            if (value.empty() || index >= strings.size())
                throw SheetError(Kind::Damaged, "a cell names a shared string that is missing");
            text = strings[index];
        } else if (type == "inlineStr") {
            text = hasInline ? inlineText : value;
        } else if (type == "str" || type == "e") {
            text = value;
        } else if (type == "b") {
            text = value.empty() ? "" : (value == "0" ? "FALSE" : "TRUE");
        } else if (!value.empty()) {
            double number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            if (error != std::errc()) {
                text = value;
            } else {
                const std::size_t styleIndex = static_cast<std::size_t>(std::atoll(style.c_str()));
                const bool date = !style.empty() && styleIndex < dateStyles.size() && dateStyles[styleIndex];
                text = date ? DateText(number, workbook.date1904) : NumberText(number);
            }
        }
        cells.Set(cellRow, column, std::move(text));
    }
    CheckXml(xml, workbook.sheetPart);
    return cells.Take();
}

// ---- text

bool LooksLikeWebPage(std::string_view bytes) {
    std::string head;
    for (char c : bytes.substr(0, 512)) head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t start = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start == std::string::npos) return false;
    const std::string_view text = std::string_view(head).substr(start);
    return text.starts_with("<!doctype html") || text.starts_with("<html") || text.starts_with("<table") ||
           text.starts_with("<?xml") || text.starts_with("<meta") || text.starts_with("<head");
}

}  // namespace

const std::string& Sheet::Cell(int row, int column) const {
    if (row < 1 || column < 1 || row > static_cast<int>(rows_.size())) return kEmpty;
    const auto& cells = rows_[row - 1];
    return column > static_cast<int>(cells.size()) ? kEmpty : cells[column - 1];
}

int Sheet::ColumnCount(int row) const {
    return row < 1 || row > static_cast<int>(rows_.size()) ? 0 : static_cast<int>(rows_[row - 1].size());
}

std::string NumberText(double value) {
    if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "INF" : "-INF");
    if (value == std::trunc(value) && std::fabs(value) < 1e15) return std::to_string(static_cast<long long>(value));
    char buffer[512];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (error != std::errc() || text.size() > 24) {
        end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        text.assign(buffer, end);
    }
    return text;
}

std::string DateText(double serial, bool date1904) {
    using namespace std::chrono;
    // The 1900 system counts from 1899-12-30 (for every date after February 1900).
    const double days = serial + (date1904 ? 1462 : 0);
    long long seconds = std::llround(days * 86400.0);
    const long long wholeDays = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    seconds -= wholeDays * 86400;
    const year_month_day date{sys_days{1899y / December / 30} + std::chrono::days{wholeDays}};
    char text[64];
    if (seconds == 0) {
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    } else {
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld", static_cast<int>(date.year()),
                      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    }
    return text;
}

std::string TextFileToUtf8(std::string_view bytes) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (bytes.starts_with(kBom)) return std::string(bytes.substr(kBom.size()));
    if (qlk::gbk::IsValidUtf8(bytes)) return std::string(bytes);
    return qlk::gbk::ToUtf8(bytes);
}

Sheet DelimitedSheet(std::string_view utf8, const SheetLimits& limits, char delimiter) {
    if (delimiter == '\0') {
        const std::string_view firstLine = utf8.substr(0, utf8.find_first_of("\r\n"));
        const bool tabs =
            firstLine.find('\t') != std::string_view::npos && firstLine.find(',') == std::string_view::npos;
        delimiter = tabs ? '\t' : ',';
    }
    DelimitedReader reader(utf8, delimiter);
    Cells cells(limits);
    DelimitedRecord record;
    for (std::size_t row = 0; reader.Next(record); ++row)
        for (std::size_t column = 0; column < record.size(); ++column)
            cells.Set(row, column, std::move(record[column]));
    return cells.Take();
}

Sheet OpenSheet(const std::string& path, const SheetLimits& limits) {
    const std::string bytes = ReadFile(path, limits);
    constexpr std::string_view kCompoundFile = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (std::string_view(bytes).starts_with(kCompoundFile)) return ReadBiff(path, limits);
    if (std::string_view(bytes).starts_with("PK\x03\x04")) return ReadXlsx(bytes, limits);
    if (LooksLikeWebPage(bytes)) throw SheetError(Kind::Unknown, "a web page, no spreadsheet");
    if (bytes.find('\0') != std::string::npos) throw SheetError(Kind::Unknown, "binary data, no spreadsheet");
    return DelimitedSheet(TextFileToUtf8(bytes), limits);
}

}  // namespace qlk::sheet
