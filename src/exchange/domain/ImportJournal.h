#pragma once
// What an import run has stored, kept in the order file beside its rows: each slice's rows are
// recorded, as ranges of their ids with a digest of each row as stored, in the slice's own
// transaction, and the run's end takes the record out in its last one. So a record outlives only
// a run that was cut off (a kill, a crash, a power cut), and the next start of its machine takes
// that run's rows out again: importing the file anew then gives each order once. A run whose end
// cannot be recorded (a full disk) is taken out likewise, by its own program before its next
// import, or at the next start. A row that
// changed since the import wrote it (merged with another order, numbered, printed, shipped,
// edited) stays, and with it every row of its order. A run whose program is not proven ended
// (another computer's, one whose life lock cannot be read or is not the file it locked) is left
// alone, unless the user says it ended. A run records itself as it begins, so one file is
// imported by one run at a time. The orders a run stored
// in part (lines stored before the last of their order came, which the run then did not reach)
// are recorded with its rows and outlive its end, so that importing a file that holds them again
// can give them the lines they lack; an undo takes the records of the orders it takes out.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/LifeLock.h"
#include "platform/text/SysUtils.h"

class TADOConnection;
class Variant;

namespace qlk::exchange {

// Between two transactions of a run the order file is left alone this long, so a program that
// waits for it (a start, another computer) gets its turn instead of only ever finding the next
// transaction begun.
inline constexpr int kImportPauseMs = 20;

// Whether importing the same orders again asks to skip those the order file holds already, as
// both import roads do; an undo's message then says the kept orders can be skipped.
enum class ImportAgain { AsksToSkipStored, StoresAgain };

// A file as its runs are recorded: by its name for the user, and for the look-ups by what it is
// known by (FileIdentity), or its name where that is not known. A record kept without an identity
// of its own (by an older program) is known by its name alone.
struct RecordedFile {
    std::string name, identity;
    bool operator==(const RecordedFile&) const = default;
};
// The file at `path` known by `identity`, or by its name when none is given.
RecordedFile FileToImport(const std::string& path, const std::string& identity);

// Another run has recorded the file: the import must not begin.
class EFileInImport : public Exception {
public:
    explicit EFileInImport(const std::string& file)
        : Exception("another run imports " + file + ", or has yet to be taken out"), file_(file) {}
    const std::string& File() const { return file_; }

private:
    std::string file_;
};
// What the user is told when another run imports the file named `file`.
std::string FileInImportText(const std::string& file);

class ImportJournal {
public:
    // Raises ESchemaMissing when the order file has no journal yet (an older layout): the
    // import cannot keep its record and must not begin. Records the run as begun, with no rows,
    // unless the order file holds a record of the same file (RecordedFile; EFileInImport). Holds this
    // program's life lock beside the order file while it lives, so other programs see the run live.
    // `identity`: what the file is known by, under any name (FileIdentity), and the run's records
    // of orders in part with it; the file's name when none is given.
    ImportJournal(TADOConnection& orders, const std::string& path, ImportAgain again, const std::string& identity = {});
    ~ImportJournal();
    ImportJournal(const ImportJournal&) = delete;
    ImportJournal& operator=(const ImportJournal&) = delete;

    // A row the open transaction inserted, with its columns and values as they were bound: its
    // digest follows from them where SQLite stores them as they are, without reading the row.
    // `columnSet`, when not 0, is the same number for the same columns each time (the writer's
    // statement), so they need not be compared again.
    void Added(long long id, const std::vector<const std::string*>& columns, const std::vector<const Variant*>& values,
               std::uint64_t columnSet = 0);
    // A row the open transaction inserted, read back for its digest.
    void Added(long long id);
    // The open transaction stored lines of order `number` while more of its lines are to come:
    // the order stays in part until its last line is stored. `lines`: the digests of the lines
    // stored (GoodsDigest), which importing them again, from any file, leaves out.
    void StoredInPart(const std::string& number, const std::string& lines);
    // The open transaction stored the last line of order `number`, which was in part.
    void StoredWhole(const std::string& number);
    // Commits the open transaction with the record of its rows, or, when the run ends with
    // it, with the run's record taken out.
    void Commit(bool runEnds);
    // Rolls the open transaction back (if it is still open) with the rows it had.
    void RollBack();
    // The run ended outside a transaction: its record is taken out in one of its own. False when
    // that failed (logged): the record stays, and the run's rows are taken out before this
    // program's next import or at the next start.
    bool End() noexcept;
    // The file's name, as the records keep it.
    const std::string& File() const { return file_.name; }
    const std::string& Identity() const { return file_.identity; }
    // Whether a run of this program left its record so in `orderFile`, and no undo took it out
    // since.
    static bool RecordLeftBehind(const std::filesystem::path& orderFile);

private:
    struct IdRange {
        long long first, last;
        std::string digests;  // of its rows in id order
    };
    struct Layout;

    void Record(long long id, std::string digest);

    TADOConnection& orders_;
    RecordedFile file_;
    bool skipOffered_ = false;
    // The order table's columns, the ones the digests cover, separated by commas.
    std::string columnList_;
    std::shared_ptr<const qlk::os::LifeLock> life_;
    std::string lock_;  // the file the life lock is on
    std::unique_ptr<Layout> layout_;
    std::vector<IdRange> slice_;
    bool recorded_ = false;  // the run's record is in the file, from its begin to its end
    // Records of orders in part that this run keeps as its own: in the open transaction, and
    // committed.
    bool partsPending_ = false;
    bool partsRecorded_ = false;
};

// A cut-off run of this machine whose rows the start took out.
struct UndoneImport {
    std::string file;
    int orders = 0;  // taken out, an order of several lines once
    // The order numbers (订单号), each once, of the run's orders kept since a row of theirs
    // changed after the import.
    std::vector<std::string> keptNumbers;
    bool skipOffered = false;  // importing its file again asks whether to skip the kept orders
    bool storedRows = false;   // it recorded rows: it had stored some before it was cut off
};

// Which recorded runs an undo takes out.
enum class RunsToUndo {
    CutOff,             // those whose program has ended
    LeftByThisProgram,  // this program's, whose end it could not record: none of them goes on
    Every,              // all of them: in a copy of the order file no run goes on
    EndedByTheUser,     // those not seen running: the user says their program ended
};

// Takes out, in one transaction, the rows and records of every run whose program is proven ended
// (qlk::core::Station::LifeOf): a run whose program cannot be told ended stays; of `file` only,
// when one is given.
// Raises ESchemaMissing when the order file has no journal, EDatabaseError when the file
// cannot be written (nothing is then taken out).
std::vector<UndoneImport> UndoCutOffImports(TADOConnection& orders, RunsToUndo which = RunsToUndo::CutOff,
                                            const std::optional<RecordedFile>& file = std::nullopt);

// How many orders of the file known as `identity` (ImportJournal::Identity) the order file holds in
// part.
int OrdersInPart(TADOConnection& orders, const std::string& identity);

// What a file is known by to importing it again: its content (qlk::sheet::FileDigest) and the
// shop it is imported under. A renamed copy is the same file; another file under the same name,
// or the same file under another shop, is another.
std::string FileIdentity(const std::string& digest, const std::string& shop);

// What the start tells the user of one undone run.
std::string UndoneImportText(const UndoneImport& undone);

// The files of recorded runs whose programs can be told neither running nor ended (their life
// lock is missing or cannot be read): such a run may still go on, so its rows stay.
std::vector<RecordedFile> ImportsPerhapsRunning(TADOConnection& orders);
// What the start tells the user of such a run.
std::string ImportPerhapsRunningText(const std::string& file);
// What the start asks of such a run: 是 takes it out (RunsToUndo::EndedByTheUser), 否 (the default)
// keeps it.
std::string ImportPerhapsRunningQuestion(const std::string& file);
// What an import of the file asks of such a run of the same file: 是 takes it out and the
// import goes on, 否 (the default) stores nothing.
std::string ImportFilePerhapsRunningQuestion(const std::string& file);

// How the recorded runs of `file` stand, for an import of it about to begin: Held when one is seen
// running, else Unknown when one cannot be told running or ended, else Free; with the name that
// run's records keep (a copy of the file may have another). Nothing when none is recorded. Raises
// ESchemaMissing when the order file has no journal.
struct RunsOfFile {
    qlk::os::LifeState state;
    std::string name;
};
std::optional<RunsOfFile> ImportOfFile(TADOConnection& orders, const RecordedFile& file);

}  // namespace qlk::exchange
