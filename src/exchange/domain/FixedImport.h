#pragma once
// The fixed-format import run: the file read and decoded once, its lines made into order rows,
// each row keyed, timed, given its contents text and region district, and stored in batches on
// the run's own connection to the order file. Runs on the import worker; the window work around
// it belongs to the caller.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "exchange/domain/CellsOverLines.h"
#include "exchange/domain/ImportRow.h"
#include "exchange/domain/OrderRowWriter.h"
#include "platform/text/TextFile.h"

namespace qlk::exchange {

// What the run reads of the windows, taken on the UI thread before it starts.
struct FixedImportSettings {
    std::string path;  // the file to import
    std::filesystem::path orderFile;
    std::string shop;  // the one the seller works in
    std::int64_t serverClockBase = 0;
    // Gives a row its package-contents text (内件信息) from its goods columns as they stand at
    // that point of the row; it may put the goods' short name into 品名.
    std::function<void(ImportRow& row)> addContents;
    // Once the file is read through, before the seller is asked anything: whether the run may
    // import the file, known as `identity` (FileIdentity), beside other runs of it (MayImportFile).
    // Without it the run may.
    std::function<bool(const std::string& identity)> mayImport;
    // Asks the seller a question of the file's lines before anything is stored (否 the default
    // button where `noByDefault`; 取消 offered too where `cancel`): true for 是, false for 否,
    // nothing for 取消 or when the run is to end. Without it every question is answered 是.
    std::function<std::optional<bool>(const std::string& question, bool noByDefault, bool cancel)> ask;
};

struct FixedImportOutcome {
    bool shortFile = false;  // fewer than 6 bytes, or unreadable: nothing was read
    bool tooLarge = false;   // past kFixedFormatFileLimit: nothing was read
    int rowsTaken = 0;       // order lines the file gave
    int rowsStored = 0;      // rows committed to the order file
    // Order lines the order file held already, which the seller chose to skip.
    int skipped = 0;
    // The seller chose to store nothing of the file, or the run was ended while asked, or it may
    // not import the file beside another run of it.
    bool declined = false;
    // The order file could not be opened for the run (its connection, row writer or region
    // table): no row was written.
    bool notStarted = false;
    std::string fileInImport;  // not started: another run imports a file of this name
    // A failure ended the run: the file line of the first row not stored and the technical
    // reason.
    int failedLine = 0;
    std::string failure;
    bool diskFull = false;  // a failure found no room on the disk
    // The run's end could not be recorded: the rows it stored are taken out before this
    // program's next import or at the next start.
    bool takenOut = false;
    // Bytes left out or replaced, and words of the other encoding read in the file; the recipients
    // of the orders on the lines named there, each once.
    qlk::text::DecodingFindings decoding;
    std::vector<std::string> badLineOrders;
    // A field of this line passed kFixedFormatFieldLimit: the rows before it were stored.
    int longFieldLine = 0;
    RefusedValues refused;  // values their columns could not take, left out
    bool Failed() const { return failedLine > 0; }
};

inline constexpr std::uint64_t kFixedFormatFileLimit = 64ull << 20;

// Called with the number of rows taken so far, at most every `progressMs`, and at the end.
using ImportProgress = std::function<void(int rowsTaken)>;

// Progress is shown at most this often.
inline constexpr int kImportProgressMs = 100;
// Rows are stored in transactions of at most this many milliseconds: other work on the order file
// waits for no longer. A commit's syncs cost as much after a few rows as after many, so the rows
// bound only keeps what a batch holds of its rows (their lines and content keys) small where a
// quick machine makes many in that time.
inline constexpr int kImportBatchRows = 10000;
inline constexpr int kImportBatchMs = 500;

class FixedFormatReader;

// What a fixed-layout file's reading leaves to the seller, asked in turn through `ask` before
// anything is stored: a cell over lines a stray quote may have made (否 stores nothing), then its
// doubtful lone line breaks, those of whole order lines apart (否 keeps them in their cells, the
// second asked with the orders the first answer leaves). False where nothing is to be stored.
bool SettleFixedFormatDoubts(FixedFormatReader& file, const AskReading& ask);

FixedImportOutcome RunFixedImport(const FixedImportSettings& settings, const ImportProgress& progress,
                                  const std::atomic<bool>* stop = nullptr);

}  // namespace qlk::exchange
