#include "exchange/domain/OrderRowWriter.h"

#include <algorithm>
#include <atomic>

#include "exchange/domain/ImportJournal.h"
#include "platform/data/ADO.h"
#include "platform/data/SqliteStatement.h"
#include "platform/os/Log.h"

namespace qlk::exchange {

OrderRowWriter::OrderRowWriter(TADOConnection& connection) : connection_(connection) {
    TADOQuery layout;
    layout.SetConnection(&connection_);
    layout.SQL()->SetText("select * from shou where 0");
    layout.Open();
    std::size_t slots = 16;
    while (slots < 2 * static_cast<std::size_t>(layout.FieldCount())) slots *= 2;
    types_.resize(slots);
    for (int i = 0; i < layout.FieldCount(); ++i) {
        TField* field = layout.Fields()->Fields(i);
        std::size_t slot = ImportRow::KeyOf(field->FieldName()) & (slots - 1);
        while (types_[slot].type != ftUnknown && types_[slot].name != field->FieldName())
            slot = (slot + 1) & (slots - 1);
        types_[slot] = {field->FieldName(), field->DataType()};
    }
}

TFieldType OrderRowWriter::TypeOf(std::string_view column) const {
    const std::size_t mask = types_.size() - 1;
    for (std::size_t slot = ImportRow::KeyOf(column) & mask; types_[slot].type != ftUnknown; slot = (slot + 1) & mask)
        if (types_[slot].name == column) return types_[slot].type;
    return ftUnknown;
}

OrderRowWriter::~OrderRowWriter() = default;

std::optional<std::string> WithoutThousandsSeparators(std::string_view text) {
    std::size_t at = text.find_first_not_of(' ');
    const std::size_t end = text.find_last_not_of(' ') + 1;
    if (at == std::string_view::npos) return std::nullopt;
    std::string number;
    if (text[at] == '-' || text[at] == '+') number += text[at++];
    auto digits = [&](std::size_t most) {
        std::size_t n = 0;
        while (at < end && n < most && text[at] >= '0' && text[at] <= '9') {
            number += text[at++];
            ++n;
        }
        return n;
    };
    const std::size_t lead = digits(3);
    if (lead == 0) return std::nullopt;
    int groups = 0;
    while (at < end && text[at] == ',') {
        ++at;
        if (digits(3) != 3) return std::nullopt;
        ++groups;
    }
    if (groups == 0) return std::nullopt;
    if (at < end && text[at] == '.') {
        number += text[at++];
        digits(end - at);
    }
    if (at != end) return std::nullopt;
    return number;
}

void OrderRowWriter::SetConverted(ImportRow& row, const std::string& column, Variant value) {
    if (std::optional<Variant> converted =
            ConvertedTo(TypeOf(column), column, std::move(value), row.sourceLine, row.refused))
        row.Set(column, std::move(*converted));
}

std::optional<Variant> OrderRowWriter::ConvertedTo(TFieldType type, const std::string& column, Variant value, int line,
                                                   RefusedValues& refused) {
    if (type == ftUnknown) {
        qlk::os::Log("import: line " + std::to_string(line) + ": the order table has no column " + column);
        return std::nullopt;
    }
    // Texts into text columns, the most of them, need no conversion.
    if (type == ftString && value.IsText()) return value;
    auto convert = [&](const Variant& taken) -> std::optional<Variant> {
        try {
            return TField::Convert(type, taken, column);
        } catch (const EConvertError&) {
            return std::nullopt;  // logged below when no form of the value converts
        }
    };
    if (std::optional<Variant> converted = convert(value)) return converted;
    const bool numberColumn = type == ftFloat || type == ftCurrency || type == ftInteger || type == ftLargeint;
    if (numberColumn && value.IsText())
        if (const std::optional<std::string> number = WithoutThousandsSeparators(value.Text()))
            if (std::optional<Variant> converted = convert(Variant(*number))) return converted;
    qlk::os::Log("import: line " + std::to_string(line) + ": the value of " + column +
                 " is no value of its column and was left out");
    refused.Note(line, column);
    return std::nullopt;
}

namespace {

// Whether `names` are the names of `kept`, in order.
template <typename Names, typename Name>
bool SameNames(const Names& names, const std::vector<std::string>& kept, Name&& nameOf) {
    return names.size() == kept.size() &&
           std::equal(names.begin(), names.end(), kept.begin(),
                      [&](const auto& entry, const std::string& name) { return nameOf(entry) == name; });
}

// Sets of columns kept at most: a file whose rows leave out columns at random makes more.
constexpr std::size_t kKeptColumnSets = 16;

// The kept entry whose names are `names`, moved to the front, or nothing. Imports mostly
// alternate between a few sets of columns (a cash-on-delivery row has two more), so each set is
// kept and the most recent comes first.
template <typename Entry, typename Names, typename Name>
Entry* Recent(std::vector<Entry>& kept, const Names& names, Name&& nameOf) {
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!SameNames(names, kept[i].names, nameOf)) continue;
        if (i > 0)
            std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i),
                        kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return &kept.front();
    }
    return nullptr;
}

// Keeps `entry` as the most recent, letting the least recent go beyond the limit.
template <typename Entry>
Entry& KeepFirst(std::vector<Entry>& kept, Entry entry) {
    kept.insert(kept.begin(), std::move(entry));
    if (kept.size() > kKeptColumnSets) kept.pop_back();
    return kept.front();
}

}  // namespace

const OrderRowWriter::KeptStatement& OrderRowWriter::StatementFor(const std::vector<const std::string*>& names) {
    auto nameOf = [](const std::string* name) -> const std::string& { return *name; };
    if (KeptStatement* kept = Recent(statements_, names, nameOf)) return *kept;
    std::string columns, marks;
    KeptStatement entry;
    for (const std::string* name : names) {
        if (!columns.empty()) {
            columns += ',';
            marks += ',';
        }
        columns += qlk::data::QuoteName(*name);
        marks += '?';
        entry.names.push_back(*name);
    }
    entry.statement = std::make_shared<qlk::data::Statement>(
        connection_.Handle(), names.empty() ? std::string("insert into shou default values")
                                            : "insert into shou (" + columns + ") values (" + marks + ")");
    // Numbers no other writer gives either: a journal tells sets apart by them.
    static std::atomic<std::uint64_t> statementsMade{0};
    entry.number = ++statementsMade;
    return KeepFirst(statements_, std::move(entry));
}

OrderRowWriter::KeptTypes& OrderRowWriter::TypesOf(const ImportRow& row) {
    const auto& columns = row.Columns();
    auto nameOf = [](const auto& column) -> const std::string& { return column.first; };
    if (KeptTypes* kept = Recent(rowTypes_, columns, nameOf)) return *kept;
    KeptTypes entry;
    for (const auto& column : columns) {
        entry.names.push_back(column.first);
        entry.types.push_back(TypeOf(column.first));
    }
    return KeepFirst(rowTypes_, std::move(entry));
}

long long OrderRowWriter::Insert(const ImportRow& row, ImportJournal* journal) {
    const auto& columns = row.Columns();
    KeptTypes& kept = TypesOf(row);
    const std::vector<TFieldType>& types = kept.types;
    // The room of the last row serves the next.
    std::vector<const std::string*>& names = names_;
    std::vector<const Variant*>& bound = bound_;
    std::vector<Variant>& converted = converted_;
    names.clear();
    bound.clear();
    converted.clear();
    names.reserve(columns.size());
    bound.reserve(columns.size());
    converted.reserve(columns.size());  // never grows: `bound` points into it
    RefusedValues refused = row.refused;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto& [column, value] = columns[i];
        const Variant* stored = &value;
        if (!(types[i] == ftString && value.IsText())) {
            std::optional<Variant> done = ConvertedTo(types[i], column, value, row.sourceLine, refused);
            if (!done) continue;
            converted.push_back(std::move(*done));
            stored = &converted.back();
        }
        // As a dataset posts a new row: a column without a value keeps the table's default.
        if (stored->IsNull()) continue;
        names.push_back(&column);
        bound.push_back(stored);
    }
    // A row that binds every column it has takes the statement of its set of columns without
    // comparing their names again.
    const bool bindsAll = names.size() == columns.size();
    qlk::data::Statement* chosen = kept.statement.get();
    std::uint64_t statementNumber = kept.statementNumber;
    if (!bindsAll || !chosen) {
        const KeptStatement& found = StatementFor(names);
        chosen = found.statement.get();
        statementNumber = found.number;
        if (bindsAll) {
            kept.statement = found.statement;
            kept.statementNumber = found.number;
        }
    }
    qlk::data::Statement& statement = *chosen;
    statement.Reset();
    // The values stay in `row` and `converted` until the statement has run, so their texts are
    // bound where they are, not copied, and let go of before they go.
    struct LetGo {
        qlk::data::Statement& statement;
        ~LetGo() { statement.ClearBindings(); }
    } letGo{statement};
    for (std::size_t i = 0; i < bound.size(); ++i) statement.BindInPlace(static_cast<int>(i) + 1, *bound[i]);
    statement.Step();
    refused_.Add(refused);
    const long long id = connection_.LastInsertRowId();
    if (journal) journal->Added(id, names, bound, statementNumber);
    return id;
}

}  // namespace qlk::exchange
