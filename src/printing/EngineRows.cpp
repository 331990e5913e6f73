#include "printing/EngineRows.h"

#include <stdexcept>

#include "platform/data/ADO.h"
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
    auto connection = std::make_unique<TADOConnection>();
    connection->SetConnectionString("Data Source=" + folder + "order.dba");
    connection->Open();
    connection->Execute("select count(*) from sqlite_master");
    db_ = std::move(connection);
}

void EngineRows::Close() { db_.reset(); }

TADOConnection& EngineRows::Db() {
    if (!db_) throw std::logic_error("print rows read before the order store was opened");
    return *db_;
}

std::vector<Row> EngineRows::Read(const SqlFragment& sql) {
    qlk::data::Statement statement(Db().Handle(), sql.Text());
    for (size_t i = 0; i < sql.Values().size(); ++i) statement.Bind(static_cast<int>(i) + 1, sql.Values()[i]);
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

std::vector<Row> EngineRows::Ticked(const SqlFragment& condition, const SqlFragment& order) {
    return Read("select * from shou where " + Condition(condition) + " and gid=1" + order);
}

std::vector<Row> EngineRows::StockLines(const SqlFragment& condition) {
    return Read(StockListStatement(Condition(condition)));
}

void EngineRows::MarkWaybillsPrinted(const std::vector<qlk::print::PrintedWaybill>& orders, TDateTime printed) {
    TADOConnection& db = Db();
    TADOTransaction marks(&db);
    for (const qlk::print::PrintedWaybill& order : orders) {
        db.Execute("update shou set 快单打印=1,outb=case when ifnull(outb,0)=0 then 1 else outb end,printime=" +
                   SqlFragment::Value(printed) + ",序号=" + SqlFragment::Value(order.serial) +
                   " where id=" + SqlFragment::Value(ValueOf(order.head, "id")));
        if (StrToIntDef(ValueOf(order.head, "ordercount"), 0) > 1)
            db.Execute("update shou set 快单打印=1,outb=1,printime=" + SqlFragment::Value(printed) +
                       " where tid=" + SqlFragment::Value(ValueOf(order.head, "tid")));
    }
    marks.Commit();
}

void EngineRows::MarkNotesPrinted(const std::vector<Row>& heads) {
    TADOConnection& db = Db();
    TADOTransaction marks(&db);
    for (const Row& head : heads)
        db.Execute("update shou set 货单打印=1 where tid=" + SqlFragment::Value(ValueOf(head, "tid")));
    marks.Commit();
}

}  // namespace qlk::printing
