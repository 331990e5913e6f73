#pragma once
// Stores import rows in the order table through a connection of the caller: each value converted
// as its column takes it (as a dataset field would), each set of columns inserted with one
// prepared statement. Transactions belong to the caller.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "exchange/domain/ImportRow.h"
#include "platform/data/DataSet.h"

class TADOConnection;
namespace qlk::data {
class Statement;
}

namespace qlk::exchange {

class OrderRowWriter {
public:
    explicit OrderRowWriter(TADOConnection& connection);
    ~OrderRowWriter();
    OrderRowWriter(const OrderRowWriter&) = delete;
    OrderRowWriter& operator=(const OrderRowWriter&) = delete;

    // `value` as the order column takes it; nothing when the column refuses it (letters in a
    // number column) or the table has no such column, which is logged by column and line.
    std::optional<Variant> Converted(const std::string& column, const Variant& value, int line) const;

    // Refused values are left out (the column keeps its default) and logged. A database error
    // raises EDatabaseError. Returns the new row's id.
    long long Insert(const ImportRow& row);

private:
    qlk::data::Statement& StatementFor(const std::vector<const std::string*>& names);
    // The column types of the row's columns in order.
    const std::vector<TFieldType>& TypesOf(const ImportRow& row);

    TADOConnection& connection_;
    std::map<std::string, TFieldType, std::less<>> types_;
    // The statement and the column types of each set of columns the import met.
    struct KeptStatement {
        std::vector<std::string> names;
        std::unique_ptr<qlk::data::Statement> statement;
    };
    struct KeptTypes {
        std::vector<std::string> names;
        std::vector<TFieldType> types;
    };
    std::vector<KeptStatement> statements_;
    std::vector<KeptTypes> rowTypes_;
};

}  // namespace qlk::exchange
