#pragma once
// Issued waybill numbers are money: this is where they are kept safe. A station claims an order
// before it asks for a number, so two programs on one order file never number one order twice;
// a number goes into its order only while the order still holds what it held when it was
// claimed; and a number that cannot go there stays in the journal table instead of being lost.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/domain/Station.h"
#include "platform/data/Variant.h"
#include "platform/os/LifeLock.h"

class TADOConnection;

namespace qlk::waybill {

using qlk::core::Station;

// A number a provider issued for an order.
struct IssuedNumber {
    long long orderId = 0;
    std::string tradeNo;  // 订单号
    int provider = 0;     // provider mode 1 to 4
    std::string templateName;
    std::string number;
    std::string time;  // yyyy-MM-dd HH:mm:ss
    // The 快递单号 the order held when the number was asked for, and whether the number goes
    // after it (one parcel of several) or in its place.
    std::string previous;
    bool appended = false;
    // Whom the number was asked for (RecipientKey) and the stamp of the data its order was read
    // from; empty and unset in a line an older version wrote.
    std::string recipient;
    std::optional<std::int32_t> stamp;
};

// The recipient an order's number is asked for, as a short key: its name, mobile and region, each
// read by its column name of shou. The journal file holds no recipient's own texts.
std::string RecipientKey(const std::function<std::string(const char* column)>& text);
// The recipient key of the stored order `orderId`; empty when the order is gone.
std::string StoredRecipientKey(TADOConnection& db, long long orderId);

// Whether the stored order of `issued` is still the order the number was asked for: of the same
// data (its stamp), under the same 订单号 and with the same recipient, as far as `issued` knows them.
enum class IssuedOrder { Same, Gone, Other };
IssuedOrder OrderOfIssued(TADOConnection& db, const IssuedNumber& issued);

// Why the journal keeps a number instead of its order.
enum class KeptReason {
    Pending,    // waiting to be written into its order
    Numbered,   // the order holds another number: another station numbered it meanwhile
    Gone,       // the order was deleted
    Parcel,     // the order counts several parcels, and the single-number path leaves its numbers alone
    Replaced,   // the order held this number before it was given a new one
    Duplicate,  // another order holds the number: one number serves one order
    Retired,    // it was asked for an order of other data (a restore switched it) or of another order
                // now under the same id: no order of this data is its
};
std::string ReasonCode(KeptReason reason);
// What the user reads about a kept number.
std::string ReasonText(KeptReason reason);

struct KeptNumber {
    IssuedNumber issued;
    KeptReason reason = KeptReason::Pending;
    std::string holders;  // Duplicate: the order numbers of the orders that hold it
};
// What the user reads about a kept number, the orders that hold it named.
std::string KeptText(const KeptNumber& kept);
// What the seller reads of the retired numbers among `kept`: how many of which courier, to be
// given back; empty when there are none.
std::string RetiredNumbersText(const std::vector<KeptNumber>& kept);

using ColumnValues = std::vector<std::pair<std::string, Variant>>;

enum class ClaimResult {
    Claimed,
    Numbered,       // the order's 快递单号 is no longer what the caller saw
    Gone,           // there is no such order
    HeldElsewhere,  // another running station is numbering it
    Other,          // another order stands under its id than the one the caller read
};

struct StoreOutcome {
    bool stored = false;           // the order took the columns
    std::vector<KeptNumber> kept;  // numbers the journal keeps instead
};

// Claims, stores and the journal table on the order file's connection. Every call but
// InTransaction runs inside InTransaction.
class NumberStore {
public:
    // `now` gives the server clock's time. Holds the station's life lock while it lives.
    NumberStore(TADOConnection& db, std::string station, std::function<TDateTime()> now);

    // Runs `work` in one write transaction. A file another client keeps busy is waited for again
    // and again up to `patience`, never given up early; `work` must be safe to run again after a
    // rollback. The last failure is raised.
    void InTransaction(const std::function<void()>& work);
    void SetPatience(std::chrono::milliseconds patience) { patience_ = patience; }
    // The patience of stores made from now on (tests shorten it); returns the one it replaces.
    static std::chrono::milliseconds SetDefaultPatience(std::chrono::milliseconds patience);

    // The order is this station's to number while its 快递单号 is `expected` and no other
    // station holds it. A claim lives as long as its station is not proven ended, however old:
    // the claim of a station proven ended (Station::LifeOf) is taken over; that of one that cannot
    // be told running or ended (another machine's) holds until the user says it ended
    // (RecoverIssuedNumbers with AlsoUnproven).
    // With `readAs`, the order must still be the one the caller read (OrderOfIssued).
    ClaimResult Claim(long long orderId, const std::string& expected, const IssuedNumber* readAs = nullptr);
    void Release(long long orderId);

    // Writes `columns` into the order while it is the order the number was asked for, its 快递单号
    // is still `expected` and no other order holds the number, and lets the claim go. Otherwise the
    // number goes into the journal table, and so does a different number the order held that
    // `columns` replace.
    StoreOutcome Store(const IssuedNumber& issued, const std::string& expected, const ColumnValues& columns);
    // The same, and a number that replaces `expected` replaces it on the order's other rows that
    // held it too (SpreadWaybill), in the same transaction.
    StoreOutcome StoreOnEveryRow(const IssuedNumber& issued, const std::string& expected, const ColumnValues& columns);
    // The number stays in the journal table.
    void Keep(const IssuedNumber& issued, KeptReason reason);

    const std::string& StationId() const { return station_; }
    // The folder of the order file, where the stations' life locks are.
    const std::filesystem::path& OrderFolder() const { return folder_; }
    TADOConnection& Connection() { return db_; }
    std::string NowText() const;

private:
    TADOConnection& db_;
    std::string station_;
    std::filesystem::path folder_;
    std::shared_ptr<const qlk::os::LifeLock> life_;
    std::function<TDateTime()> now_;
    std::chrono::milliseconds patience_;
};

// Removes from the order file's folder the life locks that programs cut off (by a kill, a crash)
// left behind, once no claim and no import record names their stations any more and a lock that
// names its station is of one proven ended, and the staged ones that a kill left before they took
// their names.
void RemoveEndedLives(TADOConnection& orders);

// What a recovery takes of other programs: their journal files and their claims.
enum class OthersToTake {
    Ended,         // those whose programs are proven ended
    AlsoUnproven,  // also those that cannot be told their program's, unlocked, and the claims of
                   // programs that cannot be told running: the user says they ended
};

// The program's own record of the numbers it was given and has not yet seen stored: one line
// per number, written before anything else happens with it, so a killed program loses none.
// It is emptied once the order file holds them. Each program keeps its own file in the program
// folder, locked while it runs.
//
// A full disk loses no number either: the room for a number's line is taken before the number is
// asked for, so the request does not go out when there is none; a line that still finds no room
// is cut back to nothing and its number kept in memory, among the entries, until a later write
// finds room for it.
class NumberJournalFile {
public:
    NumberJournalFile(std::filesystem::path folder, const std::string& station);
    // A number still kept in memory is written one last time; failing that, it goes to the log.
    ~NumberJournalFile();
    NumberJournalFile(const NumberJournalFile&) = delete;
    NumberJournalFile& operator=(const NumberJournalFile&) = delete;

    // Room for the line of a number for the order of `shape`, whatever number and time it gets:
    // taken at the file's end, or the room taken before and not used. Numbers kept in memory are
    // written first. Raises qlk::os::EDiskFull when the disk has no room.
    void Reserve(const IssuedNumber& shape);
    // Writes the number's line, into the room taken for it when it fits. The number is among the
    // entries whatever the write does: when it fails, in memory, and the failure is raised
    // (qlk::os::EDiskFull for a full disk).
    void Append(const IssuedNumber& issued);
    std::vector<IssuedNumber> Entries() const;
    // The numbers no write has found room for yet: held in memory only, they are lost if the
    // program ends before there is room.
    std::vector<IssuedNumber> Unwritten() const;
    void Clear();
    bool Empty() const;

    const std::filesystem::path& Path() const { return path_; }

    // The entries of files whose programs have ended, but `own`'s; each file goes once `take` has
    // them. A file whose lock cannot be told (it cannot be opened, it is a link or no regular file,
    // or its file system cannot lock), or one with entries that is not the file its program
    // locked, is another program's that may still run: it stays, and is counted in the result,
    // unless `which` takes the unlocked ones of those too.
    static int TakeOrphans(const std::filesystem::path& folder,
                           const std::function<void(const std::vector<IssuedNumber>&)>& take,
                           const std::filesystem::path& own = {}, OthersToTake which = OthersToTake::Ended);

private:
    struct Room {
        long long offset = 0;
        std::size_t length = 0;
    };
    void WriteKept();
    // Returns where `bytes` went.
    long long WriteAtEnd(const std::string& bytes);

    std::filesystem::path path_;
    int fd_ = -1;
    std::string head_;  // the first line: the file's own identity
    mutable std::mutex mutex_;
    long long end_ = 0;  // where the next line goes
    std::optional<Room> room_;
    std::vector<IssuedNumber> kept_;  // numbers no write has found room for yet
    bool hasEntries_ = false;
};

// What a recovery did: how many numbers went back into their orders and which it keeps.
struct RecoveryReport {
    int writtenBack = 0;
    std::vector<KeptNumber> kept;  // decided in this recovery
    // Journal files of other programs left as they are: their programs may still be numbering.
    int journalsPerhapsInUse = 0;
    // Orders claimed by programs that cannot be told running or ended: their claims stay.
    int claimsPerhapsInUse = 0;
};

// At start-up and before each run: the numbers of the journal files of ended programs and of
// `own` go into the journal table, those asked for other data or another order retired at once;
// then every pending entry goes into its order as a store does (Store), and is kept with its
// reason when the order is gone, is another order or holds another number.
// Claims of ended stations are let go, and with `which` AlsoUnproven those of stations that
// cannot be told running or ended too.
RecoveryReport RecoverIssuedNumbers(NumberStore& store, NumberJournalFile* own, const std::filesystem::path& folder,
                                    OthersToTake which = OthersToTake::Ended);

}  // namespace qlk::waybill
