#pragma once
// Start-up housekeeping without the windows: the start-up exchange's reply, version comparison,
// and moving printed and shipped orders into the archive.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/text/SysUtils.h"

class TADOConnection;

namespace qlk::core {

// Path of the start-up exchange below the notice base.
inline constexpr const char* kStartupExchangePath = "startup.jsp";

struct StartupReply {
    std::optional<std::int64_t> serverUnixSeconds;  // none without a readable time
    std::string latestVersion;
};
// "<ms since 1970>t<version>,<rest>", possibly after an HTML page ending in "</html>". A time
// before 1970 or past the year 9999 is none.
StartupReply ParseStartupReply(const std::string& reply);

// True when both are whole numbers and `own` is the smaller.
bool IsOlderVersion(const std::string& own, const std::string& latest);

struct ArchiveWork {
    bool copyPrinted = false;  // outb 1: copied into the archive, then 2
    bool syncShipped = false;  // outb 3: ship state written into the archive, then 2
    // outb 2 rows printed more than this many hour boundaries before `now` leave the working store,
    // and the keys imports gave lines of orders no longer there with them.
    std::optional<int> purgeAfterHours;
    TDateTime now;
};
struct ArchiveResult {
    int copied = 0;
    int shipSynced = 0;     // archive rows that took a ship state
    int shippedMarked = 0;  // working rows moved from outb 3 to 2
    int purged = 0;
};
// Makes the working file that `orders` uses reachable on `archive` while it lives, so one
// statement or transaction on `archive` reaches both files. The file stays attached between
// uses (see TADOConnection::UseAttached).
class WorkingFileAttachment {
public:
    WorkingFileAttachment(TADOConnection& archive, TADOConnection& orders);
    ~WorkingFileAttachment();
    WorkingFileAttachment(const WorkingFileAttachment&) = delete;
    WorkingFileAttachment& operator=(const WorkingFileAttachment&) = delete;
    // The working file's order table, as `archive` names it, and the name of its schema.
    static std::string Orders();
    static std::string Schema();

private:
    TADOConnection& archive_;
};

// The columns of table shou in schema `fromSchema` that a copy into `toSchema` names, quoted and
// joined, without the row key (a copied row gets the target's own id). Files upgraded at
// different times can hold the same columns in another order, so rows are copied by name, never
// by position; a target that lacks a column raises ESchemaMissing rather than drop its values.
std::string CopyColumns(TADOConnection& connection, const std::string& fromSchema, const std::string& toSchema);

// Runs the work in one transaction across the archive and the working file the `orders`
// connection uses. Raises on any failure and then leaves both files as they were.
ArchiveResult ArchiveOrders(TADOConnection& archive, TADOConnection& orders, const ArchiveWork& work);

// Told the rows purged so far and the rows to purge.
using PurgeProgress = std::function<void(int purged, int total)>;
// The keep-days purge of ArchiveWork (the same rows) on the working file `orders` opens, a slice of
// rows at a time, each slice a transaction of its own: other connections read and write the file
// between two; then the keys imports gave lines of orders no longer there, a slice of keys at a
// time. A set `stop` ends it between two slices; what it purged stays purged. Returns the
// rows purged; raises on a failure, which keeps the slices before it.
int PurgeArchivedInSlices(TADOConnection& orders, TDateTime now, int hours, const PurgeProgress& progress = {},
                          const std::atomic<bool>* stop = nullptr);

}  // namespace qlk::core
