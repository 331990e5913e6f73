#pragma once
// One order row on its way into the order table: values by column name, in the order they were
// set. The importers build these on any thread; OrderRowWriter stores them.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/data/Variant.h"

namespace qlk::exchange {

class ImportRow {
public:
    // Sets or replaces a column's value.
    void Set(std::string_view column, Variant value);
    void Remove(std::string_view column);
    // No column set any more; the room stays for the next row.
    void Clear() {
        columns_.clear();
        keys_.clear();
    }
    bool Has(std::string_view column) const { return Find(column) != nullptr; }
    const Variant* Find(std::string_view column) const;
    // The value as text; "" when the column is not set.
    std::string Text(std::string_view column) const;
    const std::vector<std::pair<std::string, Variant>>& Columns() const { return columns_; }

    // Where the row came from in its file (1-based), for messages and the log.
    int sourceLine = 0;

private:
    // A few bytes of each name beside it: most names a lookup passes differ in them, so their
    // texts are not compared.
    static std::uint32_t KeyOf(std::string_view column);
    std::size_t PlaceOf(std::string_view column) const;

    std::vector<std::pair<std::string, Variant>> columns_;
    std::vector<std::uint32_t> keys_;
};

}  // namespace qlk::exchange
