#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "platform/sheet/NumberFormats.h"
#include "platform/sheet/SheetBuilder.h"
#include "platform/sheet/SheetFormats.h"
#include "platform/sheet/XmlPart.h"

namespace qlk::sheet {

using Kind = SheetError::Kind;
using Limit = SheetError::Limit;

namespace {

// The vocabularies of a workbook's parts, as transitional and strict workbooks write them.
constexpr std::string_view kSpreadsheet[] = {"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                                             "http://purl.oclc.org/ooxml/spreadsheetml/main"};
constexpr std::string_view kPackageRelationships[] = {"http://schemas.openxmlformats.org/package/2006/relationships"};
// Of the relationships a part names by id, and of their types.
constexpr std::string_view kRelationships[] = {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                                               "http://purl.oclc.org/ooxml/officeDocument/relationships"};

// Far past any bound: numbers of a reference stop growing there.
constexpr std::uint64_t kFar = 1ull << 40;

std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// What libzip holds of a package's list of parts once it opened it: the list's bytes as read, and
// an entry of a few hundred bytes for each part, however few bytes the part takes in the list.
// The list is where an end record near the file's end says; libzip may read the list of each one
// it finds there, so each is counted.
std::uint64_t PartListRoom(FilePieces& file) {
    constexpr std::string_view kEnd = "PK\x05\x06", kZip64Locator = "PK\x06\x07", kZip64End = "PK\x06\x06";
    // The end record, its comment of up to 64 KB, and the Zip64 locator before it.
    constexpr std::uint64_t kTail = 20 + 22 + 0xFFFF;
    // A part's entry in the list takes 46 bytes and its name; libzip keeps about 240 for it.
    constexpr std::uint64_t kListedBytes = 46, kEntryBytes = 256;
    const std::uint64_t tailAt = file.Size() - std::min(file.Size(), kTail);
    std::string tail(static_cast<std::size_t>(file.Size() - tailAt), '\0');
    file.Seek(tailAt);
    file.Read(tail.data(), tail.size());
    std::uint64_t room = 0;
    for (std::size_t end = tail.find(kEnd); end != std::string::npos && end + 22 <= tail.size();
         end = tail.find(kEnd, end + 1)) {
        std::uint64_t entries = LittleEndian(tail, end + 10, 2), listBytes = LittleEndian(tail, end + 12, 4);
        if (end >= 20 && tail.compare(end - 20, kZip64Locator.size(), kZip64Locator) == 0) {
            const std::uint64_t recordAt = LittleEndian(tail, end - 20 + 8, 8);
            std::string record(56, '\0');
            if (recordAt <= file.Size() - std::min<std::uint64_t>(file.Size(), record.size())) {
                file.Seek(recordAt);
                file.Read(record.data(), record.size());
                if (record.starts_with(kZip64End)) {
                    entries = std::max(entries, LittleEndian(record, 32, 8));
                    listBytes = std::max(listBytes, LittleEndian(record, 40, 8));
                }
            }
        }
        listBytes = std::min(kFar, listBytes);
        room += listBytes + std::min(kFar, std::max(entries, listBytes / kListedBytes)) * kEntryBytes;
        room = std::min(room, kFar * kEntryBytes);
    }
    file.Rewind();
    return room;
}

// The package read from its file, where libzip finds each part as it is asked for.
class Package {
public:
    Package(FilePieces& file, SheetBuilder& cells, const SheetLimits& limits) : limits_(limits) {
        cells.Charge(PartListRoom(file));
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source =
            zip_source_file_create(file.Path().c_str(), 0, static_cast<zip_int64_t>(file.Size()), &error);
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

    bool Has(const std::string& name) const { return Locate(name) >= 0; }

    // Hands the part's XML, read in `vocabulary`, to `read` as it unpacks.
    template <typename Read>
    void Parse(const std::string& name, XmlPart::Namespaces vocabulary, Read&& read) const {
        const zip_int64_t index = Locate(name);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (index < 0 || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE))
            throw SheetError(Kind::Damaged, "the workbook lacks its part " + name);
        if (stat.encryption_method != ZIP_EM_NONE)
            throw SheetError(Kind::Encrypted, "the part " + name + " is encrypted");
        if (stat.size > limits_.partBytes) throw PastPartBytes(name);
        const std::uint64_t packed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : stat.size;
        // The size the package lists is checked before anything unpacks, what unpacks as it does.
        if (Inflated(stat.size, packed)) throw PastInflation(name);
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(
            zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0), zip_fclose);
        if (!file) throw SheetError(Kind::Damaged, "the part " + name + " cannot be unpacked");
        std::uint64_t unpacked = 0;
        XmlPart xml(name, vocabulary, limits_, [&](char* buffer, std::size_t size) -> std::size_t {
            const zip_int64_t n = zip_fread(file.get(), buffer, size);
            if (n < 0) throw SheetError(Kind::Damaged, "the part " + name + " is cut short");
            unpacked += static_cast<std::uint64_t>(n);
            if (unpacked > limits_.partBytes) throw PastPartBytes(name);
            if (Inflated(unpacked, packed)) throw PastInflation(name);
            return static_cast<std::size_t>(n);
        });
        read(xml);
        // Whatever the reader left is checked too.
        while (xml.Next()) {
        }
    }

private:
    // The package's entry of a part; names are compared without case, as a spreadsheet program
    // does (xl/SharedStrings.xml is xl/sharedStrings.xml).
    zip_int64_t Locate(const std::string& name) const {
        const zip_int64_t exact = zip_name_locate(archive_, name.c_str(), 0);
        return exact >= 0 ? exact : zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
    }
    bool Inflated(std::uint64_t unpacked, std::uint64_t packed) const {
        return unpacked > limits_.inflationGrace && limits_.inflation > 0 && unpacked / limits_.inflation > packed;
    }
    SheetError PastPartBytes(const std::string& name) const {
        return SheetError(Kind::TooLarge, "the part " + name + " unpacks past its limit", Limit::PartBytes,
                          limits_.partBytes);
    }
    SheetError PastInflation(const std::string& name) const {
        return SheetError(Kind::TooLarge,
                          "the part " + name + " unpacks to more than " + std::to_string(limits_.inflation) +
                              " times its packed size",
                          Limit::Inflation, limits_.inflation);
    }

    const SheetLimits& limits_;
    zip_t* archive_ = nullptr;
};

void AppendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | c >> 6);
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | c >> 12);
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | c >> 18);
        text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The UTF-16 unit of an escape "_xHHHH_" at `at`, or -1.
int EscapedUnit(std::string_view text, std::size_t at) {
    if (at + 7 > text.size() || text[at] != '_' || (text[at + 1] != 'x' && text[at + 1] != 'X') || text[at + 6] != '_')
        return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// Excel writes a character XML cannot carry as "_xHHHH_" (a carriage return as _x000D_), and
// the underscore that begins such letters in a text as _x005F_; a spreadsheet program reads
// them back as those characters. A unit that makes no character (half a surrogate pair, a zero)
// stays as written.
std::string DecodeEscapes(std::string text) {
    if (text.find('_') == std::string::npos) return text;
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const int unit = EscapedUnit(text, i);
        char32_t c = static_cast<char32_t>(unit);
        std::size_t used = 7;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = EscapedUnit(text, i + 7);
            c = low >= 0xDC00 && low <= 0xDFFF ? 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00) : 0;
            used = 14;
        }
        if (unit <= 0 || c == 0 || (c >= 0xDC00 && c <= 0xDFFF)) {
            decoded += text[i++];
            continue;
        }
        AppendUtf8(decoded, c);
        i += used;
    }
    return decoded;
}

// The text of a string item: its own <t> or the <t> of its rich-text runs, phonetic runs left out.
// The one cell's bound holds for the whole text, whatever the runs it is split into.
std::string StringItem(XmlPart& xml, const char* itemName, const SheetBuilder& cells, const SheetLimits& limits) {
    std::string text;
    int phonetic = 0;
    while (xml.Next()) {
        if (xml.IsStart("rPh")) ++phonetic;
        if (xml.IsStart("t") && phonetic == 0) {
            const std::string run = DecodeEscapes(xml.ElementText());
            if (text.size() + run.size() > limits.textBytes)
                throw SheetError(Kind::TooLarge,
                                 "a text of the part " + xml.PartName() + " grows past one cell's bound",
                                 Limit::TextBytes, limits.textBytes);
            text += run;
            cells.CheckRoom(text.size());
        }
        if (xml.IsEnd("rPh")) --phonetic;
        if (xml.IsEnd(itemName)) break;
    }
    return text;
}

// The workbook's shared strings, held once whatever the number of cells using them (each cell
// still counts its text, SheetBuilder::Place); the first one's number and their count.
struct SharedStrings {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

SharedStrings ReadSharedStrings(const Package& package, const std::string& part, SheetBuilder& cells,
                                const SheetLimits& limits) {
    SharedStrings strings;
    if (!package.Has(part)) return strings;
    package.Parse(part, kSpreadsheet, [&](XmlPart& xml) {
        while (xml.Next()) {
            if (!xml.IsStart("si")) continue;
            const std::uint32_t index = cells.Hold(StringItem(xml, "si", cells, limits));
            if (strings.count++ == 0) strings.first = index;
        }
    });
    return strings;
}

// Which cell styles show dates or times, and how.
std::vector<DateForm> DateStyles(const Package& package, const std::string& part, SheetBuilder& cells) {
    std::vector<DateForm> dates;
    if (!package.Has(part)) return dates;
    std::map<int, DateForm> customDates;
    package.Parse(part, kSpreadsheet, [&](XmlPart& xml) {
        bool inCellFormats = false;
        while (xml.Next()) {
            if (xml.IsStart()) {
                if (xml.IsStart("numFmt")) {
                    // A map's node and the format list's bit.
                    cells.Charge(64);
                    customDates[std::atoi(xml.Attribute("numFmtId").c_str())] =
                        DateFormOfCode(xml.Attribute("formatCode"));
                } else if (xml.IsStart("cellXfs")) {
                    inCellFormats = true;
                } else if (inCellFormats && xml.IsStart("xf")) {
                    // A growing list takes up to twice its entries.
                    cells.Charge(2 * sizeof(DateForm));
                    const int id = std::atoi(xml.Attribute("numFmtId").c_str());
                    const auto custom = customDates.find(id);
                    dates.push_back(custom != customDates.end() ? custom->second : BuiltInDateForm(id));
                }
            } else if (xml.IsEnd("cellXfs")) {
                inCellFormats = false;
            }
        }
    });
    return dates;
}

// A relationship of a part to another: its id, its kind (the type's name in the office
// document's vocabulary, as "worksheet"; empty for a type of another) and the part it names.
struct Relationship {
    std::string id, kind, target;
};

std::string RelationshipKind(std::string_view type) {
    for (const std::string_view vocabulary : kRelationships)
        if (type.size() > vocabulary.size() + 1 && type.starts_with(vocabulary) && type[vocabulary.size()] == '/')
            return std::string(type.substr(vocabulary.size() + 1));
    return {};
}

// The part a relationship of `source` ("" for the package itself) names by `target`: relative to
// the source's folder, or from the package's root when it starts with "/".
std::string PartName(const std::string& source, const std::string& target) {
    std::vector<std::string> segments;
    auto add = [&](std::string_view path) {
        while (!path.empty()) {
            const std::size_t slash = path.find('/');
            const std::string_view segment = path.substr(0, slash);
            if (segment == "..") {
                if (!segments.empty()) segments.pop_back();
            } else if (!segment.empty() && segment != ".") {
                segments.emplace_back(segment);
            }
            if (slash == std::string_view::npos) break;
            path.remove_prefix(slash + 1);
        }
    };
    if (!target.starts_with('/')) add(std::string_view(source).substr(0, source.rfind('/') + 1));
    add(target);
    std::string name;
    for (const std::string& segment : segments) name += (name.empty() ? "" : "/") + segment;
    return name;
}

// The relationships of `source` ("" for the package), in their part beside it: for
// "xl/workbook.xml" in "xl/_rels/workbook.xml.rels". None when there is no such part.
std::vector<Relationship> RelationshipsOf(const Package& package, const std::string& source, SheetBuilder& cells) {
    const std::size_t folderEnd = source.rfind('/') + 1;
    const std::string part = source.substr(0, folderEnd) + "_rels/" + source.substr(folderEnd) + ".rels";
    std::vector<Relationship> relationships;
    if (!package.Has(part)) return relationships;
    package.Parse(part, kPackageRelationships, [&](XmlPart& xml) {
        while (xml.Next()) {
            if (!xml.IsStart("Relationship") || xml.Attribute("TargetMode") == "External") continue;
            Relationship relationship{xml.Attribute("Id"), RelationshipKind(xml.Attribute("Type")),
                                      PartName(source, xml.Attribute("Target"))};
            cells.Charge(2 * sizeof(Relationship) + relationship.id.size() + relationship.kind.size() +
                         relationship.target.size());
            relationships.push_back(std::move(relationship));
        }
    });
    return relationships;
}

// The workbook part the package's relationships name; a package without them has it where
// spreadsheet programs put it.
// A binary workbook (.xlsb) keeps the same package with parts of records in place of XML.
std::string WorkbookPart(const Package& package, SheetBuilder& cells) {
    for (const Relationship& relationship : RelationshipsOf(package, "", cells)) {
        if (relationship.kind != "officeDocument" || !package.Has(relationship.target)) continue;
        if (relationship.target.ends_with(".bin"))
            throw SheetError(SheetError::Format::Xlsb, "a binary workbook: " + relationship.target);
        return relationship.target;
    }
    if (package.Has("xl/workbook.xml")) return "xl/workbook.xml";
    if (package.Has("xl/workbook.bin")) throw SheetError(SheetError::Format::Xlsb, "a binary workbook");
    throw SheetError(Kind::Unknown, "a zip file without a workbook");
}

struct WorkbookInfo {
    std::string sheetPart;
    std::string sharedStringsPart;
    std::string stylesPart;
    bool date1904 = false;
};

// The workbook's active sheet when it is a worksheet, else its first worksheet (a chart sheet
// holds no cells), and the parts its cells need, through the workbook's relationships.
WorkbookInfo ActiveSheetOf(const Package& package, const std::string& workbookPart, SheetBuilder& cells) {
    WorkbookInfo info;
    std::vector<std::string> sheetIds;
    int activeTab = 0;
    bool workbook = false;
    package.Parse(workbookPart, kSpreadsheet, [&](XmlPart& xml) {
        if (xml.Next()) workbook = xml.IsStart("workbook");
        while (workbook && xml.Next()) {
            if (xml.IsStart("workbookPr")) {
                const std::string value = xml.Attribute("date1904");
                info.date1904 = value == "1" || value == "true";
            } else if (xml.IsStart("workbookView")) {
                activeTab = std::atoi(xml.Attribute("activeTab").c_str());
            } else if (xml.IsStart("sheet")) {
                sheetIds.push_back(xml.Attribute("id", kRelationships));
                cells.Charge(2 * sizeof(std::string) + sheetIds.back().size());
            }
        }
    });
    // Another office document (a text, a presentation) in the same kind of package.
    if (!workbook) throw SheetError(Kind::Unknown, "the package's main part is no workbook");
    if (sheetIds.empty()) throw SheetError(Kind::Damaged, "the workbook lists no sheet");
    if (activeTab < 0 || activeTab >= static_cast<int>(sheetIds.size())) activeTab = 0;
    std::map<std::string, std::string> worksheets;  // by relationship id
    for (const Relationship& relationship : RelationshipsOf(package, workbookPart, cells)) {
        if (relationship.kind == "worksheet") {
            cells.Charge(64 + relationship.id.size() + relationship.target.size());
            worksheets.emplace(relationship.id, relationship.target);
        }
        if (relationship.kind == "sharedStrings" && info.sharedStringsPart.empty())
            info.sharedStringsPart = relationship.target;
        if (relationship.kind == "styles" && info.stylesPart.empty()) info.stylesPart = relationship.target;
    }
    if (const auto active = worksheets.find(sheetIds[activeTab]); active != worksheets.end()) {
        info.sheetPart = active->second;
    } else {
        for (const std::string& id : sheetIds) {
            if (const auto sheet = worksheets.find(id); sheet != worksheets.end()) {
                info.sheetPart = sheet->second;
                break;
            }
        }
    }
    if (info.sheetPart.empty()) throw SheetError(Kind::Damaged, "the workbook names no worksheet's part");
    // Beside the workbook where the relationships name none.
    if (info.sharedStringsPart.empty()) info.sharedStringsPart = PartName(workbookPart, "sharedStrings.xml");
    if (info.stylesPart.empty()) info.stylesPart = PartName(workbookPart, "styles.xml");
    return info;
}

// "BC12" -> column 54 (0-based 54), row 11 (0-based); false for a reference it cannot read.
// Numbers past the format's bounds are read as they stand (up to kFar), for the bounds to refuse.
bool CellReference(std::string_view reference, std::uint64_t& row, std::uint64_t& column) {
    std::size_t i = 0;
    std::uint64_t letters = 0;
    while (i < reference.size() && std::isalpha(static_cast<unsigned char>(reference[i]))) {
        letters = std::min(kFar, letters * 26 + (std::toupper(static_cast<unsigned char>(reference[i])) - 'A' + 1));
        ++i;
    }
    std::uint64_t number = 0;
    const char* const end = reference.data() + reference.size();
    auto [stop, error] = std::from_chars(reference.data() + i, end, number);
    if (error == std::errc::result_out_of_range) {
        number = kFar;
        stop = std::find_if_not(reference.data() + i, end, [](char c) { return c >= '0' && c <= '9'; });
        error = std::errc();
    }
    if (letters == 0 || error != std::errc() || stop != end || number == 0) return false;
    row = std::min(kFar, number) - 1;
    column = letters - 1;
    return true;
}

// A row's number: the one it gives, else the one after the row before.
std::uint64_t RowNumber(const std::string& r, std::uint64_t previous, bool first) {
    if (r.empty()) return first ? 0 : previous + 1;
    std::uint64_t number = 0;
    const auto [stop, error] = std::from_chars(r.data(), r.data() + r.size(), number);
    if (error == std::errc::result_out_of_range) return kFar;
    if (error != std::errc() || stop != r.data() + r.size() || number == 0)
        throw SheetError(Kind::Damaged, "a row number cannot be read: " + r);
    return std::min(kFar, number) - 1;
}

// A range as a worksheet names it ("A2:A3"), its first and last cells 0-based; whole rows ("1:1",
// as LibreOffice writes a title merged across its row) and whole columns ("A:B") reach across the
// sheet. False where it cannot be read.
bool RangeReference(const std::string& reference, std::uint64_t& row, std::uint64_t& column, std::uint64_t& lastRow,
                    std::uint64_t& lastColumn) {
    const std::size_t colon = reference.find(':');
    if (colon == std::string::npos) return false;
    std::string first = reference.substr(0, colon), last = reference.substr(colon + 1);
    auto digits = [](const std::string& text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    auto letters = [](const std::string& text) {
        return !text.empty() && std::all_of(text.begin(), text.end(),
                                            [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    };
    if (digits(first) && digits(last)) {
        first = "A" + first;
        last = "XFD" + last;
    } else if (letters(first) && letters(last)) {
        first += "1";
        last += std::to_string(kMaxSheetRows);
    }
    return CellReference(first, row, column) && CellReference(last, lastRow, lastColumn) && lastRow >= row &&
           lastColumn >= column;
}

// A merged range; one that cannot be read merges nothing, as the cells still read.
void MergeCells(const std::string& reference, SheetBuilder& cells) {
    std::uint64_t row = 0, column = 0, lastRow = 0, lastColumn = 0;
    if (RangeReference(reference, row, column, lastRow, lastColumn)) cells.Merge(row, column, lastRow, lastColumn);
}

// A formula cell without its result; an array formula's range (written on its first cell only)
// counts as the cells it fills.
void FormulaWithoutResult(std::uint64_t row, std::uint64_t column, const std::string& arrayRange, SheetBuilder& cells) {
    std::uint64_t first = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
    if (RangeReference(arrayRange, first, firstColumn, lastRow, lastColumn) && first == row && firstColumn == column &&
        (lastRow > row || lastColumn > column))
        cells.ArrayFormulaWithoutResult(row, column, lastRow, lastColumn);
    else
        cells.FormulaWithoutResult(row, column);
}

}  // namespace

Sheet ReadXlsx(const std::string& path, const SheetLimits& limits) {
    FilePieces file(path, limits);
    SheetBuilder cells(limits, true);
    const Package package(file, cells, limits);
    if (package.Has("EncryptedPackage")) throw SheetError(Kind::Encrypted, "the workbook is encrypted");
    const WorkbookInfo workbook = ActiveSheetOf(package, WorkbookPart(package, cells), cells);
    const SharedStrings strings = ReadSharedStrings(package, workbook.sharedStringsPart, cells, limits);
    const std::vector<DateForm> dateStyles = DateStyles(package, workbook.stylesPart, cells);

    package.Parse(workbook.sheetPart, kSpreadsheet, [&](XmlPart& xml) {
        std::uint64_t row = 0, nextColumn = 0;
        bool firstRow = true;
        while (xml.Next()) {
            if (xml.IsStart("row")) {
                row = RowNumber(xml.Attribute("r"), row, firstRow);
                firstRow = false;
                nextColumn = 0;
                continue;
            }
            if (xml.IsStart("mergeCell")) {
                MergeCells(xml.Attribute("ref"), cells);
                continue;
            }
            if (!xml.IsStart("c")) continue;
            std::uint64_t cellRow = row, column = nextColumn;
            const std::string reference = xml.Attribute("r");
            if (!reference.empty() && !CellReference(reference, cellRow, column))
                throw SheetError(Kind::Damaged, "a cell reference cannot be read: " + reference);
            nextColumn = column + 1;
            const std::string type = xml.Attribute("t");
            const std::string style = xml.Attribute("s");
            std::string value, inlineText, arrayRange;
            bool hasInline = false, hasValue = false, hasFormula = false;
            while (xml.Next()) {
                if (xml.IsStart("f")) {
                    hasFormula = true;
                    if (xml.Attribute("t") == "array") arrayRange = xml.Attribute("ref");
                }
                if (xml.IsStart("v")) {
                    value = xml.ElementText();
                    hasValue = true;
                }
                if (xml.IsStart("is")) {
                    inlineText = StringItem(xml, "is", cells, limits);
                    hasInline = true;
                }
                if (xml.IsEnd("c")) break;
            }
            // A writer that does not calculate leaves a formula without its result (an empty
            // value); only a text result may be empty.
            if (hasFormula && !hasInline && value.empty() && !(hasValue && type == "str"))
                FormulaWithoutResult(cellRow, column, arrayRange, cells);
            if (type == "s") {
                // An empty value names no string: the cell is empty, as a spreadsheet program shows it.
                if (value.empty()) continue;
                std::uint32_t index = 0;
                const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), index);
                if (error != std::errc() || stop != value.data() + value.size() || index >= strings.count)
                    throw SheetError(Kind::Damaged, "a cell names a shared string that is missing");
                cells.Place(cellRow, column, strings.first + index);
                continue;
            }
            std::string text;
            if (type == "inlineStr") {
                text = hasInline ? std::move(inlineText) : DecodeEscapes(std::move(value));
            } else if (type == "str") {
                text = DecodeEscapes(std::move(value));
            } else if (type == "e") {
                text = std::move(value);
            } else if (type == "b") {
                text = value.empty() ? "" : (value == "0" ? "FALSE" : "TRUE");
            } else if (type == "d") {
                // A time without a date is a time of day, as a spreadsheet program shows it.
                const std::optional<double> serial = IsoDateSerial(value);
                const bool timeOnly = value.size() > 2 && value[2] == ':';
                text = serial ? DateText(*serial, false,
                                         timeOnly ? DateForm{DateForm::TimeOfDay, 1} : DateForm{DateForm::Date, 1})
                              : std::move(value);
            } else if (!value.empty()) {
                double number = 0;
                const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
                if (error != std::errc() || end != value.data() + value.size()) {
                    text = std::move(value);
                } else {
                    const std::size_t styleIndex = static_cast<std::size_t>(std::atoll(style.c_str()));
                    const DateForm form =
                        !style.empty() && styleIndex < dateStyles.size() ? dateStyles[styleIndex] : DateForm{};
                    text = form.kind != DateForm::None ? DateText(number, workbook.date1904, form) : NumberText(number);
                }
            }
            cells.Set(cellRow, column, std::move(text));
        }
    });
    // libzip reads the package's parts itself: the digest reads the file's bytes again.
    Sheet sheet = cells.Take();
    sheet.SetFileDigest(file.Digest());
    return sheet;
}

}  // namespace qlk::sheet
