#include "download/domain/OrderRows.h"

#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/Log.h"

namespace qlk::download {

namespace {

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

const Variant& OrderRow::Value(const std::string& column) const {
    if (auto w = written_.find(column); w != written_.end()) return w->second;
    if (auto s = stored_.find(column); s != stored_.end()) return s->second;
    return Null;
}

double OrderRow::Number(const std::string& column) const {
    const Variant& value = Value(column);
    if (value.IsNumber()) return value.ToDouble();
    double number = 0;
    return TryStrToFloat(Trim(value.ToString()), number) ? number : 0;
}

OrderStore::OrderStore(const std::filesystem::path& orderFile) : connection_(std::make_unique<TADOConnection>()) {
    connection_->SetConnectionString(orderFile.string());
    connection_->Open();
}

OrderStore::~OrderStore() {
    if (!open_) return;
    try {
        connection_->RollbackTrans();
    } catch (const std::exception& e) {
        qlk::os::LogSwallowed("rollback of the download's unfinished writes", e);
    }
}

std::vector<std::map<std::string, Variant>> OrderStore::Select(const SqlFragment& statement) {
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

// The stored columns the mappings read before they write them (the line builder's among them).
constexpr const char* kReadColumns[] = {"tid",      "订单号",   "orderno",  "ordercount", "gid",        "outb",
                                        "固话",     "手机",     "付款总额", "creatime",   "type",       "退款",
                                        "快递单号", "num_iid",  "品名",     "规格",       "properties", "商家编码",
                                        "数量",     "内件信息", "oid",      "收件人已改"};

std::vector<OrderRow> OrderStore::RowsOf(const std::string& orderNo) {
    // Once per trade: a plain statement compiled once for the connection, not a dataset, which
    // would read the table's layout each time.
    static const std::string sql = [] {
        std::string text = "select id";
        for (const char* column : kReadColumns) text += std::string(",\"") + column + "\"";
        // A row under a tid that is no order's number belongs to a part the seller split off.
        return text +
               ",tid<>订单号 and not exists (select 1 from shou o where o.订单号=shou.tid) from shou "
               "where 订单号=? order by orderno,id";
    }();
    if (heldWrite_) SaveStep();
    qlk::data::CachedStatement cached = connection_->Prepared(sql);
    qlk::data::Statement& statement = *cached;
    statement.Bind(1, Variant(orderNo));
    std::vector<OrderRow> rows;
    while (statement.Step()) {
        std::map<std::string, Variant> values;
        for (std::size_t i = 0; i < std::size(kReadColumns); ++i)
            values[kReadColumns[i]] = statement.Column(static_cast<int>(i) + 1);
        values["split_off"] = statement.Column(static_cast<int>(std::size(kReadColumns)) + 1);
        rows.emplace_back(statement.Column(0).ToInt64(), std::move(values));
    }
    return rows;
}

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
        values.emplace_back(static_cast<long long>(row.Id()));
        WriteInStep(SqlFragment("update shou set " + names + " where id=?", std::move(values)));
    }
}

int OrderStore::Execute(const SqlFragment& statement) {
    SaveStep();
    return connection_->Execute(statement);
}

void OrderStore::WriteInStep(SqlFragment statement) {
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
        if (stepSaved_) connection_->Execute("ROLLBACK TO download_step");
        end();
        throw;
    }
    end();
}

void OrderStore::CommitWhenDue() {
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
    open_ = false;
}

}  // namespace qlk::download
