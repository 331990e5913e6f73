#pragma once
// Stores import rows in the order table through a connection of the caller: each value converted
// as its column takes it (as a dataset field would), each set of columns inserted with one
// prepared statement. Transactions belong to the caller.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/domain/ImportRow.h"
#include "platform/data/DataSet.h"

class TADOConnection;
namespace qlk::data {
class Statement;
}

namespace qlk::exchange {

// `text` as a number once the thousands separators of a spreadsheet's number format ("1,280.00")
// are taken out; only whole groups of three digits count, so a decimal comma ("1,5") stays.
std::optional<std::string> WithoutThousandsSeparators(std::string_view text);

class ImportJournal;

class OrderRowWriter {
public:
    explicit OrderRowWriter(TADOConnection& connection);
    ~OrderRowWriter();
    OrderRowWriter(const OrderRowWriter&) = delete;
    OrderRowWriter& operator=(const OrderRowWriter&) = delete;

    // Sets `value` into `row` as the order column takes it; leaves it out when the column refuses
    // it (letters in a number column), which the row notes, or the table has no such column,
    // both logged by column and line.
    void SetConverted(ImportRow& row, const std::string& column, Variant value);

    // Refused values are left out (the column keeps its default) and logged. A database error
    // raises EDatabaseError. Returns the new row's id, which `journal` records with the values
    // as bound.
    long long Insert(const ImportRow& row, ImportJournal* journal = nullptr);

    // Of the rows stored: a row not stored (skipped, or its order never complete) names none.
    const RefusedValues& Refused() const { return refused_; }

private:
    // `value` as a column of `type` takes it (ftUnknown: no column of the table); a refusal is
    // noted in `refused`.
    std::optional<Variant> ConvertedTo(TFieldType type, const std::string& column, Variant value, int line,
                                       RefusedValues& refused);
    // The statement and the column types of each set of columns the import met. A set's
    // statement has a number of its own, the same for the writer's life.
    struct KeptStatement {
        std::vector<std::string> names;
        std::shared_ptr<qlk::data::Statement> statement;
        std::uint64_t number = 0;
    };
    struct KeptTypes {
        std::vector<std::string> names;
        std::vector<TFieldType> types;
        // The statement of a row that binds every one of these columns, once one has.
        std::shared_ptr<qlk::data::Statement> statement;
        std::uint64_t statementNumber = 0;
    };

    const KeptStatement& StatementFor(const std::vector<const std::string*>& names);
    KeptTypes& TypesOf(const ImportRow& row);

    TADOConnection& connection_;
    // The type of each column of the order table by its name; ftUnknown for no column. Looked
    // up for every cell an import converts, so kept in a table of its own.
    TFieldType TypeOf(std::string_view column) const;
    struct TypeSlot {
        std::string name;
        TFieldType type = ftUnknown;
    };
    std::vector<TypeSlot> types_;  // open addressing by the name's key, a power of two long
    std::vector<KeptStatement> statements_;
    std::vector<KeptTypes> rowTypes_;
    RefusedValues refused_;
    // Of the row being inserted.
    std::vector<const std::string*> names_;
    std::vector<const Variant*> bound_;
    std::vector<Variant> converted_;
};

}  // namespace qlk::exchange
