/*
 * Reads and writes rows of the table shou over one SQLite connection. Writes made inside Step
 * gather in a transaction that opens with the first step and stays open until Commit. Within a
 * step the first row write is held in heldWrite_. A second write, Execute or a read runs it under
 * a savepoint, and otherwise Step runs it alone at its end. Reads therefore have to flush the held
 * write first, or they would miss it.
 */
#include "download/domain/OrderRows.h"

#include <algorithm>

#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/Log.h"

namespace qlk::download {

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

OrderStore::OrderStore(const std::filesystem::path& orderFile) : connection_(std::make_unique<TADOConnection>()) {
    connection_->SetConnectionString(orderFile.string());
    connection_->Open();
}

OrderStore::~OrderStore() {
    // With no open transaction there is nothing to undo. A failing rollback is logged, because a
    // destructor must not throw.
    if (!open_) return;
    try {
        connection_->RollbackTrans();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("rollback of the download's unfinished writes", e);
    }
}

std::vector<std::map<std::string, Variant>> OrderStore::Select(const SqlFragment& statement) {
    // The query must see the step's first write, so a held one is run now, under the savepoint.
    if (heldWrite_) SaveStep();
    TADOQuery query;
    query.SetConnection(connection_.get());
    query.SetSQL(statement);
    query.Open();
    std::vector<std::map<std::string, Variant>> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        std::map<std::string, Variant> row;
        for (int i = 0; i < query.FieldCount(); ++i) {
            TField* field = query.Fields()->Fields(i);
            row[field->FieldName()] = field->Value();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The stored columns the mappings read before they write them (the line builder's among them),
// besides those the order rule reads.
constexpr const char* kReadColumns[] = {"outb", "付款总额", "creatime",   "type",     "num_iid",
                                        "品名", "规格",     "properties", "商家编码", "oid"};

// The condition goes into the SQL as it is, so it must come from code and hold exactly one mark;
// only the order number is bound.
std::vector<OrderRow> OrderStore::RowsWhere(const std::string& condition, const std::string& orderNo) {
    // Once per trade: a plain statement compiled once for the connection, not a dataset, which
    // would read the table's layout each time.
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> names(std::begin(kReadColumns), std::end(kReadColumns));
        for (const char* column : qlk::contents::kRuleColumns) names.emplace_back(column);
        // Both column lists may name the same column. unique drops only neighbours, so the names
        // are sorted first.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        return names;
    }();
    std::string sql = "select id";
    for (const std::string& column : columns) sql += ",\"" + column + "\"";
    sql +=
        std::string(",") + qlk::contents::kStandingColumns + " from shou where " + condition + " order by orderno,id";
    if (heldWrite_) SaveStep();
    qlk::data::CachedStatement cached = connection_->Prepared(sql);
    qlk::data::Statement& statement = *cached;
    statement.Bind(1, Variant(orderNo));
    // Each value under the name the statement gives it: the standing's under its own.
    return qlk::contents::StepOrderRows(statement);
}

std::vector<OrderRow> OrderStore::RowsOf(const std::string& orderNo) { return RowsWhere("订单号=?", orderNo); }

std::vector<OrderRow> OrderStore::RowsJoinedTo(const std::string& orderNo) {
    // A row whose 订单号 is null is left out too, since a comparison with null is not true.
    return RowsWhere("tid=? and 订单号<>tid", orderNo);
}

std::vector<OrderRow> OrderStore::RowsOfOrder(const std::string& tid) { return RowsWhere("tid=?", tid); }

// Names and values are gathered in the same order, so the marks match. Two columns a and b give
// ("a","b") values (?,?) for a new row and "a"=?,"b"=? for a stored one.
void OrderStore::Write(const OrderRow& row) {
    const auto& written = row.Written();
    if (written.empty()) return;
    std::string names, marks;
    std::vector<Variant> values;
    for (const auto& [column, value] : written) {
        if (row.IsNew()) {
            names += (names.empty() ? "" : ",") + Quoted(column);
            marks += marks.empty() ? "?" : ",?";
        } else {
            names += (names.empty() ? "" : ",") + Quoted(column) + "=?";
        }
        values.push_back(value);
    }
    if (row.IsNew()) {
        WriteInStep(SqlFragment("insert into shou (" + names + ") values (" + marks + ")", std::move(values)));
    } else {
        // The id goes last because its mark stands after those of the columns.
        values.emplace_back(static_cast<long long>(row.Id()));
        WriteInStep(SqlFragment("update shou set " + names + " where id=?", std::move(values)));
    }
}

int OrderStore::Execute(const SqlFragment& statement) {
    // Runs a held write first, so the statements reach the file in the order they were given.
    SaveStep();
    return connection_->Execute(statement);
}

void OrderStore::WriteInStep(SqlFragment statement) {
    // Of the writes A, B and C in one step, A is held, B takes the savepoint and runs A before
    // itself, and C runs directly. Outside a step a write runs at once.
    if (inStep_ && !stepSaved_ && !heldWrite_) {
        heldWrite_ = std::move(statement);
        return;
    }
    SaveStep();
    connection_->Execute(statement);
}

void OrderStore::SaveStep() {
    if (!inStep_ || stepSaved_) return;
    connection_->Execute("SAVEPOINT download_step");
    // Set before the held write runs, so that Step rolls back to the savepoint if that write
    // fails.
    stepSaved_ = true;
    if (heldWrite_) {
        const SqlFragment held = std::move(*heldWrite_);
        heldWrite_.reset();
        connection_->Execute(held);
    }
}

void OrderStore::Step(const std::function<void()>& write) {
    if (!open_) {
        connection_->BeginTrans();
        open_ = true;
        began_ = std::chrono::steady_clock::now();
    }
    // Most steps write one statement, which SQLite keeps whole by itself: the savepoint is taken
    // only when a second write or a read of what was written comes, and the first write waits.
    inStep_ = true;
    stepSaved_ = false;
    heldWrite_.reset();
    auto end = [this] {
        inStep_ = false;
        heldWrite_.reset();
        if (stepSaved_) connection_->Execute("RELEASE download_step");
    };
    try {
        write();
        if (heldWrite_) connection_->Execute(*heldWrite_);
    } catch (...) {
        // ROLLBACK TO undoes the step's writes but leaves the savepoint in place; end() then
        // releases it. Earlier steps of the transaction stay.
        if (stepSaved_) connection_->Execute("ROLLBACK TO download_step");
        end();
        throw;
    }
    end();
}

void OrderStore::CommitWhenDue() {
    // The time counts from the transaction's first step, not from its latest.
    if (open_ && std::chrono::steady_clock::now() - began_ >= std::chrono::milliseconds(400)) Commit();
}

void OrderStore::KeepWritten() {
    try {
        Commit();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("the download's last writes", e);
    }
}

void OrderStore::Commit() {
    if (!open_) return;
    // A failed commit leaves the transaction to the destructor's rollback.
    connection_->CommitTrans();
    // Cleared only once the commit has succeeded, so Holding stays true when it throws.
    open_ = false;
}

}  // namespace qlk::download
