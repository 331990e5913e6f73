#include "exchange/domain/OrderRowWriter.h"

#include <algorithm>

#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/Log.h"

namespace qlk::exchange {

OrderRowWriter::OrderRowWriter(TADOConnection& connection) : connection_(connection) {
    TADOQuery layout;
    layout.SetConnection(&connection_);
    layout.SQL()->SetText("select * from shou where 0");
    layout.Open();
    for (int i = 0; i < layout.FieldCount(); ++i) {
        TField* field = layout.Fields()->Fields(i);
        types_[field->FieldName()] = field->DataType();
    }
}

OrderRowWriter::~OrderRowWriter() = default;

std::optional<Variant> OrderRowWriter::Converted(const std::string& column, const Variant& value, int line) const {
    const auto type = types_.find(column);
    if (type == types_.end()) {
        qlk::os::Log("import: line " + std::to_string(line) + ": the order table has no column " + column);
        return std::nullopt;
    }
    // Texts into text columns, the most of them, need no conversion.
    if (type->second == ftString && value.IsText()) return value;
    try {
        return TField::Convert(type->second, value, column);
    } catch (const EConvertError&) {
        qlk::os::Log("import: line " + std::to_string(line) + ": the value of " + column +
                     " is no value of its column and was left out");
        return std::nullopt;
    }
}

qlk::data::Statement& OrderRowWriter::StatementFor(const std::vector<const std::string*>& names) {
    const bool same = lastStatement_ && names.size() == lastNames_.size() &&
                      std::equal(names.begin(), names.end(), lastNames_.begin(),
                                 [](const std::string* name, const std::string& last) { return *name == last; });
    if (same) return *lastStatement_;
    std::string key, columns, marks;
    lastNames_.clear();
    for (const std::string* name : names) {
        key += *name + '\n';
        if (!columns.empty()) {
            columns += ',';
            marks += ',';
        }
        columns += qlk::data::QuoteName(*name);
        marks += '?';
        lastNames_.push_back(*name);
    }
    auto& statement = statements_[key];
    if (!statement)
        statement = std::make_unique<qlk::data::Statement>(
            connection_.Handle(), names.empty() ? std::string("insert into shou default values")
                                                : "insert into shou (" + columns + ") values (" + marks + ")");
    lastStatement_ = statement.get();
    return *statement;
}

const std::vector<TFieldType>& OrderRowWriter::TypesOf(const ImportRow& row) {
    const auto& columns = row.Columns();
    const bool same = columns.size() == rowNames_.size() &&
                      std::equal(columns.begin(), columns.end(), rowNames_.begin(),
                                 [](const auto& column, const std::string& name) { return column.first == name; });
    if (!same) {
        rowNames_.clear();
        rowTypes_.clear();
        for (const auto& column : columns) {
            const auto type = types_.find(column.first);
            rowNames_.push_back(column.first);
            rowTypes_.push_back(type == types_.end() ? ftUnknown : type->second);
        }
    }
    return rowTypes_;
}

void OrderRowWriter::Insert(const ImportRow& row) {
    const auto& columns = row.Columns();
    const std::vector<TFieldType>& types = TypesOf(row);
    std::vector<const std::string*> names;
    std::vector<const Variant*> bound;
    std::vector<Variant> converted;
    names.reserve(columns.size());
    bound.reserve(columns.size());
    converted.reserve(columns.size());  // never grows: `bound` points into it
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto& [column, value] = columns[i];
        const Variant* stored = &value;
        if (!(types[i] == ftString && value.IsText())) {
            std::optional<Variant> done = Converted(column, value, row.sourceLine);
            if (!done) continue;
            converted.push_back(std::move(*done));
            stored = &converted.back();
        }
        // As a dataset posts a new row: a column without a value keeps the table's default.
        if (stored->IsNull()) continue;
        names.push_back(&column);
        bound.push_back(stored);
    }
    qlk::data::Statement& statement = StatementFor(names);
    statement.Reset();
    for (std::size_t i = 0; i < bound.size(); ++i) statement.Bind(static_cast<int>(i) + 1, *bound[i]);
    statement.Step();
}

}  // namespace qlk::exchange
