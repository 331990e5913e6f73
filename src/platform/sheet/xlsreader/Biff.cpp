#include "platform/sheet/xlsreader/Biff.h"

#include <array>
#include <bit>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/sheet/NumberFormats.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/XlsChannel.h"
#include "platform/sheet/xlsreader/Decryption.h"
#include "platform/text/Converter.h"
#include "platform/text/Gbk.h"

namespace qlk::sheet::xls {

namespace {

using Kind = SheetError::Kind;
using Limit = SheetError::Limit;

SheetError Damaged(const std::string& reason) { return SheetError(Kind::Damaged, reason); }

// Record types.
enum : std::uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kContinue = 0x003C,
    kFilePass = 0x002F,
    kCodePage = 0x0042,
    kDateMode = 0x0022,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kBoundSheet = 0x0085,
    kWindow1 = 0x003D,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kRString = 0x00D6,
    kNumberRecord = 0x0203,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kBoolErr = 0x0205,
    kFormula = 0x0006,
    // The formula records of BIFF3 and BIFF4, which some writers put into later files.
    kFormula3 = 0x0206,
    kFormula4 = 0x0406,
    kString = 0x0207,
    kMergedCells = 0x00E5,
};

constexpr std::uint16_t kGlobals = 0x0005, kWorksheet = 0x0010;

std::uint64_t Le(std::string_view data, std::size_t at, int bytes) { return GetNumber(data.data() + at, bytes); }

// The stream's records one after another: a record's length is believed only as far as the
// stream goes.
class Records {
public:
    explicit Records(GsfInput* stream) : stream_(stream), size_(static_cast<std::uint64_t>(gsf_input_size(stream))) {}

    // The record at the reading position; false at the stream's end (fewer bytes than a record's
    // header are padding).
    bool Next() {
        std::uint16_t length = 0;
        if (!Header(type_, length)) return false;
        if (next_ + 4 + length > size_) throw Damaged("a record runs past the end of the workbook stream");
        Read(next_ + 4, data_.data(), length);
        // A sheet's position in its BOUNDSHEET record is written as it is, for a reader to find it.
        if (decryption_ && !WrittenPlain(type_))
            decryption_->Apply(next_ + 4, data_.data(), length, type_ == kBoundSheet ? 4 : 0);
        length_ = length;
        next_ += 4 + length;
        return true;
    }
    // The records after this one are read through `decryption`.
    void Decrypt(std::unique_ptr<Decryption> decryption) { decryption_ = std::move(decryption); }
    // Reads the record after this one when it continues it.
    bool NextContinue() {
        std::uint16_t type = 0, length = 0;
        return Header(type, length) && type == kContinue && Next();
    }
    void Seek(std::uint64_t position) {
        if (position > size_) throw Damaged("a sheet's position lies past the end of the workbook stream");
        next_ = position;
    }
    std::uint16_t Type() const { return type_; }
    std::string_view Data() const { return {data_.data(), length_}; }

private:
    bool Header(std::uint16_t& type, std::uint16_t& length) {
        if (next_ + 4 > size_) return false;
        char header[4];
        Read(next_, header, 4);
        type = static_cast<std::uint16_t>(GetNumber(header, 2));
        length = static_cast<std::uint16_t>(GetNumber(header + 2, 2));
        return true;
    }
    void Read(std::uint64_t at, char* into, std::size_t bytes) {
        if (bytes == 0) return;
        if (gsf_input_seek(stream_, static_cast<gsf_off_t>(at), G_SEEK_SET) ||
            !gsf_input_read(stream_, bytes, reinterpret_cast<guint8*>(into)))
            throw Damaged("the workbook stream cannot be read");
    }

    GsfInput* const stream_;
    const std::uint64_t size_;
    std::uint64_t next_ = 0;
    std::uint16_t type_ = 0;
    std::size_t length_ = 0;
    std::array<char, 65535> data_;
    std::unique_ptr<Decryption> decryption_;
};

// A record's data read from an offset on, going on into the CONTINUE records after it where the
// record allows them (the string table, a formula's text).
class Fields {
public:
    Fields(Records& records, std::size_t offset, bool continued)
        : records_(records), data_(records.Data()), at_(offset), continued_(continued) {
        if (at_ > data_.size()) throw Short();
    }

    std::uint64_t Number(int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            if (Left() == 0 && !More()) throw Short();
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data_[at_++])) << (8 * i);
        }
        return value;
    }
    void Skip(std::uint64_t bytes) {
        while (bytes > 0) {
            if (Left() == 0 && !More()) throw Short();
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, Left()));
            at_ += step;
            bytes -= step;
        }
    }
    // BIFF8 characters, two bytes each when `wide`. Where they go on in a CONTINUE record, its
    // first byte says anew whether they are wide. `cut`: the characters that are there, up to the
    // record's end.
    void Characters(std::size_t count, bool wide, std::u16string& into, bool cut = false) {
        while (count > 0) {
            if (Left() == 0) {
                if (!More()) {
                    if (cut) return;
                    throw Short();
                }
                wide = Number(1) & 1;
            }
            const std::size_t width = wide ? 2 : 1;
            const std::size_t step = std::min(count, Left() / width);
            if (step == 0 && cut && !continued_) return;
            if (step == 0) throw Damaged("a character is split between two records");
            for (std::size_t i = 0; i < step; ++i, at_ += width)
                into += static_cast<char16_t>(Le(data_, at_, static_cast<int>(width)));
            count -= step;
        }
    }
    std::string_view Bytes(std::size_t count, bool cut = false) {
        if (cut) count = std::min(count, Left());
        if (count > Left()) throw Short();
        at_ += count;
        return data_.substr(at_ - count, count);
    }
    // Whether anything is left, here or in a CONTINUE record after this one.
    bool Any() { return Left() > 0 || More(); }

private:
    std::size_t Left() const { return data_.size() - at_; }
    bool More() {
        if (!continued_ || !records_.NextContinue()) return false;
        data_ = records_.Data();
        at_ = 0;
        return true;
    }
    static SheetError Short() { return Damaged("a record is shorter than what it holds"); }

    Records& records_;
    std::string_view data_;
    std::size_t at_;
    const bool continued_;
};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 as UTF-8; a half of a surrogate pair alone becomes U+FFFD.
std::string Utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00));
        } else {
            AppendUtf8(out, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
        }
    }
    return out;
}

// Windows-1252's characters for the bytes 0x80 to 0x9F (the rest are Latin-1's); 0 for a byte
// it leaves unused.
constexpr std::array<char16_t, 32> kWindows1252 = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string Windows1252Text(std::string_view bytes) {
    std::u16string text;
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        const char16_t mapped = byte >= 0x80 && byte <= 0x9F ? kWindows1252[byte - 0x80] : byte;
        text += mapped ? mapped : u'\uFFFD';
    }
    return Utf8(text);
}

// BIFF5 texts in the workbook's code page: GBK for 936 (by the program's own rule), the others
// through the system's converter, Windows-1252 (the West's, the default) where it knows none.
class CodePage {
public:
    // False when the page is one the system cannot convert.
    bool Set(std::uint16_t number) {
        converter_.reset();
        number_ = number;
        if (number == 936 || number == 1252 || number == 32769) return true;
        try {
            converter_.emplace("UTF-8", ConverterName(number).c_str());
        } catch (const std::runtime_error&) {
            return false;
        }
        return true;
    }

    // A byte that starts no character of the page is U+FFFD.
    std::string Text(std::string_view bytes) const {
        if (number_ == 936) return qlk::gbk::ToUtf8(bytes);
        if (!converter_) return Windows1252Text(bytes);
        return converter_->Run(
            bytes, [](std::string_view) { return std::size_t{1}; },
            [](std::string_view) { return std::string_view("\uFFFD"); });
    }

private:
    // The converter's name of a code page a CODEPAGE record names.
    static std::string ConverterName(std::uint16_t number) {
        switch (number) {
        case 367: return "ASCII";
        case 1200: return "UTF-16LE";
        case 10000:
        case 32768: return "MACINTOSH";
        case 10007: return "MAC-CYRILLIC";
        case 10017: return "MACUKRAINIAN";
        case 10029: return "MAC-CENTRALEUROPE";
        case 10079: return "MAC-IS";
        default: return "CP" + std::to_string(number);
        }
    }

    std::uint16_t number_ = 1252;
    // Converting changes its state, not the page's.
    mutable std::optional<qlk::text::Converter> converter_;
};

struct Sheet {
    std::uint32_t position;
    std::uint8_t type;  // 0 a worksheet
};

// Where a text stands: in a record that CONTINUE records may go on, in the string table (with
// rich-text runs and phonetic data after its characters), or in a record of its own that may cut
// it short (a format's code, a cell's label), which is read as far as the record goes.
enum class TextIn { Record, Table, OwnRecord };

struct Workbook {
    bool biff8 = true;
    CodePage codePage;
    bool unknownCodePageSaid = false;
    bool date1904 = false;
    FormatLanguage language = FormatLanguage::SimplifiedChinese;
    // Each cell format's number format, and how a number format the file defines shows dates
    // (DateForm::Byte; -1: the file defines none of that number).
    std::vector<std::uint16_t> cellFormats;
    std::vector<std::int16_t> formatDates = std::vector<std::int16_t>(1 << 16, -1);
    std::vector<Sheet> sheets;
    std::optional<std::uint16_t> activeSheet;

    DateForm FormOf(std::uint16_t cellFormat) const {
        if (cellFormat >= cellFormats.size()) return {};
        const std::uint16_t format = cellFormats[cellFormat];
        if (formatDates[format] < 0) return BuiltInDateForm(format, language);
        const auto byte = static_cast<std::uint8_t>(formatDates[format]);
        return byte == 0 ? DateForm{} : DateForm::FromByte(byte);
    }

    // A string of a cell or a format: BIFF8's characters with their flags, BIFF5's bytes in the
    // code page. `lengthBytes`: the width of its character count.
    std::string Text(Fields& fields, int lengthBytes, TextIn in = TextIn::Record) const {
        const std::size_t count = static_cast<std::size_t>(fields.Number(lengthBytes));
        const bool cut = in == TextIn::OwnRecord;
        if (!biff8) return codePage.Text(fields.Bytes(count, cut));
        if (cut && !fields.Any()) return {};
        const auto flags = static_cast<std::uint8_t>(fields.Number(1));
        const std::uint64_t runs = flags & 0x08 && !cut ? fields.Number(2) : 0;
        const std::uint64_t phonetic = flags & 0x04 && !cut ? fields.Number(4) : 0;
        std::u16string text;
        fields.Characters(count, flags & 0x01, text, cut);
        if (in == TextIn::Table) fields.Skip(4 * runs + phonetic);
        return Utf8(text);
    }
};

// Record data of a known least length.
std::string_view Need(std::string_view data, std::size_t bytes) {
    if (data.size() < bytes) throw Damaged("a record is shorter than its kind");
    return data;
}

// A cell record's number in its compressed form.
double RkNumber(std::uint32_t rk) {
    const double value = rk & 0x02 ? static_cast<double>(static_cast<std::int32_t>(rk) >> 2)
                                   : std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFC) << 32);
    return rk & 0x01 ? value / 100 : value;
}

// The shared strings go to the channel as they are read; none is kept here.
void ReadSharedStrings(Records& records, const Workbook& workbook, Channel& channel) {
    Fields fields(records, 0, true);
    fields.Number(4);  // how often cells use them
    const std::uint64_t count = fields.Number(4);
    for (std::uint64_t i = 0; i < count && fields.Any(); ++i)
        channel.SharedString(workbook.Text(fields, 2, TextIn::Table));
}

void ReadGlobals(Records& records, Workbook& workbook, Channel& channel) {
    if (!records.Next() || records.Type() != kBof)
        throw Damaged("the workbook stream does not begin with a BIFF5 or BIFF8 beginning");
    const std::string_view bof = Need(records.Data(), 4);
    const auto version = Le(bof, 0, 2);
    if ((version != 0x0600 && version != 0x0500) || Le(bof, 2, 2) != kGlobals)
        throw Damaged("the workbook is of BIFF version " + std::to_string(version >> 8) + ", not 5 or 8");
    workbook.biff8 = version == 0x0600;
    while (records.Next()) {
        const std::string_view data = records.Data();
        switch (records.Type()) {
        case kEof: return;
        case kFilePass: {
            std::unique_ptr<Decryption> decryption = DefaultPasswordDecryption(data, workbook.biff8);
            if (!decryption) throw SheetError(Kind::Encrypted, "the workbook is protected by a password");
            records.Decrypt(std::move(decryption));
            break;
        }
        case kCodePage: {
            // BIFF8's texts are Unicode whatever page it names; its built-in formats still take
            // their language from it. A page not known is said once.
            const auto page = static_cast<std::uint16_t>(Le(Need(data, 2), 0, 2));
            workbook.language = FormatLanguageOfCodePage(page);
            if (!workbook.biff8 && !workbook.codePage.Set(page) && !workbook.unknownCodePageSaid) {
                channel.UnknownCodePage(page);
                workbook.unknownCodePageSaid = true;
            }
            break;
        }
        case kDateMode: workbook.date1904 = Le(Need(data, 2), 0, 2) != 0; break;
        case kFormat: {
            Fields fields(records, 2, false);
            const auto id = static_cast<std::uint16_t>(Le(Need(data, 2), 0, 2));
            const DateForm form = DateFormOfCode(workbook.Text(fields, workbook.biff8 ? 2 : 1, TextIn::OwnRecord));
            workbook.formatDates[id] = form.kind == DateForm::None ? 0 : form.Byte();
            break;
        }
        case kXf:
            // Cells name their format by 16 bits: formats past those name none.
            if (workbook.cellFormats.size() < (1u << 16))
                workbook.cellFormats.push_back(static_cast<std::uint16_t>(Le(Need(data, 4), 2, 2)));
            break;
        case kBoundSheet:
            // The active sheet is named by 16 bits too.
            if (workbook.sheets.size() < (1u << 16))
                workbook.sheets.push_back(
                    {static_cast<std::uint32_t>(Le(Need(data, 6), 0, 4)), static_cast<std::uint8_t>(Le(data, 5, 1))});
            break;
        case kWindow1:
            // The first window's: the one the workbook opens in.
            if (!workbook.activeSheet) workbook.activeSheet = static_cast<std::uint16_t>(Le(Need(data, 12), 10, 2));
            break;
        case kSst:
            if (workbook.biff8) ReadSharedStrings(records, workbook, channel);
            break;
        default: break;
        }
    }
}

// The active sheet when it is a worksheet, else the first worksheet.
const Sheet& SheetToRead(const Workbook& workbook) {
    const std::size_t active = workbook.activeSheet.value_or(0);
    if (active < workbook.sheets.size() && workbook.sheets[active].type == 0) return workbook.sheets[active];
    for (const Sheet& sheet : workbook.sheets)
        if (sheet.type == 0) return sheet;
    throw Damaged("the workbook has no worksheet");
}

class CellReader {
public:
    CellReader(Records& records, const Workbook& workbook, Channel& channel)
        : records_(records), workbook_(workbook), channel_(channel) {}

    // The sheet's records from its beginning to its end; those of a chart inside it are passed over.
    void Read(const Sheet& sheet) {
        records_.Seek(sheet.position);
        if (!records_.Next() || records_.Type() != kBof || Le(Need(records_.Data(), 4), 2, 2) != kWorksheet)
            throw Damaged("the active sheet's position does not hold a worksheet's beginning");
        int depth = 1;
        while (records_.Next()) {
            const std::uint16_t type = records_.Type();
            if (type == kBof) ++depth;
            if (type == kEof && --depth == 0) return;
            if (depth == 1) Record(type, records_.Data());
        }
        // The stream ends first: the cells are those read, and the reader says so.
        channel_.CutShort();
    }

private:
    void Record(std::uint16_t type, std::string_view data) {
        switch (type) {
        case kNumberRecord:
            Need(data, 14);
            Number(Row(data), Column(data), Format(data), std::bit_cast<double>(Le(data, 6, 8)));
            break;
        case kRk:
            Need(data, 10);
            Number(Row(data), Column(data), Format(data), RkNumber(static_cast<std::uint32_t>(Le(data, 6, 4))));
            break;
        case kMulRk: {
            Need(data, 6);
            const std::uint32_t row = Row(data), first = Column(data);
            for (std::size_t i = 0; 4 + 6 * i + 6 <= data.size() - 2; ++i) {
                const std::size_t at = 4 + 6 * i;
                Number(row, first + static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(Le(data, at, 2)),
                       RkNumber(static_cast<std::uint32_t>(Le(data, at + 2, 4))));
            }
            break;
        }
        case kLabelSst: {
            const auto index = static_cast<std::uint32_t>(Le(Need(data, 10), 6, 4));
            if (index >= channel_.SharedStrings()) throw Damaged("a cell names a shared string that is missing");
            channel_.SharedCell(Row(data), Column(data), index);
            break;
        }
        case kLabel:
        case kRString: {
            Fields fields(records_, 6, false);
            channel_.Text(Row(Need(data, 6)), Column(data), workbook_.Text(fields, 2, TextIn::OwnRecord));
            break;
        }
        case kBoolErr:
            Need(data, 8);
            Value(Row(data), Column(data), Le(data, 7, 1) != 0, static_cast<std::uint8_t>(Le(data, 6, 1)));
            break;
        case kFormula:
        case kFormula3:
        case kFormula4: Formula(Need(data, 14)); return;
        case kMergedCells: {
            // Ranges of eight bytes after their count: first and last row, first and last column.
            const std::size_t count = static_cast<std::size_t>(Le(Need(data, 2), 0, 2));
            for (std::size_t i = 0; i < count && 2 + 8 * i + 8 <= data.size(); ++i) {
                const std::size_t at = 2 + 8 * i;
                channel_.Merge(
                    static_cast<std::uint32_t>(Le(data, at, 2)), static_cast<std::uint32_t>(Le(data, at + 4, 2)),
                    static_cast<std::uint32_t>(Le(data, at + 2, 2)), static_cast<std::uint32_t>(Le(data, at + 6, 2)));
            }
            break;
        }
        case kString:
            if (textFormula_) {
                Fields fields(records_, 0, true);
                channel_.Text(textFormula_->first, textFormula_->second, workbook_.Text(fields, 2));
                textFormula_.reset();
            }
            return;
        default: return;
        }
        textFormula_.reset();
    }

    // A formula's result as it was last computed: a number, or a kind and its value where the
    // number's last two bytes are FF.
    void Formula(std::string_view data) {
        textFormula_.reset();
        const std::uint32_t row = Row(data), column = Column(data);
        if (Le(data, 12, 2) != 0xFFFF) return Number(row, column, Format(data), std::bit_cast<double>(Le(data, 6, 8)));
        switch (Le(data, 6, 1)) {
        case 0: textFormula_.emplace(row, column); break;  // the text follows in a STRING record
        case 1: Value(row, column, false, static_cast<std::uint8_t>(Le(data, 8, 1))); break;
        case 2: Value(row, column, true, static_cast<std::uint8_t>(Le(data, 8, 1))); break;
        default: break;  // an empty text
        }
    }

    void Number(std::uint32_t row, std::uint32_t column, std::uint16_t format, double value) {
        const DateForm form = workbook_.FormOf(format);
        if (form.kind != DateForm::None)
            channel_.Date(row, column, value, workbook_.date1904, form);
        else
            channel_.Number(row, column, value);
    }
    void Value(std::uint32_t row, std::uint32_t column, bool error, std::uint8_t value) {
        if (!error) return channel_.Boolean(row, column, value != 0);
        if (ErrorText(value).empty()) throw Damaged("an error value of unknown code " + std::to_string(value));
        channel_.Error(row, column, value);
    }

    static std::uint32_t Row(std::string_view data) { return static_cast<std::uint32_t>(Le(data, 0, 2)); }
    static std::uint32_t Column(std::string_view data) { return static_cast<std::uint32_t>(Le(data, 2, 2)); }
    static std::uint16_t Format(std::string_view data) { return static_cast<std::uint16_t>(Le(data, 4, 2)); }

    Records& records_;
    const Workbook& workbook_;
    Channel& channel_;
    // The cell of a formula whose text result the next STRING record holds.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> textFormula_;
};

}  // namespace

void Channel::Cell(char kind, std::uint32_t row, std::uint32_t column) {
    records_ += kind;
    PutNumber(records_, row, 4);
    PutNumber(records_, column, 4);
}

void Channel::SharedString(std::string_view text) {
    records_ += kSharedString;
    PutNumber(records_, text.size(), 4);
    records_ += text;
    ++sharedStrings_;
    Close();
}

void Channel::SharedCell(std::uint32_t row, std::uint32_t column, std::uint32_t index) {
    Cell(kSharedCell, row, column);
    PutNumber(records_, index, 4);
    Close();
}

void Channel::Text(std::uint32_t row, std::uint32_t column, std::string_view text) {
    if (text.empty()) return;
    Cell(kText, row, column);
    PutNumber(records_, text.size(), 4);
    records_ += text;
    Close();
}

void Channel::Number(std::uint32_t row, std::uint32_t column, double value) {
    Cell(kNumber, row, column);
    PutNumber(records_, std::bit_cast<std::uint64_t>(value), 8);
    Close();
}

void Channel::Date(std::uint32_t row, std::uint32_t column, double serial, bool date1904, DateForm form) {
    Cell(kDate, row, column);
    PutNumber(records_, std::bit_cast<std::uint64_t>(serial), 8);
    PutNumber(records_, date1904, 1);
    PutNumber(records_, form.Byte(), 1);
    Close();
}

void Channel::Merge(std::uint32_t row, std::uint32_t column, std::uint32_t lastRow, std::uint32_t lastColumn) {
    Cell(kMerged, row, column);
    PutNumber(records_, lastRow, 4);
    PutNumber(records_, lastColumn, 4);
    Close();
}

void Channel::UnknownCodePage(std::uint16_t codePage) {
    records_ += kUnknownCodePage;
    PutNumber(records_, codePage, 2);
    Close();
}

void Channel::CutShort() {
    records_ += kCutShort;
    Close();
}

void Channel::Boolean(std::uint32_t row, std::uint32_t column, bool value) {
    Cell(kBoolean, row, column);
    PutNumber(records_, value, 1);
    Close();
}

void Channel::Error(std::uint32_t row, std::uint32_t column, std::uint8_t code) {
    Cell(kError, row, column);
    PutNumber(records_, code, 1);
    Close();
}

void Channel::Close() {
    if (sent_ + records_.size() > budget_)
        throw SheetError(Kind::TooLarge, "the cells take more than " + std::to_string(budget_) + " bytes",
                         Limit::HeldBytes, budget_);
    if (out_ && records_.size() >= (64 << 10) && !failed_) {
        failed_ = std::fwrite(records_.data(), 1, records_.size(), out_) != records_.size();
        sent_ += records_.size();
        records_.clear();
    }
}

void Channel::Done() { records_ += kDone; }

void Channel::Refuse(std::uint8_t kind, const std::string& reason, std::uint8_t limit, std::uint64_t bound) {
    records_.clear();
    records_ += kRefusal;
    PutNumber(records_, kind, 1);
    PutNumber(records_, limit, 1);
    PutNumber(records_, bound, 8);
    PutNumber(records_, reason.size(), 4);
    records_ += reason;
}

bool Channel::Finish() {
    if (!out_) return true;
    if (!failed_) failed_ = std::fwrite(records_.data(), 1, records_.size(), out_) != records_.size();
    return !failed_ && std::fflush(out_) == 0;
}

void ReadWorkbookStream(GsfInput* stream, Channel& channel) {
    Records records(stream);
    Workbook workbook;
    ReadGlobals(records, workbook, channel);
    CellReader(records, workbook, channel).Read(SheetToRead(workbook));
}

}  // namespace qlk::sheet::xls
