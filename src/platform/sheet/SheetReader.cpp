#include "platform/sheet/SheetReader.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <zip.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "platform/os/AddressSanitizer.h"
#include "platform/os/Log.h"
#include "platform/os/Process.h"
#include "platform/sheet/DelimitedText.h"
#include "platform/sheet/MarkupGuard.h"
#include "platform/sheet/NumberFormats.h"
#include "platform/sheet/XlsChannel.h"
#include "platform/sheet/XmlPart.h"
#include "platform/sheet/XmlSpreadsheet.h"
#include "platform/text/Gbk.h"

namespace qlk::sheet {

using Kind = SheetError::Kind;
using Limit = SheetError::Limit;

// Collects the cells of a sheet and keeps to the limits: the format's last row and column, and
// the bytes the texts and cells hold.
class SheetBuilder {
public:
    SheetBuilder(const SheetLimits& limits, bool workbookBounds) : limits_(limits), workbookBounds_(workbookBounds) {}

    // Takes `bytes` more of what the cells may hold.
    void Charge(std::uint64_t bytes) {
        held_ += bytes;
        if (held_ > limits_.heldBytes)
            throw SheetError(Kind::TooLarge, "the cells hold more than " + std::to_string(limits_.heldBytes) + " bytes",
                             Limit::HeldBytes, limits_.heldBytes);
    }
    // Whether a text growing to `bytes` still fits; it is charged once held.
    void CheckRoom(std::uint64_t bytes) const {
        if (held_ + bytes > limits_.heldBytes)
            throw SheetError(Kind::TooLarge, "a text grows past what the cells may hold", Limit::HeldBytes,
                             limits_.heldBytes);
    }
    // Keeps `text` for cells to name by the number returned.
    std::uint32_t Hold(std::string text) {
        if (text.capacity() > text.size() + 64) text.shrink_to_fit();
        Charge(sizeof(std::string) + (text.capacity() > 15 ? text.capacity() + 1 : 0));
        sheet_.texts_.push_back(std::move(text));
        return static_cast<std::uint32_t>(sheet_.texts_.size() - 1);
    }
    const std::string& Text(std::uint32_t index) const { return sheet_.texts_[index]; }

    // A cell naming a held text; empty texts make no cell.
    void Place(std::uint64_t row, std::uint64_t column, std::uint32_t text) {
        if (sheet_.texts_[text].empty()) return;
        CheckPlace(row, column);
        // A growing list takes up to twice its cells.
        Charge(2 * sizeof(Sheet::Place));
        sheet_.places_.push_back({static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column), text});
    }
    void Set(std::uint64_t row, std::uint64_t column, std::string text) {
        if (text.empty()) return;
        CheckPlace(row, column);
        Place(row, column, Hold(std::move(text)));
    }
    void FormulaWithoutResult(std::uint64_t row, std::uint64_t column) {
        CheckPlace(row, column);
        Charge(2 * sizeof(Sheet::Position));
        sheet_.formulasWithoutResult_.push_back({static_cast<int>(row) + 1, static_cast<int>(column) + 1});
    }

    void MarkCutShort() { sheet_.cutShort_ = true; }

    Sheet Take() {
        auto& places = sheet_.places_;
        auto before = [](const Sheet::Place& a, const Sheet::Place& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        // Writers put cells in order; a cell given twice keeps its last text.
        if (!std::is_sorted(places.begin(), places.end(), before))
            std::stable_sort(places.begin(), places.end(), before);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (kept > 0 && !before(places[kept - 1], places[i]))
                places[kept - 1] = places[i];
            else
                places[kept++] = places[i];
        }
        places.resize(kept);
        sheet_.rowCount_ = places.empty() ? 0 : static_cast<int>(places.back().row) + 1;
        auto& formulas = sheet_.formulasWithoutResult_;
        auto earlier = [](const Sheet::Position& a, const Sheet::Position& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        if (!std::is_sorted(formulas.begin(), formulas.end(), earlier))
            std::sort(formulas.begin(), formulas.end(), earlier);
        formulas.erase(std::unique(formulas.begin(), formulas.end()), formulas.end());
        return std::move(sheet_);
    }

private:
    void CheckPlace(std::uint64_t row, std::uint64_t column) const {
        const std::uint64_t rows = workbookBounds_ ? kMaxSheetRows : UINT32_MAX / 2;
        const std::uint64_t columns = workbookBounds_ ? kMaxSheetColumns : UINT32_MAX / 2;
        if (row >= rows)
            throw SheetError(Kind::TooLarge, "a cell in row " + std::to_string(row + 1), Limit::Rows, rows);
        if (column >= columns)
            throw SheetError(Kind::TooLarge, "a cell in column " + std::to_string(column + 1), Limit::Columns, columns);
    }

    const SheetLimits& limits_;
    const bool workbookBounds_;
    Sheet sheet_;
    std::uint64_t held_ = 0;
};

namespace {

const std::string kEmpty;

void ThrowIfCancelled(const SheetLimits& limits) {
    if (limits.cancel && limits.cancel->load()) throw SheetError(Kind::Cancelled, "the reading was cancelled");
}

// A file read from its start in pieces, up to the size it had when opened, which is checked
// against the limit first.
class FilePieces {
public:
    FilePieces(const std::string& path, const SheetLimits& limits)
        : path_(path), in_(path, std::ios::binary | std::ios::ate) {
        if (!in_) throw SheetError(Kind::Unreadable, "cannot open " + path);
        const std::streamoff size = in_.tellg();
        if (size < 0) throw SheetError(Kind::Unreadable, "cannot read " + path);
        if (static_cast<std::uint64_t>(size) > limits.fileBytes)
            throw SheetError(Kind::TooLarge, "the file has " + std::to_string(size) + " bytes", Limit::FileBytes,
                             limits.fileBytes);
        size_ = static_cast<std::uint64_t>(size);
        Rewind();
    }
    std::uint64_t Size() const { return size_; }
    std::uint64_t Left() const { return size_ - read_; }
    const std::string& Path() const { return path_; }
    // Up to `size` next bytes into `buffer`; fewer only at the end.
    std::size_t Read(char* buffer, std::size_t size) {
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, Left()));
        if (size > 0 && !in_.read(buffer, static_cast<std::streamsize>(size)))
            throw SheetError(Kind::Unreadable, "cannot read " + path_);
        read_ += size;
        return size;
    }
    void Rewind() {
        in_.clear();
        if (!in_.seekg(0)) throw SheetError(Kind::Unreadable, "cannot read " + path_);
        read_ = 0;
    }

private:
    std::string path_;
    std::ifstream in_;
    std::uint64_t size_ = 0, read_ = 0;
};

// The file's bytes, or its first `atMost` of them; a file past the limit is refused either way.
std::string ReadFile(const std::string& path, const SheetLimits& limits, std::uint64_t atMost = UINT64_MAX) {
    FilePieces file(path, limits);
    std::string bytes(static_cast<std::size_t>(std::min(file.Size(), atMost)), '\0');
    file.Read(bytes.data(), bytes.size());
    return bytes;
}

// ---- old binary workbooks

std::mutex& XlsReaderMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& XlsReaderPath() {
    static std::string path;
    return path;
}

// The reader program gets as long as its processor time limit allows, and some more to start.
constexpr std::uint64_t kXlsReaderTimeoutMs = (xls::kCpuSeconds + 30) * 1000ull;

}  // namespace

class xls::ChannelReader::Cells {
public:
    explicit Cells(const SheetLimits& limits) : builder(limits, true) {}
    SheetBuilder builder;
    std::uint32_t firstShared = 0, sharedCount = 0;
    bool anyCell = false;
};

xls::ChannelReader::ChannelReader(const SheetLimits& limits)
    : limits_(limits), cells_(std::make_unique<Cells>(limits)) {}

xls::ChannelReader::~ChannelReader() = default;

std::size_t xls::ChannelReader::RecordBytes(std::string_view records) {
    if (done_) throw SheetError(Kind::Damaged, "the .xls reader wrote past its end");
    // A length and the text after it, within the limit of one text and what the cells may hold:
    // a text past them is not waited for but let go (as `passing_` bytes after the length).
    auto text = [&](std::size_t at) -> std::size_t {
        if (records.size() < at + 4) return 0;
        const std::uint64_t length = GetNumber(records.data() + at, 4);
        try {
            if (length > limits_.textBytes)
                throw SheetError(Kind::TooLarge, "a cell's text is longer than the limit", Limit::TextBytes,
                                 limits_.textBytes);
            cells_->builder.CheckRoom(length);
        } catch (const SheetError&) {
            passingRefusal_ = std::current_exception();
            passing_ = length;
            return at + 4;
        }
        return records.size() < at + 4 + length ? 0 : at + 4 + static_cast<std::size_t>(length);
    };
    auto fixed = [&](std::size_t bytes) -> std::size_t { return records.size() < bytes ? 0 : bytes; };
    switch (records.front()) {
    case kDone:
    case kCutShort: return 1;
    case kUnknownCodePage: return fixed(3);
    case kSharedString: return text(1);
    case kText: return text(9);
    case kSharedCell: return fixed(13);
    case kNumber: return fixed(17);
    case kDate: return fixed(19);
    case kBoolean:
    case kError: return fixed(10);
    case kRefusal: {
        if (records.size() < 15) return 0;
        // A reason is a line for the log: a longer one is no refusal this reader writes.
        const std::uint64_t length = GetNumber(records.data() + 11, 4);
        if (length > (64u << 10)) throw SheetError(Kind::Damaged, "the .xls reader wrote an overlong refusal");
        return fixed(15 + static_cast<std::size_t>(length));
    }
    default: throw SheetError(Kind::Damaged, "the .xls reader wrote an unknown record");
    }
}

void xls::ChannelReader::Record(std::string_view record) {
    if (passingRefusal_) return;
    Cells& cells = *cells_;
    const char kind = record.front();
    record.remove_prefix(1);
    auto text = [&](std::string_view at) { return std::string(at.substr(4, GetNumber(at.data(), 4))); };
    switch (kind) {
    case kDone: done_ = true; return;
    case kCutShort: cells.builder.MarkCutShort(); return;
    case kUnknownCodePage:
        // Once: a crafted reader's output must not fill the log.
        if (std::exchange(codePageLogged_, true)) return;
        qlk::os::Log("the .xls workbook names code page " + std::to_string(GetNumber(record.data(), 2)) +
                     ", which this system cannot convert: its texts were read as Windows-1252");
        return;
    case kRefusal: {
        const auto refused =
            static_cast<Kind>(std::min<std::uint64_t>(GetNumber(record.data(), 1), static_cast<int>(Kind::Unknown)));
        const auto limit = static_cast<Limit>(
            std::min<std::uint64_t>(GetNumber(record.data() + 1, 1), static_cast<int>(Limit::Attributes)));
        throw SheetError(refused, std::string(record.substr(14)), limit, GetNumber(record.data() + 2, 8));
    }
    case kSharedString: {
        // Held once, however many cells show it; the cells come after them all.
        if (cells.anyCell) throw SheetError(Kind::Damaged, "the .xls reader wrote a shared string among the cells");
        const std::uint32_t index = cells.builder.Hold(text(record));
        if (cells.sharedCount++ == 0) cells.firstShared = index;
        return;
    }
    default: break;
    }
    const std::uint64_t row = GetNumber(record.data(), 4), column = GetNumber(record.data() + 4, 4);
    record.remove_prefix(8);
    cells.anyCell = true;
    switch (kind) {
    case kSharedCell: {
        const std::uint64_t index = GetNumber(record.data(), 4);
        if (index >= cells.sharedCount) throw SheetError(Kind::Damaged, "a cell names a shared string that is missing");
        cells.builder.Place(row, column, static_cast<std::uint32_t>(cells.firstShared + index));
        break;
    }
    case kText: cells.builder.Set(row, column, text(record)); break;
    case kNumber: cells.builder.Set(row, column, NumberText(std::bit_cast<double>(GetNumber(record.data(), 8)))); break;
    case kDate:
        cells.builder.Set(row, column,
                          DateText(std::bit_cast<double>(GetNumber(record.data(), 8)), record[8] != 0,
                                   DateForm::FromByte(static_cast<std::uint8_t>(record[9]))));
        break;
    case kBoolean: cells.builder.Set(row, column, record.front() != 0 ? "TRUE" : "FALSE"); break;
    case kError: {
        const std::string_view shown = ErrorText(static_cast<std::uint8_t>(record.front()));
        if (shown.empty()) throw SheetError(Kind::Damaged, "the .xls reader wrote an unknown error value");
        cells.builder.Set(row, column, std::string(shown));
        break;
    }
    default: break;
    }
}

void xls::ChannelReader::Take(std::string_view piece) {
    // Records whole in the piece are taken from it where they stand; only a record's front that
    // the next piece completes is kept.
    while (!piece.empty()) {
        if (passingRefusal_) {
            const std::size_t passed = static_cast<std::size_t>(std::min<std::uint64_t>(passing_, piece.size()));
            piece.remove_prefix(passed);
            passing_ -= passed;
            if (passing_ == 0) std::rethrow_exception(passingRefusal_);
            continue;
        }
        std::string_view records = piece;
        if (!pending_.empty()) {
            const std::size_t had = pending_.size();
            pending_.append(piece.substr(0, std::min<std::size_t>(piece.size(), 64 << 10)));
            const std::size_t bytes = RecordBytes(pending_);
            if (bytes == 0) {
                piece.remove_prefix(pending_.size() - had);
                continue;
            }
            Record(std::string_view(pending_).substr(0, bytes));
            anyRecord_ = true;
            // A text let go may have begun in the piece already.
            piece.remove_prefix(bytes - had);
            pending_.clear();
            continue;
        }
        std::size_t bytes = 0;
        while (!records.empty() && !passingRefusal_ && (bytes = RecordBytes(records)) != 0) {
            Record(records.substr(0, bytes));
            anyRecord_ = true;
            records.remove_prefix(bytes);
        }
        if (passingRefusal_) {
            piece = records;
            continue;
        }
        pending_.assign(records);
        piece = {};
    }
}

Sheet xls::ChannelReader::Finish() {
    if (!done_ || passingRefusal_) throw SheetError(Kind::Damaged, "the .xls reader's output is cut short");
    return cells_->builder.Take();
}

Sheet xls::ReadChannel(std::string_view records, const SheetLimits& limits) {
    ChannelReader reader(limits);
    reader.Take(records);
    return reader.Finish();
}

namespace {

// A reader of old workbooks that is fooled by a crafted file ends its own process only: it runs
// as a program of its own, with bounded memory and time. Its records are read as they come, so
// no more of them is held than the cells they make.
Sheet ReadBiff(const std::string& path, const SheetLimits& limits) {
    xls::ChannelReader channel(limits);
    // The first bytes as written, for a reader that could not run to say why.
    std::string head;
    std::exception_ptr failure;
    qlk::os::ProgramRun run;
    run.program = XlsReaderProgram();
    run.arguments = {path, std::to_string(limits.heldBytes)};
    // A record takes fewer bytes than its cell is charged, and a refusal's reason is short.
    run.outputCap = static_cast<std::size_t>(std::min<std::uint64_t>(limits.heldBytes + (64 << 10), SIZE_MAX / 2));
    run.timeoutMs = kXlsReaderTimeoutMs;
    run.onOutput = [&](std::string_view piece) {
        if (head.size() < 512) head.append(piece.substr(0, 512 - head.size()));
        if (failure) return;
        try {
            channel.Take(piece);
        } catch (...) {
            failure = std::current_exception();
        }
    };
#ifdef QLK_ADDRESS_SANITIZER
    run.errorsToOurs = true;
#endif
    qlk::os::RunningProgram reader(std::move(run));
    // A reader that writes past the bound is ended (with the reader) at once, and so is one the
    // caller no longer waits for, and one whose records were refused after some were taken
    // (output that was never records waits for the reader's end, which may say why): leaving
    // this scope kills it.
    constexpr std::uint64_t kWaitMs = 50;
    while (!reader.Poll(kWaitMs) && !reader.OutputCut() && !(failure && channel.AnyRecord())) ThrowIfCancelled(limits);
    using State = qlk::os::RunningProgram::State;
#ifdef QLK_ADDRESS_SANITIZER
    // A fault the sanitizers found in the reader is a fault of this program too (a test or a
    // fuzzing harness that ran it stops on it); their report stands above.
    if (reader.GetState() == State::Exited && reader.ExitCode() == xls::kSanitizerExitCode) {
        std::fprintf(stderr, "the .xls reader's sanitizers found a fault in reading %s\n", path.c_str());
        std::abort();
    }
#endif
    if (reader.GetState() == State::NotStarted)
        throw SheetError(Kind::ReaderBroken,
                         "the .xls reader " + XlsReaderProgram() + " cannot be started: " + reader.StartError());
    // The system's loader or a shell found no program to run, or one it cannot run.
    if (reader.GetState() == State::Exited && (reader.ExitCode() == 126 || reader.ExitCode() == 127))
        throw SheetError(Kind::ReaderBroken, "the .xls reader " + XlsReaderProgram() + " could not run (exit code " +
                                                 std::to_string(reader.ExitCode()) + "): " + head);
    if (reader.OutputCut())
        throw SheetError(Kind::TooLarge, "the .xls reader wrote more than the cells may hold", Limit::HeldBytes,
                         limits.heldBytes);
    if (reader.GetState() == State::TimedOut)
        throw SheetError(Kind::Damaged,
                         "the .xls reader took longer than " + std::to_string(kXlsReaderTimeoutMs / 1000) + " s");
    if (failure) std::rethrow_exception(failure);
    if (!reader.Succeeded())
        throw SheetError(Kind::Damaged, "the .xls reader ended without its cells (exit code " +
                                            std::to_string(reader.ExitCode()) + ")");
    Sheet sheet = channel.Finish();
    if (sheet.CutShort())
        qlk::os::Log("the .xls workbook ends before its sheet's end record: " + std::to_string(sheet.RowCount()) +
                     " rows were read");
    return sheet;
}

// ---- .xlsx workbooks

// The vocabularies of a workbook's parts, as transitional and strict workbooks write them.
constexpr std::string_view kSpreadsheet[] = {"http://schemas.openxmlformats.org/spreadsheetml/2006/main",
                                             "http://purl.oclc.org/ooxml/spreadsheetml/main"};
constexpr std::string_view kPackageRelationships[] = {"http://schemas.openxmlformats.org/package/2006/relationships"};
// Of the relationships a part names by id, and of their types.
constexpr std::string_view kRelationships[] = {"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                                               "http://purl.oclc.org/ooxml/officeDocument/relationships"};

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

// The workbook's shared strings, held once whatever the number of cells using them; the
// first one's number and their count.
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
std::string WorkbookPart(const Package& package, SheetBuilder& cells) {
    for (const Relationship& relationship : RelationshipsOf(package, "", cells))
        if (relationship.kind == "officeDocument" && package.Has(relationship.target)) return relationship.target;
    if (package.Has("xl/workbook.xml")) return "xl/workbook.xml";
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

}  // namespace

// A cell of type "d" holds an ISO 8601 date, time or both; a zone after it is left aside, as
// spreadsheet programs do.
std::optional<double> IsoDateSerial(std::string_view text) {
    using namespace std::chrono;
    auto digits = [&](std::size_t count, int& value) {
        if (text.size() < count) return false;
        value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        text.remove_prefix(count);
        return true;
    };
    auto take = [&](char c) {
        if (text.empty() || text.front() != c) return false;
        text.remove_prefix(1);
        return true;
    };
    auto zoneOnly = [&] {
        if (text.empty() || text == "Z") return true;
        int hours = 0, minutes = 0;
        if ((!take('+') && !take('-')) || !digits(2, hours)) return false;
        take(':');
        return text.empty() || (digits(2, minutes) && text.empty());
    };
    double serial = 0;
    if (text.size() >= 10 && text[4] == '-') {
        int y = 0, m = 0, d = 0;
        if (!digits(4, y) || !take('-') || !digits(2, m) || !take('-') || !digits(2, d)) return std::nullopt;
        const year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
        if (!date.ok()) return std::nullopt;
        serial = (sys_days{date} - sys_days{1899y / December / 30}).count();
        if (serial < 0) return std::nullopt;
        if (!take('T') && !take(' ')) return zoneOnly() ? std::optional(serial) : std::nullopt;
    }
    int hours = 0, minutes = 0, seconds = 0;
    if (!digits(2, hours) || !take(':') || !digits(2, minutes)) return std::nullopt;
    if (take(':') && !digits(2, seconds)) return std::nullopt;
    double fraction = 0;
    if (take('.') || take(',')) {
        for (double scale = 0.1; !text.empty() && text.front() >= '0' && text.front() <= '9'; scale /= 10) {
            fraction += (text.front() - '0') * scale;
            text.remove_prefix(1);
        }
    }
    if (hours > 23 || minutes > 59 || seconds > 59 || !zoneOnly()) return std::nullopt;
    return serial + (hours * 3600 + minutes * 60 + seconds + fraction) / 86400.0;
}

namespace {

// Far past any bound: numbers of a reference stop growing there.
constexpr std::uint64_t kFar = 1ull << 40;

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

Sheet ReadXlsx(const std::string& bytes, const SheetLimits& limits) {
    const Package package(bytes, limits);
    if (package.Has("EncryptedPackage")) throw SheetError(Kind::Encrypted, "the workbook is encrypted");
    SheetBuilder cells(limits, true);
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
            if (!xml.IsStart("c")) continue;
            std::uint64_t cellRow = row, column = nextColumn;
            const std::string reference = xml.Attribute("r");
            if (!reference.empty() && !CellReference(reference, cellRow, column))
                throw SheetError(Kind::Damaged, "a cell reference cannot be read: " + reference);
            nextColumn = column + 1;
            const std::string type = xml.Attribute("t");
            const std::string style = xml.Attribute("s");
            std::string value, inlineText;
            bool hasInline = false, hasValue = false, hasFormula = false;
            while (xml.Next()) {
                if (xml.IsStart("f")) hasFormula = true;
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
                cells.FormulaWithoutResult(cellRow, column);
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
    return cells.Take();
}

// ---- text

bool LooksLikeWebPage(std::string_view bytes) {
    std::string head;
    for (char c : bytes.substr(0, 512)) head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t start = head.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start == std::string::npos) return false;
    const std::string_view text = std::string_view(head).substr(start);
    for (const char* opening : {"<!doctype html", "<html", "<table", "<?xml", "<meta", "<head", "<body", "<style"})
        if (text.starts_with(opening)) return true;
    return false;
}

// ---- web pages: the rows of their tables

// The reader's place in the page as the parser walks it. The parser is C: nothing may be thrown
// through it, so a refusal is kept and the parser stopped.
struct TablePage {
    SheetBuilder& cells;
    const SheetLimits& limits;
    MarkupGuard guard{limits};
    htmlParserCtxtPtr parser = nullptr;
    std::exception_ptr failure;
    bool anyCell = false;
    std::int64_t row = -1;
    std::uint64_t column = 0;
    bool inCell = false;
    std::uint64_t span = 1;
    std::string text;
    bool space = false;  // white space read since the text's last character

    void Fail() {
        failure = std::current_exception();
        xmlStopParser(parser);
    }
    // The cell's text grew: it is one text however many tags it runs across.
    void TextGrew() {
        if (text.size() > limits.textBytes) throw guard.Refusal("the page", Limit::TextBytes);
        cells.CheckRoom(text.size());
    }
    void EndCell() {
        if (!inCell) return;
        inCell = false;
        cells.Set(static_cast<std::uint64_t>(row), column, std::move(text));
        text.clear();
        space = false;
        column += span;
    }
};

std::string_view Name(const xmlChar* name) { return reinterpret_cast<const char*>(name); }

// A browser reads a column span past 1000 as 1000.
std::uint64_t ColumnSpan(const xmlChar** attributes) {
    for (; attributes && attributes[0]; attributes += 2) {
        if (Name(attributes[0]) != "colspan" || !attributes[1]) continue;
        const std::string_view value = Name(attributes[1]);
        unsigned span = 0;
        std::from_chars(value.data(), value.data() + value.size(), span);
        return std::clamp(span, 1u, 1000u);
    }
    return 1;
}

void TableElementStarts(void* context, const xmlChar* element, const xmlChar** attributes) {
    auto& page = *static_cast<TablePage*>(context);
    if (page.failure) return;
    try {
        // The parser holds every element still open; it closes many of its own, so its count is the depth.
        std::uint64_t attributeCount = 0;
        for (const xmlChar** attribute = attributes; attribute && attribute[0]; attribute += 2) ++attributeCount;
        const auto depth = static_cast<std::uint64_t>(std::max(page.parser->nameNr, 0));
        Limit passed = page.guard.Element(depth, attributeCount);
        if (passed == Limit::None) passed = page.guard.Tag(*page.parser);
        if (passed != Limit::None) throw page.guard.Refusal("the page", passed);
        const std::string_view name = Name(element);
        if (name == "tr") {
            page.EndCell();
            ++page.row;
            page.column = 0;
        } else if (name == "td" || name == "th") {
            page.EndCell();
            if (page.row < 0) page.row = 0;
            page.inCell = page.anyCell = true;
            page.span = ColumnSpan(attributes);
        } else if (name == "br" && page.inCell) {
            page.text += '\n';
            page.space = false;
            page.TextGrew();
        }
    } catch (...) {
        page.Fail();
    }
}

void TableElementEnds(void* context, const xmlChar* element) {
    auto& page = *static_cast<TablePage*>(context);
    if (page.failure) return;
    try {
        page.guard.TagDelivered();
        const std::string_view name = Name(element);
        if (name == "td" || name == "th" || name == "tr" || name == "table") page.EndCell();
    } catch (...) {
        page.Fail();
    }
}

// A cell's text as a browser shows it: runs of white space (a no-break space too) as one space,
// none at its ends.
void TableCharacters(void* context, const xmlChar* characters, int length) {
    auto& page = *static_cast<TablePage*>(context);
    if (page.failure) return;
    try {
        if (const Limit passed = page.guard.Text(static_cast<std::uint64_t>(length)); passed != Limit::None)
            throw page.guard.Refusal("the page", passed);
        if (!page.inCell) return;
        const std::string_view chunk(reinterpret_cast<const char*>(characters), static_cast<std::size_t>(length));
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            const char c = chunk[i];
            const bool noBreak = c == '\xC2' && i + 1 < chunk.size() && chunk[i + 1] == '\xA0';
            if (noBreak || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
                i += noBreak;
                page.space = !page.text.empty() && page.text.back() != '\n';
                continue;
            }
            if (page.space) page.text += ' ';
            page.space = false;
            page.text += c;
        }
        page.TextGrew();
    } catch (...) {
        page.Fail();
    }
}

// Scripts and style sheets show nothing.
void IgnoredBlock(void*, const xmlChar*, int) {}
void IgnoredMessage(void*, const char*, ...) {}

// The HTML push parser lets go of what it has read only inside texts and tags: behind comments,
// instructions and sections it keeps every byte it was given, and a page of them would stay
// whole in its buffer. Between pieces, in content, what it read is let go here, as the XML parser
// does for itself; the looking for a token's end then starts again at the token.
// The HTML parser reads past a name that found no room in its dictionary, dropping it: such a
// page is not read.
void RefuseIfNamesFull(const htmlParserCtxt& parser) {
    if (MarkupGuard::NamesFull(parser))
        throw SheetError(Kind::Damaged, "the page names more elements and attributes than " +
                                            std::to_string(MarkupGuard::kNameBytes) + " bytes hold");
}

void LetGoOfReadInput(htmlParserCtxt& parser) {
    constexpr std::ptrdiff_t kKeptBehind = 64 << 10;
    if (parser.instate != XML_PARSER_CONTENT || !parser.input || !parser.input->buf || !parser.input->cur ||
        parser.input->cur - parser.input->base < kKeptBehind)
        return;
    xmlParserInputShrink(parser.input);
    parser.checkIndex = 0;
}

// The length of `bytes` before their last character, which a piece may have cut short.
std::size_t BeforeLastCharacter(std::string_view bytes, bool utf8) {
    if (bytes.empty()) return 0;
    if (!utf8) return qlk::gbk::CharAlignedLength(bytes, bytes.size() - 1);
    std::size_t at = bytes.size() - 1;
    while (at > 0 && bytes.size() - at < 4 && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80) --at;
    return at;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether the page's bytes after a byte-order mark are UTF-8 throughout, read in pieces; a NUL
// byte anywhere makes the file binary data, no page.
bool PageIsUtf8(FilePieces& file, const SheetLimits& limits) {
    // A piece, and the last character of the one before, which it may have cut.
    constexpr std::size_t kCarried = 4;
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(1 << 20, file.Size()));
    std::vector<char> buffer(kCarried + piece);
    std::size_t carried = 0;
    bool utf8 = true, first = true;
    while (true) {
        ThrowIfCancelled(limits);
        const std::size_t read = file.Read(buffer.data() + carried, piece);
        std::string_view bytes(buffer.data(), carried + read);
        if (bytes.find('\0', carried) != std::string_view::npos)
            throw SheetError(Kind::Unknown, "binary data, no spreadsheet");
        if (first && bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
        first = false;
        if (read == 0) return utf8 && qlk::gbk::IsValidUtf8(bytes);
        const std::size_t whole = BeforeLastCharacter(bytes, true);
        utf8 = utf8 && qlk::gbk::IsValidUtf8(bytes.substr(0, whole));
        carried = bytes.size() - whole;
        std::memmove(buffer.data(), bytes.data() + whole, carried);
    }
}

Sheet ReadHtmlTables(FilePieces& file, const SheetLimits& limits) {
    // The page's own charset is not trusted: UTF-8 when the bytes are, otherwise GBK.
    const bool utf8 = PageIsUtf8(file, limits);
    file.Rewind();
    SheetBuilder cells(limits, true);
    TablePage page{cells, limits};
    htmlSAXHandler handler{};
    handler.startElement = TableElementStarts;
    handler.endElement = TableElementEnds;
    handler.characters = TableCharacters;
    handler.ignorableWhitespace = TableCharacters;
    handler.cdataBlock = IgnoredBlock;
    handler.warning = IgnoredMessage;
    handler.error = IgnoredMessage;
    std::unique_ptr<htmlParserCtxt, void (*)(htmlParserCtxtPtr)> parser(
        htmlCreatePushParserCtxt(&handler, &page, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8), htmlFreeParserCtxt);
    if (!parser) throw std::bad_alloc();
    page.parser = parser.get();
    htmlCtxtUseOptions(parser.get(), HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                         HTML_PARSE_IGNORE_ENC);
    MarkupGuard::BoundNames(*parser);
    // Read and decoded piece by piece as the parser takes it, never held whole; a character a
    // piece cuts goes with the next one. After each piece the parser's state is checked.
    std::string bytes, decoded;
    bool first = true;
    while (!page.failure) {
        ThrowIfCancelled(limits);
        const std::size_t carried = bytes.size();
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(page.guard.NextPiece(*parser), file.Left()));
        bytes.resize(carried + size);
        bytes.resize(carried + file.Read(bytes.data() + carried, size));
        if (first && bytes.starts_with(kByteOrderMark)) bytes.erase(0, kByteOrderMark.size());
        first = false;
        const bool end = bytes.size() == carried;
        const std::size_t whole = end ? bytes.size() : BeforeLastCharacter(bytes, utf8);
        std::string_view piece = std::string_view(bytes).substr(0, whole);
        if (!utf8) {
            decoded = qlk::gbk::ToUtf8(piece);
            piece = decoded;
        }
        // The parser's look-ahead for a tag's end resumes past quotes it forgot it was in, and
        // would wait for a later tag: it looks again from the tag's start.
        if (parser->instate == XML_PARSER_START_TAG) parser->checkIndex = 0;
        if (!piece.empty()) htmlParseChunk(parser.get(), piece.data(), static_cast<int>(piece.size()), 0);
        bytes.erase(0, whole);
        if (page.failure || end) break;
        RefuseIfNamesFull(*parser);
        LetGoOfReadInput(*parser);
        if (const Limit passed = page.guard.Held(*parser); passed != Limit::None)
            throw page.guard.Refusal("the page", passed);
    }
    if (!page.failure) htmlParseChunk(parser.get(), nullptr, 0, 1);
    if (page.failure) std::rethrow_exception(page.failure);
    RefuseIfNamesFull(*parser);
    page.EndCell();
    if (!page.anyCell) throw SheetError(Kind::Unknown, "a web page without a table");
    return cells.Take();
}

// ---- markup: web pages and XML spreadsheets, read from their files in pieces

Sheet ReadXmlSpreadsheetFile(FilePieces& file, const SheetLimits& limits) {
    SheetBuilder cells(limits, true);
    const std::string name = std::filesystem::path(file.Path()).filename().string();
    ReadXmlSpreadsheet(
        name, limits,
        [&]() -> XmlPart::Source {
            file.Rewind();
            return [&](char* buffer, std::size_t size) { return file.Read(buffer, size); };
        },
        [&](std::uint64_t row, std::uint64_t column, std::string text) { cells.Set(row, column, std::move(text)); });
    return cells.Take();
}

// The cells of a file of markup, read as the parser takes it; nothing for a file of another kind.
std::optional<Sheet> ReadMarkupFile(const std::string& path, const SheetLimits& limits) {
    FilePieces file(path, limits);
    std::string head(4 << 10, '\0');
    head.resize(file.Read(head.data(), head.size()));
    file.Rewind();
    if (LooksLikeXmlSpreadsheet(head)) return ReadXmlSpreadsheetFile(file, limits);
    if (LooksLikeWebPage(head)) return ReadHtmlTables(file, limits);
    return std::nullopt;
}

}  // namespace

Sheet::Sheet(std::vector<std::vector<std::string>> rows) {
    SheetLimits unbounded;
    unbounded.heldBytes = UINT64_MAX;
    SheetBuilder cells(unbounded, false);
    for (std::size_t row = 0; row < rows.size(); ++row)
        for (std::size_t column = 0; column < rows[row].size(); ++column)
            cells.Set(row, column, std::move(rows[row][column]));
    *this = cells.Take();
}

const std::string& Sheet::Cell(int row, int column) const {
    if (row < 1 || column < 1) return kEmpty;
    const Place wanted{static_cast<std::uint32_t>(row - 1), static_cast<std::uint32_t>(column - 1), 0};
    const auto at = std::lower_bound(places_.begin(), places_.end(), wanted, [](const Place& a, const Place& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    return at != places_.end() && at->row == wanted.row && at->column == wanted.column ? texts_[at->text] : kEmpty;
}

void Sheet::RowCells(int row, int columns, std::vector<const std::string*>& cells) const {
    cells.assign(static_cast<std::size_t>(std::max(columns, 0)), &kEmpty);
    if (row < 1) return;
    const auto wanted = static_cast<std::uint32_t>(row - 1);
    auto at = std::lower_bound(places_.begin(), places_.end(), wanted,
                               [](const Place& place, std::uint32_t r) { return place.row < r; });
    for (; at != places_.end() && at->row == wanted && at->column < cells.size(); ++at)
        cells[at->column] = &texts_[at->text];
}

int Sheet::ColumnCount(int row) const {
    if (row < 1) return 0;
    const auto after = std::upper_bound(places_.begin(), places_.end(), static_cast<std::uint32_t>(row - 1),
                                        [](std::uint32_t r, const Place& place) { return r < place.row; });
    return after == places_.begin() || (after - 1)->row != static_cast<std::uint32_t>(row - 1)
               ? 0
               : static_cast<int>((after - 1)->column) + 1;
}

std::string NumberText(double value) {
    if (!std::isfinite(value)) return value != value ? "NaN" : (value > 0 ? "INF" : "-INF");
    // A spreadsheet keeps 15 significant digits of a number; the binary fraction's tail beyond
    // them (44333.920000000006) is no digit of the value.
    char buffer[64];
    const char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (const char c : scientific.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exponent = 0;
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'), end, exponent);
    if (digits == "0") return "0";
    std::string text = negative ? "-" : "";
    if (exponent < 0) {
        text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        text += digits.size() > whole ? digits.substr(0, whole) + "." + digits.substr(whole)
                                      : digits + std::string(whole - digits.size(), '0');
    }
    if (text.size() <= 24) return text;
    // Far from 1 the exponent form is the shorter.
    text = digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "");
    return (negative ? "-" : "") + text + "e" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

std::string DateText(double serial, bool date1904, DateForm form) {
    using namespace std::chrono;
    // The 1900 system counts from 1899-12-30 (for every date after February 1900).
    const double days = serial + (date1904 ? 1462 : 0);
    // Spreadsheets know no date before their first day or after 9999-12-31: such a serial is a number.
    constexpr long long kLastDay = 2'958'465;
    if (!(serial >= 0 && days < kLastDay + 1)) return NumberText(serial);
    long long seconds = std::llround((form.kind == DateForm::Date ? days : serial) * 86400.0);
    if (form.kind != DateForm::Date && form.kind != DateForm::None) {
        // Time counts the same in either date system; a time of day leaves the days out.
        const long long total = form.kind == DateForm::TimeOfDay ? seconds % 86400 : seconds;
        const int width = std::clamp<int>(form.width, 1, 15);
        char text[80];
        switch (form.kind) {
        case DateForm::ElapsedHours:
            std::snprintf(text, sizeof text, "%0*lld:%02lld:%02lld", width, total / 3600, total / 60 % 60, total % 60);
            break;
        case DateForm::ElapsedMinutes:
            std::snprintf(text, sizeof text, "%0*lld:%02lld", width, total / 60, total % 60);
            break;
        case DateForm::ElapsedSeconds: std::snprintf(text, sizeof text, "%0*lld", width, total); break;
        default:
            std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
            break;
        }
        return text;
    }
    const long long wholeDays = seconds / 86400;
    if (wholeDays > kLastDay) return NumberText(serial);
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
    const qlk::gbk::TextFileBytes text = qlk::gbk::ClassifyTextFile(bytes);
    return qlk::gbk::TextFileText(text.bytes, text.utf8);
}

Sheet DelimitedSheet(std::string_view text, const SheetLimits& limits, char delimiter, const FieldDecoder& decode) {
    if (delimiter == '\0') {
        const std::string_view firstLine = text.substr(0, text.find_first_of("\r\n"));
        const bool tabs =
            firstLine.find('\t') != std::string_view::npos && firstLine.find(',') == std::string_view::npos;
        delimiter = tabs ? '\t' : ',';
    }
    DelimitedReader reader(text, delimiter, kMaxDelimitedFields, limits.textBytes);
    SheetBuilder cells(limits, false);
    DelimitedRecord record;
    for (std::size_t row = 0; reader.Next(record); ++row) {
        ThrowIfCancelled(limits);
        // Empty fields count too: a line of 30 MB of commas is no record.
        if (reader.Cut())
            throw SheetError(
                Kind::TooLarge,
                "line " + std::to_string(row + 1) + " has more than " + std::to_string(kMaxDelimitedFields) + " fields",
                Limit::Columns, kMaxDelimitedFields);
        for (std::size_t column = 0; column < record.size(); ++column)
            cells.Set(row, column, decode ? decode(record[column]) : std::move(record[column]));
    }
    return cells.Take();
}

namespace {

Sheet ReadSheet(const std::string& path, const SheetLimits& limits) {
    // An old workbook is told by its first bytes: the reader program reads it from the file, so
    // it is never held here.
    constexpr std::string_view kCompoundFile = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (ReadFile(path, limits, kCompoundFile.size()) == kCompoundFile) {
        ThrowIfCancelled(limits);
        return ReadBiff(path, limits);
    }
    if (std::optional<Sheet> markup = ReadMarkupFile(path, limits)) return std::move(*markup);
    const std::string bytes = ReadFile(path, limits);
    ThrowIfCancelled(limits);
    if (std::string_view(bytes).starts_with("PK\x03\x04")) return ReadXlsx(bytes, limits);
    if (bytes.find('\0') != std::string::npos) throw SheetError(Kind::Unknown, "binary data, no spreadsheet");
    return DelimitedSheet(TextFileToUtf8(bytes), limits);
}

}  // namespace

void SetXlsReaderProgram(const std::string& path) {
    std::lock_guard lock(XlsReaderMutex());
    XlsReaderPath() = path;
}

std::string XlsReaderProgram() {
    {
        std::lock_guard lock(XlsReaderMutex());
        if (!XlsReaderPath().empty()) return XlsReaderPath();
    }
    // Beside the running program, whatever folder the program's data is in.
    std::error_code error;
    return (std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / kXlsReaderFile).string();
}

Sheet OpenSheet(const std::string& path, const SheetLimits& limits) {
    try {
        return ReadSheet(path, limits);
    } catch (const std::bad_alloc& e) {
        throw SheetError(Kind::TooLarge, std::string("memory ran out: ") + e.what(), Limit::Memory);
    } catch (const std::length_error& e) {
        throw SheetError(Kind::TooLarge, std::string("memory ran out: ") + e.what(), Limit::Memory);
    }
}

}  // namespace qlk::sheet
