#include "printing/EngineRows.h"

#include <stdexcept>

#include "platform/data/ADO.h"
#include "platform/data/KnownData.h"
#include "platform/data/SqliteStatement.h"
#include "printing/domain/PrintRules.h"
#include "shops/domain/TemplateRows.h"

namespace qlk::printing {

using qlk::print::Row;

namespace {

std::string ValueOf(const Row& row, const char* column) {
    const auto found = row.find(column);
    return found == row.end() ? std::string() : found->second;
}

// "(condition)", or every order when the list has none.
SqlFragment Condition(const SqlFragment& condition) {
    return condition.Empty() ? SqlFragment("1=1") : "(" + condition + ")";
}

}  // namespace

EngineRows::EngineRows() = default;
EngineRows::~EngineRows() = default;

void EngineRows::Open(const std::string& folder) {
    db_.reset();
    stamp_.reset();
    auto connection = std::make_unique<TADOConnection>();
    connection->SetConnectionString("Data Source=" + folder + "order.dba");
    connection->Open();
    connection->Execute("select count(*) from sqlite_master");
    db_ = std::move(connection);
}

void EngineRows::Close() {
    db_.reset();
    stamp_.reset();
}

TADOConnection& EngineRows::Db() {
    if (!db_) throw std::logic_error("print rows read before the order store was opened");
    return *db_;
}

namespace {

// Every row the statement gives, each column by its name.
std::vector<Row> RowsOf(qlk::data::Statement& statement) {
    std::vector<std::string> names;
    for (int c = 0; c < statement.ColumnCount(); ++c) names.push_back(statement.ColumnName(c));
    std::vector<Row> rows;
    while (statement.Step()) {
        Row row;
        for (int c = 0; c < static_cast<int>(names.size()); ++c) {
            const Variant value = statement.Column(c);
            row.emplace(names[c], value.IsNull() ? std::string() : value.ToString());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

std::vector<Row> EngineRows::Read(const SqlFragment& sql) {
    // A batch reads the same few statements for each of its orders: each is compiled once.
    qlk::data::CachedStatement statement = Db().Prepared(sql.Text());
    for (size_t i = 0; i < sql.Values().size(); ++i) statement->Bind(static_cast<int>(i) + 1, sql.Values()[i]);
    return RowsOf(*statement);
}

std::vector<Row> EngineRows::Templates(qlk::print::TemplateList list) {
    return Read(list == qlk::print::TemplateList::Express ? qlk::shops::kExpressTemplateRows
                                                          : qlk::shops::kNoteTemplateRows);
}

std::vector<Row> EngineRows::Shops() { return Read(qlk::shops::kShopRows); }

std::vector<Row> EngineRows::Order(const std::string& id) {
    return Read("select * from shou where id=" + SqlFragment::Value(id));
}

std::vector<Row> EngineRows::Lines(const Row& head) {
    return Read("select * from shou where tid=" + SqlFragment::Value(ValueOf(head, "tid")) + " and " + ContentsLines() +
                " order by orderno,id");
}

std::vector<long long> EngineRows::TickedHeads(const SqlFragment& condition, const SqlFragment& order) {
    // Taken before the ids: a switch between the two is seen as one under the batch.
    stamp_ = qlk::data::StampOf(Db());
    // An order whose rows are ticked more than once prints once, where its first ticked row
    // stands in the list.
    const SqlFragment ranked = order.Empty() ? SqlFragment(" order by id") : order;
    const SqlFragment sql = "select id from (select id,row_number() over (partition by tid" + ranked +
                            ") as n from shou where " + Condition(condition) +
                            " and gid=1) as heads join shou using (id) where n=1" + order;
    qlk::data::Statement statement(Db().Handle(), sql.Text());
    for (size_t i = 0; i < sql.Values().size(); ++i) statement.Bind(static_cast<int>(i) + 1, sql.Values()[i]);
    std::vector<long long> ids;
    while (statement.Step()) ids.push_back(statement.Column(0).ToInt64());
    return ids;
}

std::vector<Row> EngineRows::Rows(const std::vector<long long>& ids) {
    qlk::data::CachedStatement byId = Db().Prepared("select * from shou where id=?1");
    std::vector<Row> rows;
    rows.reserve(ids.size());
    for (long long id : ids) {
        byId->Reset();
        byId->Bind(1, Variant(id));
        for (Row& row : RowsOf(*byId)) rows.push_back(std::move(row));
    }
    // A switch before or while they were read leaves rows of other orders under the ids.
    if (stamp_ && qlk::data::StampOf(Db()) != *stamp_)
        throw EDataSwitched("the order file was switched under a print batch");
    return rows;
}

std::vector<Row> EngineRows::StockLines(const SqlFragment& condition) {
    return Read(StockListStatement(Condition(condition)));
}

std::vector<long long> EngineRows::RowsOfOrder(const Row& head) {
    std::int64_t id = 0;
    TryStrToInt64(ValueOf(head, "id"), id);
    // An order without a tid is its head row alone.
    const std::string tid = ValueOf(head, "tid");
    if (tid.empty()) return {id};
    qlk::data::CachedStatement rows = Db().Prepared("select id from shou where tid=?1 order by id");
    rows->Reset();
    rows->Bind(1, Variant(tid));
    std::vector<long long> ids;
    while (rows->Step()) ids.push_back(rows->Column(0).ToInt64());
    return ids;
}

std::vector<long long> EngineRows::WaybillRows(const Row& head) {
    // A merged order's label stands for all its rows; an order of its own for its head alone.
    if (StrToIntDef(ValueOf(head, "ordercount"), 0) > 1) return RowsOfOrder(head);
    std::int64_t id = 0;
    TryStrToInt64(ValueOf(head, "id"), id);
    return {id};
}

std::vector<long long> EngineRows::NoteRows(const Row& head) { return RowsOfOrder(head); }

void EngineRows::MarkWaybillsPrinted(const std::vector<qlk::print::PrintedWaybill>& orders, TDateTime printed) {
    TADOConnection& db = Db();
    TADOTransaction marks(&db);
    qlk::data::CachedStatement head = db.Prepared(
        "update shou set 快单打印=1,outb=case when ifnull(outb,0)=0 then 1 else outb end,printime=?1,"
        "序号=?2 where id=?3");
    qlk::data::CachedStatement rest = db.Prepared("update shou set 快单打印=1,outb=1,printime=?1 where id=?2");
    const Variant when(printed);
    for (const qlk::print::PrintedWaybill& order : orders) {
        head->Reset();
        head->Bind(1, when);
        head->Bind(2, Variant(order.serial));
        head->Bind(3, Variant(order.head));
        head->Step();
        if (order.rows.size() < 2) continue;
        for (long long row : order.rows) {
            rest->Reset();
            rest->Bind(1, when);
            rest->Bind(2, Variant(row));
            rest->Step();
        }
    }
    marks.Commit();
}

void EngineRows::MarkNotesPrinted(const std::vector<long long>& rows) {
    TADOConnection& db = Db();
    TADOTransaction marks(&db);
    qlk::data::CachedStatement note = db.Prepared("update shou set 货单打印=1 where id=?1");
    for (long long row : rows) {
        note->Reset();
        note->Bind(1, Variant(row));
        note->Step();
    }
    marks.Commit();
}

}  // namespace qlk::printing
