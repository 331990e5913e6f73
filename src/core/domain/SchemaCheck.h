#pragma once
// What the program needs of the installed databases' layout: a missing table or column is the
// updater's business, and the probes that find one.
#include <string>
#include <vector>

#include "platform/data/DataSet.h"

class TADOConnection;

namespace qlk::core {

// A table or a column that the program needs and a database file lacks: only the updater can
// add it. Any other failure of a statement is no reason to hand over.
class ESchemaMissing : public EDatabaseError {
public:
    // An empty `column` means the whole table is missing.
    ESchemaMissing(std::string table, std::string column = {});
    const std::string& Table() const { return table_; }
    const std::string& Column() const { return column_; }
    // What is missing, in the words the program shows.
    std::string Description() const;

private:
    std::string table_, column_;
};

// Columns of `table` in the connection's database `schema` ("main" or an attached alias), in
// table order; empty when the table does not exist.
std::vector<std::string> ColumnsOf(TADOConnection& connection, const std::string& table,
                                   const std::string& schema = "main");
// Raises ESchemaMissing for the table, or the first of `columns`, that the database lacks.
void RequireColumns(TADOConnection& connection, const std::string& table, const std::vector<std::string>& columns,
                    const std::string& schema = "main");
// The same check on columns already read with ColumnsOf.
void RequireColumnsIn(const std::vector<std::string>& present, const std::string& table,
                      const std::vector<std::string>& columns);

}  // namespace qlk::core
