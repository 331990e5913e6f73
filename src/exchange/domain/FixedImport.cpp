#include "exchange/domain/FixedImport.h"

#include <chrono>
#include <optional>
#include <vector>

#include "exchange/domain/FixedFormat.h"
#include "exchange/domain/ImportJournal.h"
#include "exchange/domain/ImportKeys.h"
#include "exchange/domain/ImportText.h"
#include "exchange/domain/OrderRowWriter.h"
#include "exchange/domain/RegionTable.h"
#include "platform/os/Files.h"
#include "platform/data/ADO.h"
#include "platform/os/Log.h"
#include "platform/os/System.h"
#include "platform/sheet/SheetReader.h"

namespace qlk::exchange {

namespace {

using Clock = std::chrono::steady_clock;

bool Since(Clock::time_point start, int ms) { return Clock::now() - start >= std::chrono::milliseconds(ms); }

}  // namespace

FixedImportOutcome RunFixedImport(const FixedImportSettings& settings, const ImportProgress& progress,
                                  const std::atomic<bool>* stop) {
    FixedImportOutcome outcome;
    std::optional<std::string> bytes = ReadTextFileBytes(settings.path, kFixedFormatFileLimit, outcome.tooLarge);
    if (outcome.tooLarge) return outcome;
    if (!bytes || bytes->size() < 6) {
        outcome.shortFile = true;
        return outcome;
    }
    std::optional<FixedFormatReader> reader;
    try {
        reader.emplace(qlk::sheet::TextFileToUtf8(*bytes), settings.path);
    } catch (const qlk::sheet::UnpairedQuoteError& e) {
        qlk::os::LogSwallowed("fixed-format import refused its file", e);
        outcome.unpairedQuoteLine = static_cast<int>(e.line());
        return outcome;
    }
    FixedFormatReader& file = *reader;
    bytes.reset();

    TADOConnection connection;
    std::optional<OrderRowWriter> writer;
    std::optional<RegionTable> regions;
    std::optional<ImportJournal> journal;
    try {
        connection.SetConnectionString(settings.orderFile.string());
        connection.Open();
        writer.emplace(connection);
        regions.emplace(connection);
        journal.emplace(connection, settings.path);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("fixed-format import could not start", e);
        outcome.notStarted = true;
        outcome.failure = e.what();
        return outcome;
    }
    ImportKeys& keys = SharedImportKeys();
    keys.BeginRun();

    // File lines of the rows written since the last commit: a lost transaction loses them.
    std::vector<int> pending;
    std::int64_t timeSeconds = -1;
    std::string timeText;
    // Between two transactions the file is left alone for a moment; the rows made meanwhile wait
    // here and go first into the next one.
    std::vector<ImportRow> made, storing;
    Clock::time_point batchStart = Clock::now(), shown = Clock::now(), resume = Clock::now();
    int failingLine = 0;
    // Writes the rows made meanwhile, then `row`. A failure leaves the rows it did not write
    // behind: the user goes on from the first of them.
    auto store = [&](const ImportRow* row) {
        storing.clear();
        std::swap(storing, made);
        if (!storing.empty()) failingLine = storing.front().sourceLine;
        if (!connection.InTransaction()) {
            connection.BeginTrans();
            batchStart = Clock::now();
        }
        auto write = [&](const ImportRow& next) {
            failingLine = next.sourceLine;
            writer->Insert(next, &*journal);
            pending.push_back(next.sourceLine);
        };
        for (const ImportRow& waiting : storing) write(waiting);
        if (row) write(*row);
    };
    auto commit = [&](bool runEnds) {
        if (!connection.InTransaction()) return;
        if (connection.TransactionLost()) {
            // SQLite itself ended the transaction after a failure: its rows are gone.
            journal->RollBack();
            return;
        }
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
    ImportRow row;
    while (file.Next(row)) {
        if (stop && stop->load()) break;
        const int counter = ++outcome.rowsTaken;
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
            if (Clock::now() < resume) {
                made.push_back(std::move(row));
            } else {
                store(&row);
                if (static_cast<int>(pending.size()) >= kImportBatchRows || Since(batchStart, kImportBatchMs))
                    commit(false);
            }
        } catch (const std::exception& e) {
            fail(e);
            qlk::os::LogSwallowed("fixed-format import stopped at line " + std::to_string(failingLine), e);
            break;
        }
        if (progress && Since(shown, kImportProgressMs)) {
            progress(counter);
            shown = Clock::now();
        }
    }
    // What was made before a failure stays.
    try {
        if (!made.empty()) store(nullptr);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("fixed-format import stopped at line " + std::to_string(failingLine), e);
        fail(e);
    }
    try {
        commit(true);
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("fixed-format import: the last rows were not stored", e);
        journal->RollBack();
        fail(e);
    }
    journal->End();
    outcome.refused = writer->Refused();
    // The user goes on from the first line that is not stored.
    if (!outcome.failure.empty()) outcome.failedLine = pending.empty() ? failingLine : pending.front();
    if (progress) progress(outcome.rowsTaken);
    return outcome;
}

}  // namespace qlk::exchange
