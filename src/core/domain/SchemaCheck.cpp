/*
 * Compares the columns a caller needs with those a database has, and raises ESchemaMissing at the
 * first gap. RequireColumns reads the list from the connection and leaves the comparing to
 * RequireColumnsIn, which also serves callers that already hold a list.
 */
#include "core/domain/SchemaCheck.h"

#include <algorithm>

#include "platform/data/ADO.h"

namespace qlk::core {

// The base is initialised first, so its message reads both strings before the members move them
// away.
ESchemaMissing::ESchemaMissing(std::string table, std::string column)
    : EDatabaseError(column.empty() ? "no table " + table : "no column " + table + "." + column),
      table_(std::move(table)),
      column_(std::move(column)) {}

std::string ESchemaMissing::Description() const {
    if (table_.empty()) return "缺少所需的数据表或字段";
    return column_.empty() ? "缺少数据表“" + table_ + "”" : "的数据表“" + table_ + "”缺少字段“" + column_ + "”";
}

std::vector<std::string> ColumnsOf(TADOConnection& connection, const std::string& table, const std::string& schema) {
    return connection.Columns(table, schema);
}

void RequireColumns(TADOConnection& connection, const std::string& table, const std::vector<std::string>& columns,
                    const std::string& schema) {
    RequireColumnsIn(ColumnsOf(connection, table, schema), table, columns);
}

void RequireColumnsIn(const std::vector<std::string>& present, const std::string& table,
                      const std::vector<std::string>& columns) {
    // No columns at all means no table, so this throws even when `columns` is empty.
    if (present.empty()) throw ESchemaMissing(table);
    for (const std::string& column : columns)
        if (std::find(present.begin(), present.end(), column) == present.end()) throw ESchemaMissing(table, column);
}

}  // namespace qlk::core
