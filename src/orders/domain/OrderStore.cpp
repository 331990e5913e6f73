/*
 * Runs the statements that read and change rows of shou in the working file and in the archive.
 * Reads, single-row writes and deletions use one connection. Work that touches both files attaches
 * one file to the other's connection, so that a single transaction covers both. There the leading
 * connection decides what a bare table name means: it is that connection's own table, and the
 * other file is reached through a schema prefix. The outb column ties the files together: 2 marks
 * an order that has its copy in the archive, and 1 puts it back among those still to be copied.
 */
#include "orders/domain/OrderStore.h"

#include "core/domain/Housekeeping.h"
#include "platform/data/ADO.h"
#include "platform/data/QuoteName.h"
#include "platform/os/Log.h"

namespace qlk::orders {

using qlk::core::WorkingFileAttachment;

namespace {

// The archive attached to the working file's connection as "archive" while it lives. Declared
// before the transaction, so the transaction has ended when the file is detached.
class ArchiveBeside {
public:
    ArchiveBeside(TADOConnection& orders, TADOConnection& archive) : orders_(orders) {
        orders_.Attach(archive.DatabaseFile(), "archive");
    }
    // A destructor is noexcept by default, so a failed detach that escaped from here would end the
    // program. It is logged instead, and an exception already unwinding the stack carries on.
    ~ArchiveBeside() {
        try {
            orders_.Detach("archive");
        } catch (const std::exception& e) {
            qlk::os::LogSwallowed("archive detach", e);
        }
    }
    // A copy would detach the same file a second time.
    ArchiveBeside(const ArchiveBeside&) = delete;
    ArchiveBeside& operator=(const ArchiveBeside&) = delete;

private:
    TADOConnection& orders_;
};

}  // namespace

std::map<std::string, std::string> OrderStore::Row(const Variant& id, const std::vector<std::string>& columns) const {
    std::map<std::string, std::string> row;
    TADOQuery query;
    query.SetConnection(&orders_);
    query.SetSQL(SqlFragment("select * from shou where id=?", {id}));
    query.Open();
    // As long as some column was asked for, an empty map means that no row has the id; a row that
    // exists gives an entry for every column, even when its text is empty.
    if (query.IsEmpty()) return row;
    for (const std::string& column : columns) row[column] = query.FieldByName(column)->AsString();
    return row;
}

// Column names cannot be bound, so they go into the text quoted, while each value becomes a
// placeholder. Values for a and b give "set a=?,b=? where id=?" with three parameters.
// Placeholders are matched by position, so the parameters follow the order of the columns and the
// id comes last.
SqlFragment RowUpdate(const Variant& id, const FieldValues& values) {
    std::string set;
    std::vector<Variant> params;
    for (const auto& [column, value] : values) {
        set += (set.empty() ? "" : ",") + qlk::data::QuoteName(column) + "=?";
        params.push_back(value);
    }
    params.push_back(id);
    return SqlFragment("update shou set " + set + " where id=?", std::move(params));
}

namespace {

bool WriteRow(TADOConnection& file, const Variant& id, const FieldValues& values) {
    // With no columns the update would have an empty set list, which is not valid SQL. The look-up
    // keeps the meaning of the result: true exactly when the row exists.
    if (values.empty()) {
        TADOQuery row;
        row.SetConnection(&file);
        row.SetSQL(SqlFragment("select 1 from shou where id=?", {id}));
        row.Open();
        return !row.IsEmpty();
    }
    return file.Execute(RowUpdate(id, values)) > 0;
}

}  // namespace

bool OrderStore::Write(const Variant& id, const FieldValues& values) { return WriteRow(orders_, id, values); }

bool OrderStore::WriteArchived(const Variant& id, const FieldValues& values) { return WriteRow(archive_, id, values); }

bool OrderStore::TickAsShown(const Variant& id, int shown, bool ticked) {
    // The shown mark is tested in the same statement that writes, so nothing can change it between
    // check and update. The test gid<2 also refuses a row that was already shown with a mark of 2
    // or more.
    return orders_.Execute("update shou set gid=? where id=? and gid=? and gid<2",
                           {Variant(ticked ? 1 : 0), id, Variant(shown)}) > 0;
}

void OrderStore::WriteMarks(const Variant& id, const OrderMarks& marks) {
    // The archive leads here, so the bare shou in the delete and insert below is the archive's
    // table.
    WorkingFileAttachment attached(archive_, orders_);
    const std::string working = WorkingFileAttachment::Orders();
    TADOTransaction transaction(&archive_);
    archive_.Execute("update " + working + " set 旗帜=?,卖家备注=? where id=?",
                     {Variant(marks.flag), Variant(marks.memo), id});
    TADOQuery order;
    order.SetConnection(&archive_);
    order.SetSQL(SqlFragment("select tid,outb from " + working + " where id=?", {id}));
    order.Open();
    // One row id was edited, but the archive copy is replaced for the whole tid. The read follows
    // the update inside the same transaction, and the insert then copies the new flag and memo
    // along with the order's other rows.
    if (!order.IsEmpty() && order.FieldByName("outb")->AsInteger() == 2) {
        const Variant tid = order.FieldByName("tid")->Value();
        const std::string columns = qlk::core::CopyColumns(archive_, WorkingFileAttachment::Schema(), "main");
        archive_.Execute("delete from shou where tid=?", {tid});
        // The same column list names both sides, so values are matched by name even if the two
        // tables order their columns differently.
        archive_.Execute("insert into shou (" + columns + ") select " + columns + " from " + working + " where tid=?",
                         {tid});
    }
    transaction.Commit();
}

void OrderStore::WriteListed(const std::string& column, const Variant& value, const SqlFragment& listed,
                             const Variant& currentTid) {
    // The list's condition can name the order table in a sub-query, which must read the working
    // file: the work runs on its connection, with the archive beside it.
    ArchiveBeside archive(orders_, archive_);
    const SqlFragment set(" set " + qlk::data::QuoteName(column) + "=?", {value});
    TADOTransaction transaction(&orders_);
    // The number of rows changed picks the branch. Ticks outside `listed` do not count, so zero
    // means that no ticked line is in the list and the current order is taken instead.
    const int ticked = orders_.Execute("update shou" + set + " where gid=1 and " + listed);
    if (ticked > 0) {
        orders_.Execute("update archive.shou" + set +
                        " where tid in (select tid from shou where outb=2 and gid=1 and " + listed + ")");
    } else {
        const SqlFragment tid = SqlFragment::Value(currentTid);
        orders_.Execute("update shou" + set + " where gid=0 and tid=" + tid + " and " + listed);
        // No outb test is needed: an order without rows in the archive simply matches nothing.
        orders_.Execute("update archive.shou" + set + " where tid=" + tid);
    }
    transaction.Commit();
}

namespace {

int DeleteFrom(TADOConnection& file, const OrderDeletion& deletion) {
    if (deletion.Empty()) return 0;
    int deleted = 0;
    TADOTransaction transaction(&file);
    for (const Variant& id : deletion.rows) deleted += file.Execute("delete from shou where id=?", {id});
    // Runs after the rows went by id, so a row named by both lists is counted once. Two row ids
    // and one other order of three lines give 5.
    for (const Variant& tid : deletion.orders) deleted += file.Execute("delete from shou where tid=?", {tid});
    transaction.Commit();
    return deleted;
}

}  // namespace

int OrderStore::Delete(const OrderDeletion& deletion) { return DeleteFrom(orders_, deletion); }

int OrderStore::DeleteArchived(const OrderDeletion& deletion) { return DeleteFrom(archive_, deletion); }

bool OrderStore::TakeBackFromArchive(const std::string& tid) {
    WorkingFileAttachment attached(archive_, orders_);
    const std::string working = WorkingFileAttachment::Orders();
    const std::string columns = qlk::core::CopyColumns(archive_, "main", WorkingFileAttachment::Schema());
    const std::string notThere = " and not exists (select 1 from " + working + " where tid=?)";
    TADOTransaction transaction(&archive_);
    // Marks the archive's rows before the copy, so the rows arrive in the working file already
    // holding outb 2. Both statements carry the same test and bind tid twice, once for the row and
    // once for the sub-query.
    archive_.Execute("update shou set outb=2 where tid=?" + notThere, {Variant(tid), Variant(tid)});
    const int copied = archive_.Execute(
        "insert into " + working + " (" + columns + ") select " + columns + " from shou where tid=?" + notThere,
        {Variant(tid), Variant(tid)});
    transaction.Commit();
    // Zero also results when the archive has no rows of this tid.
    return copied > 0;
}

void OrderStore::ReturnFromArchive(const std::string& tid) {
    ArchiveBeside archive(orders_, archive_);
    // Both steps must hold together: a delete alone would leave the order marked as archived with
    // no copy behind it.
    TADOTransaction transaction(&orders_);
    orders_.Execute("delete from archive.shou where tid=?", {Variant(tid)});
    orders_.Execute("update shou set outb=1 where tid=?", {Variant(tid)});
    transaction.Commit();
}

namespace {

// `count` goes into the statement as plain text, so it must be a fixed expression as in the two
// callers below. Ticked lines with tids A, A and B give 3 for count(gid) and 2 for count(distinct
// tid). An aggregate without grouping returns one row even when nothing matches, so n can be read
// without a test for empty.
int CountTicked(TADOConnection& orders, const char* count, const SqlFragment& listed) {
    TADOQuery query(orders);
    query.SetSQL(SqlFragment("select ") + count + " as n from shou where gid=1 and " + listed);
    query.Open();
    return query.FieldByName("n")->AsInteger();
}

}  // namespace

int TickedLines(TADOConnection& orders, const SqlFragment& listed) { return CountTicked(orders, "count(gid)", listed); }

int TickedOrders(TADOConnection& orders, const SqlFragment& listed) {
    return CountTicked(orders, "count(distinct tid)", listed);
}

}  // namespace qlk::orders
