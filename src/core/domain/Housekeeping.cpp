#include "core/domain/Housekeeping.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/domain/OrderMarks.h"
#include "core/domain/SchemaCheck.h"
#include "platform/data/ADO.h"
#include "platform/data/QuoteName.h"
#include "platform/data/SqliteStatement.h"

namespace qlk::core {

namespace {

const char* const kOrderFileAlias = "orderfile";

// Rows one slice of the purge deletes: a few tenths of a second of work.
constexpr int kPurgeSlice = 5000;

std::string WorkingShou() { return WorkingFileAttachment::Orders(); }

// Columns the housekeeping statements name, in both files.
const std::vector<std::string> kHousekeepingColumns = {"id",       "订单号", "oid", "orderno",  "outb",  "printime",
                                                       "sendtime", "已发货", "tid", "快单打印", "statu", "退款"};

// Working rows of one stage before the archive (outb 1 printed, 3 shipped). They are few beside
// the archived ones (outb 2), and the working file's partial index over outb<>2 finds them when
// a statement names that condition as it stands.
std::string NotArchived(int outb, const std::string& table = {}) {
    return table + "outb<>2 and " + table + "outb=" + std::to_string(outb);
}

// The hour difference counts hour boundaries, as the classic datediff('h') does.
const char* const kHoursSincePrint =
    "cast(strftime('%s',?) as integer)/3600 - cast(strftime('%s',printime) as integer)/3600 > ?";

// The archived rows past the keep-days: every row the hour difference selects was printed before
// the boundary hour, so the working file's index of archived rows by print time finds them, and
// the difference still decides which go. Without a boundary SQLite can write as a date, the
// difference alone decides. An order that waits for a new label stays (`orders` names the working
// file's table as the statement reaches it).
SqlFragment Purgeable(TADOConnection& db, TDateTime now, int hours, const std::string& orders) {
    const std::string nowText = DateTimeToText(now);
    Variant before;
    {
        qlk::data::Statement boundary(db.Handle(),
                                      "select datetime((cast(strftime('%s',?1) as integer)/3600 - ?2) * 3600,"
                                      " 'unixepoch')");
        boundary.Bind(1, nowText);
        boundary.Bind(2, hours);
        if (boundary.Step()) before = boundary.Column(0);
    }
    const std::string waiting = " and not " + OrderWaitsForLabel(orders);
    if (before.IsNull()) return SqlFragment(std::string("outb=2 and ") + kHoursSincePrint + waiting, {nowText, hours});
    return SqlFragment(std::string("outb=2 and printime<? and ") + kHoursSincePrint + waiting,
                       {before, nowText, hours});
}

// The keys an import gave lines without an order number of their own are of use only while the
// working file holds their orders: those of orders gone (purged, deleted, undone) go, one slice of
// keys at a time, each slice a statement of its own. `schema` names the working file as `db`
// reaches it; a file of a layout without the table keeps none.
void ForgetKeysOfGoneOrders(TADOConnection& db, const std::string& schema, const std::atomic<bool>* stop = nullptr) {
    const std::string in = schema.empty() ? std::string() : qlk::data::QuoteName(schema) + ".";
    if (qlk::data::FirstText(
            db, SqlFragment("select 1 from " + in + "sqlite_master where type='table' and name='import_content'"))
            .empty())
        return;
    const std::string gone = " and not exists (select 1 from " + in + "shou s where s.订单号=import_content.订单号)";
    // Walked in key order, each slice ending where the next begins.
    constexpr long long kFirstKey = std::numeric_limits<long long>::min(),
                        kLastKey = std::numeric_limits<long long>::max();
    for (long long from = kFirstKey; !(stop && *stop);) {
        qlk::data::CachedStatement end = db.Prepared(
            "select content from " + in + "import_content where content>=? order by content limit 1 offset " +
            std::to_string(kPurgeSlice - 1));
        end->Bind(1, Variant(from));
        const long long to = end->Step() ? end->ColumnCell(0).integer : kLastKey;
        end->Reset();
        db.Execute(SqlFragment("delete from " + in + "import_content where content>=? and content<=?" + gone,
                               {Variant(from), Variant(to)}));
        if (to == kLastKey) break;
        from = to + 1;
    }
}

int PurgeArchived(TADOConnection& archive, TDateTime now, int hours) {
    const int purged = archive.Execute(SqlFragment("delete from " + WorkingShou() + " where ") +
                                       Purgeable(archive, now, hours, WorkingShou()));
    ForgetKeysOfGoneOrders(archive, kOrderFileAlias);
    return purged;
}

// Refuses a copy from `source` into `target` that would drop a column; see CopyColumns. Files
// mostly hold the columns in the same order, so each name is looked for first where the one
// before it was found.
void RequireCopyable(const std::vector<std::string>& source, const std::vector<std::string>& target) {
    auto next = target.begin();
    for (const std::string& name : source) {
        if (name == "id") continue;
        if (next == target.end() || *next != name) next = std::find(target.begin(), target.end(), name);
        if (next == target.end()) throw ESchemaMissing("shou", name);
        ++next;
    }
}

// The copy's column list from the two tables' columns; see CopyColumns.
std::string CopyColumnList(const std::vector<std::string>& source, const std::vector<std::string>& target) {
    RequireCopyable(source, target);
    std::string list;
    for (const std::string& name : source) {
        if (name == "id") continue;
        if (!list.empty()) list += ",";
        list += qlk::data::QuoteName(name);
    }
    return list;
}

// True when the working file holds a row of the stage: its partial index answers at once, and
// the copy's statements need not be prepared on the many starts with nothing printed.
bool AnyNotArchived(TADOConnection& archive, int outb) {
    qlk::data::Statement probe(archive.Handle(),
                               "select 1 from " + WorkingShou() + " where " + NotArchived(outb) + " limit 1");
    return probe.Step();
}

}  // namespace

WorkingFileAttachment::WorkingFileAttachment(TADOConnection& archive, TADOConnection& orders) : archive_(archive) {
    archive_.UseAttached(orders.DatabaseFile(), kOrderFileAlias);
}

WorkingFileAttachment::~WorkingFileAttachment() { archive_.EndUseAttached(kOrderFileAlias); }

std::string WorkingFileAttachment::Orders() { return qlk::data::QuoteName(kOrderFileAlias) + ".shou"; }

std::string WorkingFileAttachment::Schema() { return kOrderFileAlias; }

std::string CopyColumns(TADOConnection& connection, const std::string& fromSchema, const std::string& toSchema) {
    return CopyColumnList(ColumnsOf(connection, "shou", fromSchema), ColumnsOf(connection, "shou", toSchema));
}

StartupReply ParseStartupReply(const std::string& reply) {
    std::string kept = Trim(reply);
    if (size_t page = kept.find("</html>"); page != std::string::npos) {
        // The marker, a line break and four further characters come before the data.
        const size_t data = page + 13;
        kept = data < kept.size() ? kept.substr(data) : std::string();
    }
    StartupReply parsed;
    std::string rest = kept;
    if (size_t t = kept.find('t'); t != std::string::npos) {
        const std::string milliseconds = kept.substr(0, t);
        std::int64_t seconds = 0;
        // A time the program's dates cannot hold, in the server's zone, is no time.
        constexpr std::int64_t kLastSecond = 253402300799 - 8 * 3600;  // 9999-12-31 23:59:59
        if (milliseconds.size() > 3 && TryStrToInt64(milliseconds.substr(0, milliseconds.size() - 3), seconds) &&
            seconds >= 0 && seconds <= kLastSecond)
            parsed.serverUnixSeconds = seconds;
        rest = kept.substr(t + 1);
    }
    parsed.latestVersion = rest.substr(0, rest.find(','));
    return parsed;
}

bool IsOlderVersion(const std::string& own, const std::string& latest) {
    std::int64_t ownNumber = 0, latestNumber = 0;
    return TryStrToInt64(own, ownNumber) && TryStrToInt64(latest, latestNumber) && ownNumber < latestNumber;
}

int PurgeArchivedInSlices(TADOConnection& orders, TDateTime now, int hours, const PurgeProgress& progress,
                          const std::atomic<bool>* stop) {
    const SqlFragment purgeable = Purgeable(orders, now, hours, "shou");
    const int total = StrToIntDef(qlk::data::FirstText(orders, "select count(*) from shou where " + purgeable), 0);
    int purged = 0;
    if (progress) progress(purged, total);
    while (!(stop && *stop)) {
        const int slice = orders.Execute("delete from shou where id in (select id from shou where " + purgeable +
                                         SqlFragment(" limit " + std::to_string(kPurgeSlice) + ")"));
        if (slice == 0) break;
        purged += slice;
        if (progress) progress(purged, std::max(total, purged));
    }
    ForgetKeysOfGoneOrders(orders, {}, stop);
    return purged;
}

ArchiveResult ArchiveOrders(TADOConnection& archive, TADOConnection& orders, const ArchiveWork& work) {
    const std::string working = WorkingShou();
    WorkingFileAttachment attached(archive, orders);
    // The layouts are read under the transaction's locks: no read of its own before the work,
    // and no other client changes a layout between the check and the work.
    TADOTransaction transaction(&archive);
    const std::vector<std::string> workingColumns = ColumnsOf(archive, "shou", kOrderFileAlias);
    const std::vector<std::string> archiveColumns = ColumnsOf(archive, "shou");
    RequireColumnsIn(workingColumns, "shou", kHousekeepingColumns);
    RequireColumnsIn(archiveColumns, "shou", kHousekeepingColumns);
    ArchiveResult result;
    // A layout the copy cannot take is refused even when nothing is printed yet.
    if (work.copyPrinted) RequireCopyable(workingColumns, archiveColumns);
    if (work.copyPrinted && AnyNotArchived(archive, 1)) {
        const std::string columns = CopyColumnList(workingColumns, archiveColumns);
        const std::string printed = NotArchived(1);
        // A re-printed archived line replaces its earlier copy: the same platform order, line
        // and line number.
        archive.Execute("delete from shou where rowid in (select a.rowid from " + working +
                        " o join shou a on a.订单号 is o.订单号 and a.oid is o.oid and a.orderno is o.orderno"
                        " where " +
                        NotArchived(1, "o.") + ")");
        result.copied = archive.Execute("insert into shou (" + columns + ") select " + columns + " from " + working +
                                        " where " + printed);
        archive.Execute("update " + working + " set outb=2 where " + printed);
    }
    if (work.syncShipped) {
        const std::string shipped = NotArchived(3);
        // One statement for all of them: each looks its archived rows up by order number.
        result.shipSynced =
            archive.Execute("update shou set 已发货=1,sendtime=s.sendtime from (select 订单号,sendtime from " +
                            working + " where " + shipped + ") s where shou.订单号=s.订单号");
        result.shippedMarked = archive.Execute("update " + working + " set outb=2 where " + shipped);
    }
    if (work.purgeAfterHours) result.purged = PurgeArchived(archive, work.now, *work.purgeAfterHours);
    transaction.Commit();
    return result;
}

}  // namespace qlk::core
