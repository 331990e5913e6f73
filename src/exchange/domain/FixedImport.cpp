#include "exchange/domain/FixedImport.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "exchange/domain/CellsOverLines.h"
#include "exchange/domain/FixedFormat.h"
#include "exchange/domain/ImportJournal.h"
#include "exchange/domain/ImportKeys.h"
#include "exchange/domain/OrderRowWriter.h"
#include "exchange/domain/RegionTable.h"
#include "exchange/domain/StoredOrderNumbers.h"
#include "platform/os/Files.h"
#include "platform/data/ADO.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/sheet/DecodedFile.h"
#include "platform/sheet/TextSource.h"
#include "platform/text/SysUtils.h"

namespace qlk::exchange {

namespace {

using Clock = std::chrono::steady_clock;

// The decoded text kept for the reader's passes at most.
constexpr std::size_t kKeptTextBytes = 16u << 20;

bool Since(Clock::time_point start, Clock::time_point now, int ms) {
    return now - start >= std::chrono::milliseconds(ms);
}

// Rows that wait for the next transaction, packed one after another in blocks of bytes: a row
// made during the pause costs the bytes of its values, not room of its own that the system must
// first provide, and a block once filled is not copied again.
class WaitingRows {
public:
    bool Empty() const { return filled_ == 0; }
    // The file line of the first row waiting.
    int FirstLine() const { return firstLine_; }

    void Add(const ImportRow& row, std::uint64_t content) {
        contents_.push_back(content);
        // Rows mostly have the columns of the row before them: their names go once.
        const auto& columns = row.Columns();
        const bool sameNames =
            !Empty() && columns.size() == lastNames_.size() &&
            std::equal(columns.begin(), columns.end(), lastNames_.begin(),
                       [](const auto& column, const std::string& name) { return column.first == name; });
        if (!sameNames) {
            lastNames_.clear();
            for (const auto& column : columns) lastNames_.push_back(column.first);
        }
        if (Empty()) firstLine_ = row.sourceLine;
        // A row goes straight into the block; one that might not fit begins the next.
        if (filled_ == 0 || blocks_[filled_ - 1].capacity() - blocks_[filled_ - 1].size() < kRowRoom) {
            if (filled_ == blocks_.size()) blocks_.emplace_back().reserve(kBlockBytes);
            ++filled_;
        }
        row.PackInto(blocks_[filled_ - 1], !sameNames);
    }

    // Calls `take` with each row in the order they came, made again in `room`, and its content
    // key; none waits after it, even when `take` throws.
    template <typename Take>
    void TakeEach(ImportRow& room, Take&& take) {
        // The blocks keep their room for the rows of the next pause.
        std::swap(blocks_, taking_);
        std::swap(contents_, takingContents_);
        contents_.clear();
        const std::size_t blocks = std::exchange(filled_, 0);
        for (std::string& block : blocks_) block.clear();
        std::size_t row = 0;
        for (std::size_t b = 0; b < blocks; ++b)
            for (std::size_t at = 0; at < taking_[b].size();) {
                room.UnpackFrom(taking_[b], at);
                take(room, takingContents_[row++]);
            }
    }

private:
    static constexpr std::size_t kBlockBytes = 1 << 20;
    // Room a row mostly takes at most; a longer one makes its block grow.
    static constexpr std::size_t kRowRoom = 64 << 10;

    std::vector<std::string> lastNames_;  // of the row added before it
    std::vector<std::string> blocks_, taking_;
    std::vector<std::uint64_t> contents_, takingContents_;  // of the rows, in their order
    std::size_t filled_ = 0;                                // blocks in use, none while no row waits
    int firstLine_ = 0;
};

// The content keys of the file's lines that the order file holds already and the seller chose to
// skip: those this file or a copy of it brought, and those another file brought where the seller
// says they are the same orders. Nothing when the run is to end. Raises EDatabaseError when the
// order file cannot be read.
std::optional<std::unordered_set<std::uint64_t>> StoredLinesToSkip(TADOConnection& orders,
                                                                   const FixedFormatReader::LineKeys& lines,
                                                                   const std::string& identity,
                                                                   const FixedImportSettings& settings) {
    std::unordered_set<std::uint64_t> skip, alike;
    StoredAlready stored;
    for (auto& [place, known] : KeysOfContents(orders, lines.contents, identity)) {
        if (known.thisFile) {
            stored.lines.push_back(lines.lines[place]);
            skip.insert(lines.contents[place]);
        } else {
            stored.alike.push_back({lines.lines[place], std::move(known.key)});
            alike.insert(lines.contents[place]);
        }
    }
    if (stored.Empty()) return skip;
    std::sort(stored.lines.begin(), stored.lines.end());
    std::sort(stored.alike.begin(), stored.alike.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    const std::optional<StoredAlreadyAnswers> answers = AskStoredAlready(orders, stored, settings.ask);
    if (!answers) return std::nullopt;
    if (answers->alikeStored) skip.merge(alike);
    return skip;
}

}  // namespace

bool SettleFixedFormatDoubts(FixedFormatReader& file, const AskReading& ask) {
    const FixedFormatDoubts& doubts = file.Doubts();
    // A stray quote may have made one cell of several orders.
    if (doubts.cellOverLines) {
        const ReadingQuestion question{
            CellsOverLinesQuestion(*doubts.cellOverLines, doubts.cellsOverLines, doubts.cellHeaders, doubts.orders),
            true, doubts.orders, std::max<long long>(0, doubts.orders + doubts.cellOverLines->moreRowsByLines)};
        if (ask(question) != true) return false;
    }
    long long orders = doubts.orders;
    if (doubts.loneBreaks > 0) {
        const LoneBreaksAsked asked{doubts.loneBreakLine, doubts.loneBreaks, orders, doubts.ordersJoined};
        const std::optional<bool> apart = ask({LoneBreaksQuestion(asked), false, asked.apart, asked.joined});
        if (!apart) return false;
        if (!*apart) {
            file.JoinDoubtfulLines();
            orders = doubts.ordersJoined;
        }
    }
    if (doubts.wholeLinesBreaks > 0) {
        // Asked again of the others, with the orders the first answer leaves.
        const LoneBreaksAsked asked{doubts.wholeLinesBreakLine, doubts.wholeLinesBreaks, orders,
                                    orders - doubts.fewerJoiningWholeLines};
        const std::optional<bool> apart = ask({LoneBreaksQuestion(asked), false, asked.apart, asked.joined});
        if (!apart) return false;
        if (!*apart) file.JoinWholeLines();
    }
    return true;
}

FixedImportOutcome RunFixedImport(const FixedImportSettings& settings, const ImportProgress& progress,
                                  const std::atomic<bool>* stop) {
    FixedImportOutcome outcome;
    // The file is read in pieces as its lines are taken.
    qlk::sheet::SheetLimits limits;
    limits.fileBytes = kFixedFormatFileLimit;
    std::optional<qlk::sheet::FilePieces> bytes;
    std::optional<qlk::sheet::DecodedFile> text;
    try {
        bytes.emplace(settings.path, limits);
        if (bytes->Size() >= 6) text.emplace(*bytes, limits);
    } catch (const qlk::sheet::SheetError& e) {
        qlk::os::LogSwallowed("fixed-format import could not read its file", e);
        outcome.tooLarge = e.kind() == qlk::sheet::SheetError::Kind::TooLarge;
    }
    if (outcome.tooLarge) return outcome;
    if (!text) {
        outcome.shortFile = true;
        return outcome;
    }
    // The reader goes through the text several times before it makes the orders: a file of a
    // usual size is decoded once.
    qlk::sheet::KeptText kept(*text, kKeptTextBytes);
    FixedFormatReader file(kept, settings.path);
    // The reader has read the file through: it is known by the bytes it read.
    std::string identity;
    try {
        identity = FileIdentity(bytes->Digest(), settings.shop);
    } catch (const qlk::sheet::SheetError& e) {
        // Its records then know it by its name.
        qlk::os::LogSwallowed("fixed-format import could not take its file's digest", e);
    }
    if (settings.mayImport && !settings.mayImport(identity)) {
        outcome.declined = true;
        return outcome;
    }
    const AskReading ask = [&settings](const ReadingQuestion& question) -> std::optional<bool> {
        return settings.ask ? settings.ask(question.text, question.noByDefault, false) : true;
    };
    if (!SettleFixedFormatDoubts(file, ask)) {
        outcome.declined = true;
        return outcome;
    }

    TADOConnection connection;
    std::optional<TADOWriteCache> writeCache;
    std::optional<OrderRowWriter> writer;
    std::optional<RegionTable> regions;
    std::optional<ImportJournal> journal;
    std::unordered_set<std::uint64_t> skip;
    try {
        connection.SetConnectionString(settings.orderFile.string());
        connection.Open();
        writeCache.emplace(connection);
        std::optional<std::unordered_set<std::uint64_t>> held =
            StoredLinesToSkip(connection, file.Lines(), identity, settings);
        if (!held) {
            outcome.declined = true;
            return outcome;
        }
        skip = std::move(*held);
        writer.emplace(connection);
        regions.emplace(connection);
        file.UseRegions(*regions);
        journal.emplace(connection, settings.path, ImportAgain::AsksToSkipStored, identity);
    } catch (const EFileInImport& e) {
        qlk::os::LogSwallowed("fixed-format import could not start", e);
        outcome.notStarted = true;
        outcome.fileInImport = e.File();
        outcome.failure = e.what();
        return outcome;
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("fixed-format import could not start", e);
        outcome.notStarted = true;
        outcome.failure = e.what();
        return outcome;
    }
    ImportKeys& keys = SharedImportKeys();
    keys.BeginRun();

    // File lines of the rows written since the last commit, and their keys by their content: a
    // lost transaction loses them.
    std::vector<int> pending;
    ContentKeyRecords contentKeys;
    std::int64_t timeSeconds = -1;
    std::string timeText;
    // Between two transactions the file is left alone for a moment; the rows made meanwhile wait
    // here and go first into the next one.
    WaitingRows waiting;
    ImportRow waitingRoom;
    Clock::time_point batchStart = Clock::now(), shown = Clock::now(), resume = Clock::now();
    int failingLine = 0;
    // Writes the rows made meanwhile, then `row`. A failure leaves the rows it did not write
    // behind: the user goes on from the first of them.
    auto store = [&](const ImportRow* row, std::uint64_t content) {
        if (!waiting.Empty()) failingLine = waiting.FirstLine();
        if (!connection.InTransaction()) {
            connection.BeginTrans();
            batchStart = Clock::now();
        }
        auto write = [&](const ImportRow& next, std::uint64_t nextContent) {
            failingLine = next.sourceLine;
            writer->Insert(next, &*journal);
            // A line of this content, from any file, is known by this row's key.
            contentKeys.Add(nextContent, next.Text("订单号"));
            pending.push_back(next.sourceLine);
        };
        waiting.TakeEach(waitingRoom, write);
        if (row) write(*row, content);
    };
    auto commit = [&](bool runEnds) {
        if (!connection.InTransaction()) return;
        if (connection.TransactionLost()) {
            // SQLite itself ended the transaction after a failure: its rows are gone.
            contentKeys.Drop();
            journal->RollBack();
            return;
        }
        contentKeys.Write(connection, journal->Identity());
        journal->Commit(runEnds);
        outcome.rowsStored += static_cast<int>(pending.size());
        pending.clear();
        resume = Clock::now() + std::chrono::milliseconds(kImportPauseMs);
    };
    // The first failure is the one the user is told of; the disk is named when any found it full.
    auto fail = [&](const std::exception& e) {
        if (outcome.failure.empty()) outcome.failure = e.what();
        outcome.diskFull = outcome.diskFull || os::IsDiskFull(e);
    };
    // The file is read through: the lines it holds bad bytes on are known, each named by the
    // recipient of the order whose lines hold it.
    const std::vector<std::size_t> badLines = text->Findings().namedBadLines;
    std::size_t nextBadLine = 0;
    std::string lastRecipient;
    auto nameBadLinesBefore = [&](std::size_t line) {
        for (; nextBadLine < badLines.size() && badLines[nextBadLine] < line; ++nextBadLine)
            if (!lastRecipient.empty() &&
                (outcome.badLineOrders.empty() || outcome.badLineOrders.back() != lastRecipient))
                outcome.badLineOrders.push_back(lastRecipient);
    };
    ImportRow row;
    // A full transaction is committed once the next row has come: the last rows of the file go
    // with the run's end, which is never recorded apart from them.
    bool batchDue = false;
    while (file.Next(row)) {
        if (stop && stop->load()) break;
        const int counter = ++outcome.rowsTaken;
        nameBadLinesBefore(static_cast<std::size_t>(row.sourceLine));
        lastRecipient = Trim(row.Text("姓名"));
        const std::uint64_t content = file.RowContent();
        if (!skip.empty() && skip.contains(content)) {
            ++outcome.skipped;
            continue;
        }
        try {
            failingLine = row.sourceLine;
            const std::uint64_t tick = GetTickCount64();
            const std::int64_t now = static_cast<std::int64_t>(tick / 1000) + settings.serverClockBase;
            const std::string key = keys.Next(counter, now, tick);
            row.Set("订单号", key);
            row.Set("tid", key);
            // The rows of one second share its text.
            if (now != timeSeconds) {
                timeSeconds = now;
                timeText = DateTimeToText(UnixToDateTime(now));
            }
            for (const char* column : {"creatime", "pay_time", "paytime"}) row.Set(column, timeText);
            if (settings.addContents) settings.addContents(row);
            if (auto country = FixedFormatCountry(regions->DistrictsOf(row.Text("城市")), row.Text("区")))
                row.Set("国家", *country);
            // One look at the clock serves the row.
            const Clock::time_point reached = Clock::now();
            if (std::exchange(batchDue, false)) {
                commit(false);
                // Made before the pause began: it waits for the next transaction with the others.
                waiting.Add(row, content);
            } else if (reached < resume) {
                waiting.Add(row, content);
            } else {
                store(&row, content);
                batchDue =
                    static_cast<int>(pending.size()) >= kImportBatchRows || Since(batchStart, reached, kImportBatchMs);
            }
        } catch (const std::exception& e) {
            fail(e);
            qlk::os::LogSwallowed("fixed-format import stopped at line " + std::to_string(failingLine), e);
            break;
        }
        if (progress && Since(shown, Clock::now(), kImportProgressMs)) {
            progress(counter);
            shown = Clock::now();
        }
    }
    // What was made before a failure stays.
    try {
        if (!waiting.Empty()) store(nullptr, 0);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("fixed-format import stopped at line " + std::to_string(failingLine), e);
        fail(e);
    }
    try {
        commit(true);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("fixed-format import: the last rows were not stored", e);
        contentKeys.Drop();
        journal->RollBack();
        fail(e);
    }
    outcome.takenOut = !journal->End();
    outcome.refused = writer->Refused();
    if (outcome.failure.empty() && !(stop && stop->load())) {
        outcome.longFieldLine = file.LongFieldLine();
        if (file.UnreadLine() > 0) {
            outcome.failure = file.ReadFailure();
            failingLine = file.UnreadLine();
        }
    }
    outcome.decoding = text->Findings();
    nameBadLinesBefore(SIZE_MAX);
    // The user goes on from the first line that is not stored.
    if (!outcome.failure.empty()) outcome.failedLine = pending.empty() ? failingLine : pending.front();
    if (progress) progress(outcome.rowsTaken);
    return outcome;
}

}  // namespace qlk::exchange
