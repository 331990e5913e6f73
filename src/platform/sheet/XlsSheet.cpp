#include <bit>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/os/AddressSanitizer.h"
#include "platform/os/Log.h"
#include "platform/os/Process.h"
#include "platform/sheet/SheetBuilder.h"
#include "platform/sheet/SheetFormats.h"
#include "platform/sheet/XlsChannel.h"

namespace qlk::sheet {

using Kind = SheetError::Kind;
using Limit = SheetError::Limit;

namespace {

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
    case kMerged: return fixed(17);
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
    case kMerged: cells.builder.Merge(row, column, GetNumber(record.data(), 4), GetNumber(record.data() + 4, 4)); break;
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
    // A record takes its text's bytes and fewer beside them than its cell takes here, so the
    // cells reach their bounds before the reader does; a refusal's reason is short.
    const std::uint64_t records = std::min<std::uint64_t>(limits.heldBytes, UINT64_MAX / 4) +
                                  2 * std::min<std::uint64_t>(limits.roomBytes, UINT64_MAX / 4);
    run.arguments = {path, std::to_string(records)};
    run.outputCap = static_cast<std::size_t>(std::min<std::uint64_t>(records + (64 << 10), SIZE_MAX / 2));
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

}  // namespace qlk::sheet
